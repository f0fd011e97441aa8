// The grid as the window's drawing contexts leave it, pixel for pixel against
// the same drawing done the plain way: one painter per text, each text
// measured and drawn on its own, clipped to what awaits repaint.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>
#include <cstdio>

#include "odds/grid.h"
#include "res/quillora_res.h"
#include "tests/support/record_builder.h"
#include "tests/ui/dialog_driver.h"
#include "ui/QuilloraDlg.h"
#include "winplat/base/codec.h"

using testdrive::Control;
using testdrive::Widget;

namespace {

QColor ToColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

class PlainDC : public CStateDC {
public:
    PlainDC(QImage* img, QRegion clip) : img_(img), clip_(std::move(clip)) {}

    void FillSolidRect(const CRect& rect, COLORREF clr) override {
        CStateDC::FillSolidRect(rect, clr);
        const QRect r(rect.left, rect.top, rect.Width(), rect.Height());
        QPainter p(img_);
        p.setClipRegion(clip_ & r);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(r, ToColor(clr));
    }
    BOOL TextOut(int x, int y, LPCTSTR s, int n) override {
        const QString text =
            QString::fromStdString(winplat::Cp932ToUtf8(std::string_view(s, std::size_t(n))));
        const QFont font = winplat::qtFont(*m_pFont);
        const QFontMetrics fm(font);
        const winplat::CharCell cell = winplat::charCell(font);
        const QRect box(x, y, fm.horizontalAdvance(text), cell.height);
        QPainter p(img_);
        p.setClipRegion(clip_ & box);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(box, ToColor(m_crBk));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setFont(font);
        p.setPen(ToColor(m_crText));
        p.drawText(QPoint(x, y + cell.ascent), text);
        return TRUE;
    }

private:
    QImage* img_;
    QRegion clip_;
};

// Odds of every size and colour in every field.
testsupport::RecordBuilder VariedRace() {
    testsupport::RecordBuilder r;
    char f[8];
    for (int h = 1; h <= 18; ++h) {
        std::snprintf(f, sizeof f, "%05d", (h * 7919) % 100000);
        r.win(h, f);
    }
    for (int a = 1; a <= 8; ++a)
        for (int b = a; b <= 8; ++b) {
            std::snprintf(f, sizeof f, "%05d", (a * 3571 + b * 911) % 30000);
            r.bracket(a, b, f);
        }
    for (int i = 1; i < 18; ++i)
        for (int j = i + 1; j <= 18; ++j) {
            std::snprintf(f, sizeof f, "%06d", (i * 104729 + j * 1301) % 1000000);
            r.quinella(i, j, f);
        }
    return r;
}

struct ClipCase {
    const char* name;
    odds::OddsTable table;
    std::vector<QRect> repaint;  // empty: drawn whole after the choice
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class GridPixels : public ::testing::TestWithParam<ClipCase> {
protected:
    void SetUp() override { ASSERT_TRUE(dlg.Create(IDD_MAIN)); }

    QImage Surface() { return winplat::retainedImage(dlg.m_stGrid); }

    QTemporaryDir dir;
    CQuilloraDlg dlg;
};

TEST_P(GridPixels, MatchThePlainDrawing) {
    const ClipCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(testdrive::DropNewFile(dlg, dir, "race.odds", VariedRace().bytes()));
    if (c.table == odds::OddsTable::Quinella)
        QTest::mouseClick(Control(dlg, IDC_HORSE), Qt::LeftButton);
    ASSERT_EQ(dlg.m_nShownKind, c.table);
    QApplication::processEvents();

    QImage want(Surface().size(), QImage::Format_RGB32);
    want.fill(Qt::white);
    QRegion clip(want.rect());
    if (!c.repaint.empty()) {
        // What lies outside the repainted part keeps an earlier drawing.
        {
            CClientDC mark(&dlg.m_stGrid);
            CRect rc;
            dlg.m_stGrid.GetClientRect(&rc);
            mark.FillSolidRect(rc, RGB(255, 0, 0));
        }
        QApplication::processEvents();
        want.fill(Qt::red);
        clip = QRegion();
        for (const QRect& r : c.repaint) clip |= r;
        const QMargins in = winplat::clientInset(dlg.m_stGrid);
        Control(dlg, IDC_ODDS_GRID)->repaint(clip.translated(in.left(), in.top()));
    }
    PlainDC plain(&want, clip);
    dlg.DrawOdds(&plain);

    const QImage got = Surface().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(got.size(), want.size());
    int differ = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y) && differ++ == 0) first = QPoint(x, y);
    EXPECT_EQ(differ, 0) << "first at " << first.x() << "," << first.y();
    // Both drew something beyond the white.
    EXPECT_NE(want.pixel(5, 34), qRgb(255, 255, 255));
}

// The bands cut through headings, labels and cells, inside and at the edge.
const ClipCase kClips[] = {
    {"WholeBracket", odds::OddsTable::BracketQuinella, {}},
    {"WholeQuinella", odds::OddsTable::Quinella, {}},
    {"BandsThroughTexts",
     odds::OddsTable::Quinella,
     {QRect(0, 7, 700, 5), QRect(30, 20, 211, 37), QRect(397, 100, 13, 150),
      QRect(650, 260, 100, 100)}},
    {"OneCellCorner", odds::OddsTable::BracketQuinella, {QRect(20, 35, 3, 3)}},
};

INSTANTIATE_TEST_SUITE_P(Drawings, GridPixels, ::testing::ValuesIn(kClips),
                         [](const auto& info) { return std::string(info.param.name); });

// A main window made from its template, and a folder for the race dropped on it.
class GridAtScreenScale : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dlg.Create(IDD_MAIN)); }

    QTemporaryDir dir;
    CQuilloraDlg dlg;
};

