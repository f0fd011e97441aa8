/*
 * Turns the grid's drawing into a list of fills and texts and replays that list on a QPainter.
 * RecordGrid runs odds::DrawGrid once on a recording context and keeps the steps that can leave a
 * mark. PaintOps repeats them from the list alone, so the grid is not laid out again while the
 * floor is timed.
 */
#include "bench/grid_ops.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include "odds/grid.h"
#include "winplat/base/codec.h"

namespace bench {
namespace {

// Pure ASCII skips the code page conversion. The unsigned char matters: as signed values, bytes
// from 0x80 up would be negative and pass for ASCII.
QString ToUnicode(const std::string& bytes) {
    bool ascii = true;
    for (unsigned char c : bytes) ascii = ascii && c < 0x80;
    if (ascii) return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    return QString::fromStdU16String(winplat::Cp932ToUtf16(bytes));
}

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

std::vector<GridOp> RecordGrid(const odds::RaceRecord* records, int raceCount, int curRace,
                               odds::OddsTable shown, const CRect& client) {
    CRecordingDC dc(RGB(0, 0, 0), RGB(0, 0, 0));
    odds::GridView view;
    view.records = records;
    view.raceCount = raceCount;
    view.curRace = curRace;
    view.shownTable = shown;
    view.client = client;
    odds::DrawGrid(&dc, view);
    std::vector<GridOp> ops;
    // The order is kept, because a later step may paint over an earlier one. Steps are moved out
    // of dc, which ends with this function.
    for (GridOp& op : dc.calls)
        if (op.kind == GridOp::Fill || (op.kind == GridOp::Text && !op.text.empty()))
            ops.push_back(std::move(op));
    return ops;
}

int CountTexts(const std::vector<GridOp>& ops) {
    int n = 0;
    for (const GridOp& op : ops) n += op.kind == GridOp::Text;
    return n;
}

void PaintOps(QPainter& p, const QFont& font, const std::vector<GridOp>& ops, TextBoxes style) {
    p.setFont(font);
    const QFontMetrics fm(font);
    for (const GridOp& op : ops) {
        if (op.kind == GridOp::Fill) {
            p.fillRect(QRect(op.rect.left, op.rect.top, op.rect.Width(), op.rect.Height()),
                       ToQColor(op.colour));
            continue;
        }
        const QString s = ToUnicode(op.text);
        p.setPen(ToQColor(op.fg));
        if (style == TextBoxes::Measured) {
            p.fillRect(QRect(op.x, op.y, fm.horizontalAdvance(s), fm.height()), ToQColor(op.bg));
            // op.y is the top of the text but drawText takes the baseline: a y of 10 with an
            // ascent of 12 draws at 22.
            p.drawText(QPoint(op.x, op.y + fm.ascent()), s);
        } else {
            p.setBackgroundMode(Qt::OpaqueMode);
            p.setBackground(ToQColor(op.bg));
            p.drawText(QPoint(op.x, op.y + fm.ascent()), s);
        }
    }
}

QFont GridFont(const QString& face, int pixelSize) {
    QFont font(face);
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

}  // namespace bench
