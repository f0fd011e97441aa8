/*
 * Draws through the layer's device contexts on the dialog's frame control and reads pixels back
 * from two places: the frame's own surface, which shows drawing at once, and the screen, which
 * shows it after events have run. Paint tests swap the dialog's paint callback and use colours to
 * tell which area was drawn again. The text tests compare box and glyphs with Qt's own metrics and
 * a plain QPainter drawing, and the last ones check which font a requested face leads to.
 */
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "tests/support/sjis.h"
#include "tests/winplat/layer_fixture.h"

namespace layertest {
namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 128, 0);

// The two formats keep red at opposite ends: RGB(255, 0, 0) is 0x000000FF, while the result is
// 0xFFFF0000 with full alpha.
QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Client contexts draw into this image, so it can be read without running any events.
QImage FrameSurface(LayerDlg& dlg) { return dlg.m_stFrame.impl()->surface; }

// The frame's client area as the screen holds it, read without painting.
QImage FrameOnScreen(LayerDlg& dlg) {
    // Pending paints must reach the screen before it is grabbed.
    QApplication::processEvents();
    QWidget* w = dlg.m_stFrame.impl()->widget;
    const QMargins in = dlg.m_stFrame.impl()->inset;
    // The grab takes window coordinates, so the client origin, inside the frame's inset, is mapped
    // up to the window.
    const QPoint at = w->mapTo(w->window(), QPoint(in.left(), in.top()));
    const QSize size = w->size().shrunkBy(in);
    return w->screen()
        ->grabWindow(w->window()->winId(), at.x(), at.y(), size.width(), size.height())
        .toImage();
}

TEST_F(LayerTest, TextIsDrawnInAnOpaqueBoxOfItsWidthAndTheFontHeight) {
    CFont font;
    // The size is in tenths of a point: 90 is 9 points, which is 12 pixels at 96 dots an inch.
    font.CreatePointFont(90, testsupport::sjis("ＭＳ ゴシック").c_str());
    CClientDC dc(&dlg.m_stFrame);
    dc.FillSolidRect(CRect{0, 0, 200, 200}, RGB(255, 255, 255));
    dc.SelectObject(&font);
    dc.SetBkColor(kBlue);
    dc.SetTextColor(kRed);
    dc.TextOut(10, 10, "88", 2);
    // Drawn at once, before any paint.
    const QImage img = FrameSurface(dlg);
    // Two digits of 6 pixels each give the width of 12; the height of 13 is the font's, not its
    // 12-pixel size.
    const QRect box(10, 10, 12, 13);
    int red = 0;
    for (int y = 5; y < 30; ++y) {
        for (int x = 5; x < 30; ++x) {
            // Alpha is masked off so that only the colour counts.
            const QRgb px = img.pixel(x, y) & 0xFFFFFF;
            if (box.contains(x, y)) {
                // Just two colours are allowed inside the box, so a smoothed glyph edge with a
                // blended colour fails here.
                ASSERT_TRUE(px == (Rgb(kBlue) & 0xFFFFFF) || px == (Rgb(kRed) & 0xFFFFFF))
                    << x << "," << y;
                red += px == (Rgb(kRed) & 0xFFFFFF);
            } else {
                ASSERT_EQ(px, 0xFFFFFFu) << x << "," << y;
            }
        }
    }
    // A box of plain blue would pass the loop above; this requires that glyphs were drawn too.
    EXPECT_GT(red, 10);
    // The screen shows it after the next paint, and the frame paints nothing over it.
    QApplication::processEvents();
    EXPECT_EQ(FrameOnScreen(dlg).pixel(10, 10), Rgb(kBlue));
}

TEST_F(LayerTest, FillLeavesItsColourAsTheBackground) {
    CClientDC dc(&dlg.m_stFrame);
    dc.SetBkColor(kRed);
    dc.FillSolidRect(CRect{0, 0, 5, 5}, kGreen);
    // The fill replaces the red set before it, so code that draws text after a fill must set its
    // background colour again.
    EXPECT_EQ(dc.GetBkColor(), kGreen);
}

TEST_F(LayerTest, ClientAreaLiesInsideBorderAndEdge) {
    CRect rc;
    dlg.m_stFrame.GetClientRect(&rc);
    const QSize outer = Control(kFrame)->size();
    // Four pixels are two on each side, taken by the border and the sunken edge.
    EXPECT_EQ(rc.Width(), outer.width() - 4);
    EXPECT_EQ(rc.Height(), outer.height() - 4);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
}