// Run at every scale the tests' environment gives (QT_SCALE_FACTOR): the
// grid keeps one pixel of its image per device pixel.
TEST_F(GridAtScreenScale, ImageHoldsDevicePixelsAndTextIsDrawnAtThem) {
    ASSERT_NO_FATAL_FAILURE(testdrive::DropNewFile(dlg, dir, "race.odds", VariedRace().bytes()));
    QApplication::processEvents();

    const qreal dpr = Widget(dlg)->devicePixelRatioF();
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    if (!scale.isEmpty()) {
        ASSERT_EQ(dpr, scale.toDouble());
    }
    CRect rc;
    dlg.m_stGrid.GetClientRect(&rc);
    const QImage img = winplat::retainedImage(dlg.m_stGrid);
    EXPECT_EQ(img.devicePixelRatio(), dpr);
    EXPECT_EQ(img.width(), qCeil(rc.Width() * dpr));
    EXPECT_EQ(img.height(), qCeil(rc.Height() * dpr));
    if (dpr < 2) return;

    // The win column's cells, 5 half-width places at x = 18 from y = 32 on, 14
    // apart: text scaled up from one pixel would fill every aligned 2 x 2
    // block with one colour.
    int inked = 0, mixed = 0;
    for (int row = 0; row < 18; ++row) {
        const QRect cell(qRound(18 * dpr), qRound((32 + 14 * row) * dpr), qRound(30 * dpr),
                         qRound(13 * dpr));
        for (int y = cell.top() & ~1; y + 1 <= cell.bottom(); y += 2) {
            for (int x = cell.left() & ~1; x + 1 <= cell.right(); x += 2) {
                const QRgb a = img.pixel(x, y), b = img.pixel(x + 1, y);
                const QRgb c = img.pixel(x, y + 1), d = img.pixel(x + 1, y + 1);
                const QRgb bg = img.pixel(cell.topLeft());
                if (a == bg && b == bg && c == bg && d == bg) continue;
                ++inked;
                mixed += !(a == b && a == c && a == d);
            }
        }
    }
    ASSERT_GT(inked, 100);
    EXPECT_GT(mixed, inked / 5) << mixed << " of " << inked << " inked blocks are not one colour";
}

// One box of the grid: a text's opaque box on the white grid. Its text begins
// with a blank, so its first places hold no ink.
struct Box {
    const char* what;
    int x, y;  // top left, logical pixels
    QRgb colour;
};

// Each box fills the cell rectangle in whole logical pixels, as a text's
// opaque box does on the platform: on a screen of more device pixels every
// device row and column at its edges is either wholly the box's colour or
// wholly the white around it, and it begins exactly at its logical place
// times the scale. At a whole scale its height is the scale times its
// height at scale 1, the font's character height.
TEST_F(GridAtScreenScale, BoxEdgesLieOnWholePixelsAtTheirPlaces) {
    // Every odds value 10.0, drawn " 10.0".
    ASSERT_NO_FATAL_FAILURE(
        testdrive::DropNewFile(dlg, dir, "race.odds", testsupport::RecordBuilder().bytes()));
    QApplication::processEvents();
    const QImage img = winplat::retainedImage(dlg.m_stGrid).convertToFormat(QImage::Format_RGB32);
    const qreal dpr = img.devicePixelRatio();
    const int cellHeight = winplat::charCell(winplat::qtFont(dlg.m_fontCell)).height;
    ASSERT_GT(cellHeight, 0);

    const QRgb black = qRgb(0, 0, 0), grey = qRgb(224, 224, 224), white = qRgb(255, 255, 255);
    std::vector<Box> boxes;
    for (int h = 1; h <= 9; ++h) boxes.push_back({"horse number", 4, 32 + 14 * (h - 1), black});
    for (int h = 2; h <= 18; h += 2) boxes.push_back({"win cell", 18, 32 + 14 * (h - 1), grey});
    for (int a = 1; a <= 8; ++a) boxes.push_back({"column label", 81 + 35 * (a - 1), 18, black});
    for (int b = 2; b <= 8; b += 2) boxes.push_back({"bracket cell", 81, 32 + 14 * (b - 1), grey});

    for (const Box& b : boxes) {
        SCOPED_TRACE(std::string(b.what) + " at " + std::to_string(b.x) + "," +
                     std::to_string(b.y));
        // Down a device column inside the box's leading blank, and across a
        // device row through its middle.
        const int column = int((b.x + 2) * dpr);
        const int row = int((b.y + cellHeight / 2) * dpr);
        int top = -1, rows = 0, left = -1;
        std::string blended;
        // From the middle of the gap above it to the middle of the one below,
        // clear of the boxes of the rows beside it.
        for (int y = int((b.y - 0.5) * dpr); y <= int((b.y + cellHeight + 0.5) * dpr); ++y) {
            const QRgb px = img.pixel(column, y);
            if (px == b.colour) {
                if (top < 0) top = y;
                ++rows;
            } else if (px != white) {
                blended += " row " + std::to_string(y);
            }
        }
        for (int x = int((b.x - 1) * dpr); x <= column; ++x) {
            const QRgb px = img.pixel(x, row);
            if (px == b.colour && left < 0) left = x;
            if (px != b.colour && px != white) blended += " column " + std::to_string(x);
        }
        EXPECT_EQ(blended, "") << "blends of the box's colour and white";
        EXPECT_EQ(top, qRound(b.y * dpr));
        EXPECT_EQ(left, qRound(b.x * dpr));
        if (dpr == qFloor(dpr)) {
            EXPECT_EQ(rows, int(dpr) * cellHeight);
        } else {
            EXPECT_GE(rows, qFloor(cellHeight * dpr));
            EXPECT_LE(rows, qCeil(cellHeight * dpr));
        }
    }
}

}  // namespace
