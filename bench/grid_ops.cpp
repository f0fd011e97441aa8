#include "bench/grid_ops.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include "odds/grid.h"
#include "winplat/base/codec.h"

namespace bench {
namespace {

class RecordingDC : public CStateDC {
public:
    explicit RecordingDC(std::vector<GridOp>& ops)
        : CStateDC(RGB(0, 0, 0), RGB(0, 0, 0)), ops_(ops) {}
    void FillSolidRect(const CRect& rect, COLORREF clr) override {
        GridOp op;
        op.rect = rect;
        op.bk = clr;
        m_crBk = clr;
        ops_.push_back(op);
    }
    BOOL TextOut(int x, int y, LPCTSTR s, int n) override {
        if (!s || n <= 0) return TRUE;
        GridOp op;
        op.text = true;
        op.x = x;
        op.y = y;
        op.bytes.assign(s, std::size_t(n));
        op.fg = m_crText;
        op.bk = m_crBk;
        ops_.push_back(std::move(op));
        return TRUE;
    }

private:
    std::vector<GridOp>& ops_;
};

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
    std::vector<GridOp> ops;
    RecordingDC dc(ops);
    odds::GridView view;
    view.records = records;
    view.raceCount = raceCount;
    view.curRace = curRace;
    view.shownTable = shown;
    view.client = client;
    odds::DrawGrid(&dc, view);
    return ops;
}

int CountTexts(const std::vector<GridOp>& ops) {
    int n = 0;
    for (const GridOp& op : ops) n += op.text;
    return n;
}

void PaintOps(QPainter& p, const QFont& font, const std::vector<GridOp>& ops, TextBoxes style) {
    p.setFont(font);
    const QFontMetrics fm(font);
    for (const GridOp& op : ops) {
        if (!op.text) {
            p.fillRect(QRect(op.rect.left, op.rect.top, op.rect.Width(), op.rect.Height()),
                       ToQColor(op.bk));
            continue;
        }
        const QString s = ToUnicode(op.bytes);
        p.setPen(ToQColor(op.fg));
        if (style == TextBoxes::Measured) {
            p.fillRect(QRect(op.x, op.y, fm.horizontalAdvance(s), fm.height()), ToQColor(op.bk));
            p.drawText(QPoint(op.x, op.y + fm.ascent()), s);
        } else {
            p.setBackgroundMode(Qt::OpaqueMode);
            p.setBackground(ToQColor(op.bk));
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