TEST_F(LayerTest, PaintScopeDrawsOnlyWhatAwaitsRepaintAndMarksItPainted) {
    // The callback holds this variable by reference, so changing it later recolours the next paint
    // without a new callback.
    COLORREF colour = kRed;
    dlg.onPaint = [&](LayerDlg& d) {
        d.Default();
        CPaintDC dc(&d.m_stFrame);
        CRect rc;
        d.m_stFrame.GetClientRect(&rc);
        dc.FillSolidRect(rc, colour);
    };
    dlg.Invalidate();
    dlg.UpdateWindow();
    QApplication::processEvents();
    ASSERT_EQ(FrameOnScreen(dlg).pixel(50, 50), Rgb(kRed));
    colour = kGreen;
    const QMargins in = dlg.m_stFrame.impl()->inset;
    // The area is in widget coordinates; shifted by the inset it covers client pixels 0 to 19
    // across and 0 to 9 down.
    Control(kFrame)->repaint(QRect(in.left(), in.top(), 20, 10));
    const QImage shown = FrameOnScreen(dlg);
    EXPECT_EQ(shown.pixel(0, 0), Rgb(kGreen));
    EXPECT_EQ(shown.pixel(19, 9), Rgb(kGreen));
    // The callback fills the whole client area in green, so red just past the edge shows that the
    // paint context clipped it.
    EXPECT_EQ(shown.pixel(20, 9), Rgb(kRed));
    EXPECT_EQ(shown.pixel(19, 10), Rgb(kRed));
    EXPECT_EQ(shown.pixel(50, 50), Rgb(kRed));
}

TEST_F(LayerTest, PaintScopeWithNothingPendingDrawsNothing) {
    // The first paints are worked off here, so the paint context below finds nothing waiting and
    // its fill must have no effect.
    QApplication::processEvents();
    CPaintDC dc(&dlg.m_stFrame);
    dc.FillSolidRect(CRect{0, 0, 50, 50}, kRed);
    EXPECT_EQ(FrameSurface(dlg).pixel(10, 10), qRgb(255, 255, 255));
}

TEST_F(LayerTest, PartLeftUnpaintedShowsWhite) {
    {
        CClientDC dc(&dlg.m_stFrame);
        dc.FillSolidRect(CRect{0, 0, 100, 100}, kRed);
    }
    QApplication::processEvents();
    // Neither the program nor the default handler draws now, so the old red must give way to white
    // rather than stay.
    dlg.onPaint = [](LayerDlg&) {};
    dlg.m_stFrame.Invalidate();
    QApplication::processEvents();
    EXPECT_EQ(FrameOnScreen(dlg).pixel(10, 10), qRgb(255, 255, 255));
}

TEST_F(LayerTest, WindowPaintReachesTheProgramOnEveryPaint) {
    const int before = dlg.paints;
    dlg.impl()->widget->repaint();
    EXPECT_GT(dlg.paints, before);
}

TEST_F(LayerTest, ExposeOfTheFrameRepaintsItButAClientContextsFlushDoesNot) {
    dlg.onPaint = [](LayerDlg& d) {
        d.Default();
        CPaintDC dc(&d.m_stFrame);
        CRect rc;
        d.m_stFrame.GetClientRect(&rc);
        dc.FillSolidRect(rc, kGreen);
    };
    // The green paint is finished before the count is taken, so any later rise comes from the
    // steps below.
    QApplication::processEvents();
    const int before = dlg.paints;
    {
        CClientDC dc(&dlg.m_stFrame);
        dc.FillSolidRect(CRect{0, 0, 100, 100}, kRed);
    }
    // Red on the screen with an unchanged count means the surface was shown without asking the
    // program to paint; otherwise green would cover it.
    ASSERT_EQ(FrameOnScreen(dlg).pixel(10, 10), Rgb(kRed));
    EXPECT_EQ(dlg.paints, before);

    // Only the exposed part is drawn again.
    QWidget* frame = Control(kFrame);
    const QMargins in = dlg.m_stFrame.impl()->inset;
    const QPoint at = frame->mapTo(frame->window(), QPoint(in.left(), in.top()));
    // The region is in window coordinates, hence the mapped corner; it covers the first 20 by 10
    // client pixels.
    QExposeEvent expose(QRegion(QRect(at, QSize(20, 10))));
    QApplication::sendEvent(frame->window()->windowHandle(), &expose);
    const QImage shown = FrameOnScreen(dlg);
    EXPECT_GT(dlg.paints, before);
    EXPECT_EQ(shown.pixel(0, 0), Rgb(kGreen));
    EXPECT_EQ(shown.pixel(19, 9), Rgb(kGreen));
    EXPECT_EQ(shown.pixel(20, 9), Rgb(kRed));
    EXPECT_EQ(shown.pixel(19, 10), Rgb(kRed));
}

struct BoxCase {
    const char* name;
    std::string bytes;  // CP932
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class TextBox : public LayerTest, public ::testing::WithParamInterface<BoxCase> {};

// Text and box in one colour: what is drawn is exactly the box.
TEST_P(TextBox, IsTheTextsAdvanceWideAndTheFontsHeightHigh) {
    const BoxCase& c = GetParam();
    CFont font;
    font.CreatePointFont(90, testsupport::sjis("ＭＳ ゴシック").c_str());
    const QFontMetrics fm(font.impl()->font);
    const winplat::CharCell cell = winplat::charCell(font.impl()->font);
    const int want = fm.horizontalAdvance(winplat::cp932ToUnicode(c.bytes));
    {
        CClientDC dc(&dlg.m_stFrame);
        dc.FillSolidRect(CRect{0, 0, 300, 100}, RGB(255, 255, 255));
        dc.SelectObject(&font);
        dc.SetBkColor(kBlue);
        dc.SetTextColor(kBlue);
        dc.TextOut(3, 4, c.bytes.data(), int(c.bytes.size()));
    }
    const QImage img = FrameSurface(dlg);
    // Starts empty and grows by each blue pixel, so it ends as the bounds of all that was drawn.
    QRect drawn;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (Rgb(kBlue) & 0xFFFFFF)) drawn |= QRect(x, y, 1, 1);
    EXPECT_EQ(drawn, QRect(3, 4, want, cell.height));

    // In two colours the glyphs are those of a plain drawing of the text.
    {
        CClientDC dc(&dlg.m_stFrame);
        dc.SelectObject(&font);
        dc.SetBkColor(kBlue);
        dc.SetTextColor(kRed);
        dc.TextOut(3, 4, c.bytes.data(), int(c.bytes.size()));
    }
    // The copy already holds the surroundings of the first drawing, so only the box has to be
    // drawn again before the whole images can be compared.
    QImage plain = img.copy();
    {
        QPainter p(&plain);
        const QRect box(3, 4, want, cell.height);
        // Glyphs may reach past their advance; the clip keeps them inside the box, as the layer's
        // drawing must.
        p.setClipRect(box);
        p.fillRect(box, QColor(Qt::blue));
        p.setFont(font.impl()->font);
        p.setPen(QColor(Qt::red));
        // drawText places the baseline while TextOut takes the top of the box, so the ascent is
        // added to 4.
        p.drawText(QPoint(3, 4 + cell.ascent), winplat::cp932ToUnicode(c.bytes));
    }
    const QImage got = FrameSurface(dlg);
    ASSERT_EQ(got.size(), plain.size());
    int differ = 0;
    QPoint first;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (got.pixel(x, y) != plain.pixel(x, y) && differ++ == 0) first = QPoint(x, y);
    EXPECT_EQ(differ, 0) << "first at " << first.x() << "," << first.y();
}

// Built during static initialisation, before main starts the toolkit, so the entries must need no
// Qt application.
const BoxCase kBoxes[] = {
    {"Digits", "1234.5"},
    {"LeadingAndTrailingBlanks", "  1  "},
    {"OnlyBlanks", "   "},
    {"Tab", "1\t2"},
    {"HalfWidthKana", testsupport::sjis("単勝ｵｯｽﾞ")},
    {"KanjiAndAscii", testsupport::sjis("登録頭数: 18頭")},
    {"NotInTheFont", testsupport::sjis("♪☆")},
    {"BadByte", "1\xA0"},
};

INSTANTIATE_TEST_SUITE_P(Texts, TextBox, ::testing::ValuesIn(kBoxes),
                         [](const auto& info) { return std::string(info.param.name); });

struct FontCase {
    const char* name;
    const char* face;  // UTF-8
    // Empty where no particular family is required, only a Japanese one.
    const char* family;
};

void PrintTo(const FontCase& c, std::ostream* os) { *os << c.name; }

class PointFont : public ::testing::TestWithParam<FontCase> {};

TEST_P(PointFont, NinePointsAreTwelvePixelsInAJapaneseFace) {
    const FontCase& c = GetParam();
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(90, testsupport::sjis(c.face).c_str()));
    const QFont& f = font.impl()->font;
    // There are 720 tenths of a point to the inch, so 96 * 90 / 720 is 12 pixels.
    EXPECT_EQ(f.pixelSize(), 96 * 90 / 720);
    const QString family = QFontInfo(f).family();
    if (*c.family) {
        EXPECT_EQ(family, QString::fromUtf8(c.family));
    }
    // Holds for the unknown face as well: a missing font must fall back to a family that can show
    // Japanese.
    EXPECT_TRUE(QFontDatabase::families(QFontDatabase::Japanese).contains(family))
        << family.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Faces, PointFont,
                         ::testing::Values(FontCase{"FixedGothic", "ＭＳ ゴシック", "IPAGothic"},
                                           FontCase{"ProportionalGothic", "ＭＳ Ｐゴシック",
                                                    "IPAPGothic"},
                                           FontCase{"UnknownFace", "Nowhere Sans", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace layertest
