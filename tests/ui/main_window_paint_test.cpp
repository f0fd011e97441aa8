// The main window on the screen: the grid painted across drops, exposes and
// clicks, its icons, its help and system menu, and the ways its run ends.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <functional>

#include "app/QuilloraApp.h"
#include "odds/cell.h"
#include "res/quillora_res.h"
#include "tests/support/record_builder.h"
#include "tests/support/sjis.h"
#include "tests/ui/dialog_driver.h"
#include "tests/ui/main_window_fixture.h"
#include "ui/QuilloraDlg.h"

using testdrive::Control;
using testdrive::Widget;
using testsupport::sjis;

namespace {

using uitest::MainWindow;

// A drop that yields no record still replaces the store: the count and the race list go to zero,
// while the created label and the grid's pixels stay as the good drop left them until something
// asks for a paint.
TEST_F(MainWindow,
       DropOfNothingAfterAGoodDropEmptiesTheListKeepsTheLabelsAndWhitensOnTheNextPaint) {
    const QString good = WriteRecords("good.odds", {testsupport::RecordBuilder{}});
    ASSERT_TRUE(testdrive::DropFiles(Widget(dlg), {good}));
    ASSERT_EQ(dlg.m_nRaceCount, 1);
    CString created;
    dlg.m_stCreated.GetWindowText(created);
    ASSERT_FALSE(created.IsEmpty());
    ASSERT_GT(CountNot(GridOnScreen(), Qt::white), 0);

    const QString junk = dir.filePath("junk.odds");
    ASSERT_TRUE(testsupport::WriteFile(QFile::encodeName(junk).toStdString(), "not a record"));
    ASSERT_TRUE(testdrive::DropFiles(Widget(dlg), {junk}));
    EXPECT_EQ(dlg.m_nRaceCount, 0);
    EXPECT_EQ(dlg.m_cbRace.GetCount(), 0);
    EXPECT_EQ(dlg.m_cbRace.GetCurSel(), CB_ERR);
    CString after;
    dlg.m_stCreated.GetWindowText(after);
    EXPECT_EQ(after, created);
    // The rebuild itself draws nothing; the next paint shows the empty grid.
    EXPECT_GT(CountNot(GridOnScreen(), Qt::white), 0);
    // Invalidate marks the window for painting, and the paint itself runs in the processEvents
    // call that GridOnScreen makes before it reads the screen.
    dlg.Invalidate();
    EXPECT_EQ(CountNot(GridOnScreen(), Qt::white), 0);
}

// The two halves tell a redraw from state apart from a copy of old pixels: with the race still
// stored an expose must give the same picture, and with the store emptied by the junk drop it must
// turn the old drawing white.
TEST_F(MainWindow, ExposeOfTheWindowRepaintsTheGridFromTheProgramsState) {
    const QString good = WriteRecords("good.odds", {testsupport::RecordBuilder{}});
    ASSERT_TRUE(testdrive::DropFiles(Widget(dlg), {good}));
    const QImage shown = GridOnScreen();
    ASSERT_GT(CountNot(shown, Qt::white), 0);
    QWindow* window = Widget(dlg)->windowHandle();
    ASSERT_NE(window, nullptr);
    auto exposeAll = [&] {
        QExposeEvent expose(QRegion(QRect(QPoint(0, 0), window->size())));
        QApplication::sendEvent(window, &expose);
    };
    exposeAll();
    EXPECT_EQ(GridOnScreen(), shown);

    const QString junk = dir.filePath("junk.odds");
    ASSERT_TRUE(testsupport::WriteFile(QFile::encodeName(junk).toStdString(), "not a record"));
    ASSERT_TRUE(testdrive::DropFiles(Widget(dlg), {junk}));
    ASSERT_GT(CountNot(GridOnScreen(), Qt::white), 0);
    exposeAll();
    EXPECT_EQ(CountNot(GridOnScreen(), Qt::white), 0);
}

// The choice of quinella has to outlast the empty state: the click draws no race, yet the drop
// that follows must bring up the quinella table and not the bracket one.
TEST_F(MainWindow, QuinellaChosenBeforeAnyDropKeepsTheGridWhiteAndShowsWithTheDrop) {
    QTest::mouseClick(Control(dlg, IDC_HORSE), Qt::LeftButton);
    EXPECT_EQ(CountNot(GridOnScreen(), Qt::white), 0);
    const QString good = WriteRecords("good.odds", {testsupport::RecordBuilder{}});
    ASSERT_TRUE(testdrive::DropFiles(Widget(dlg), {good}));
    // The label of quinella column 17 stands at (655, 18), white on black.
    const QImage grid = GridOnScreen();
    EXPECT_EQ(grid.pixelColor(656, 19), QColor(Qt::black));
}

// A magenta block painted straight onto the grid acts as a tracer. It must survive a click on the
// button already pressed, and the other button must then wipe it, which shows that it lies where a
// real redraw reaches.
TEST_F(MainWindow, ClickingThePressedButtonDrawsNothing) {
    const QString good = WriteRecords("good.odds", {testsupport::RecordBuilder{}});
    ASSERT_TRUE(testdrive::DropFiles(Widget(dlg), {good}));
    {
        CClientDC mark(&dlg.m_stGrid);
        mark.FillSolidRect(CRect{600, 250, 610, 260}, RGB(255, 0, 255));
    }
    QTest::mouseClick(Control(dlg, IDC_BRACKET), Qt::LeftButton);
    EXPECT_EQ(GridOnScreen().pixelColor(605, 255), QColor(255, 0, 255));
    QTest::mouseClick(Control(dlg, IDC_HORSE), Qt::LeftButton);
    EXPECT_NE(GridOnScreen().pixelColor(605, 255), QColor(255, 0, 255));
}

// The field "01234" counts tenths and so stands for 123.4. Horse 2 sits in the second row, which
// puts its cell at y = 32 + 14 * (2 - 1) = 46.
TEST_F(MainWindow, CellOnScreenIsItsBackgroundWithGlyphsInItsTextColour) {
    testsupport::RecordBuilder r;
    r.win(2, "01234");
    const QString file = WriteRecords("one.odds", {r});
    ASSERT_TRUE(testdrive::DropFiles(Widget(dlg), {file}));
    const COLORREF fg = odds::OddsColor(123.4);
    const COLORREF bg = odds::RowShade(2);
    const QColor text(GetRValue(fg), GetGValue(fg), GetBValue(fg));
    const QColor back(GetRValue(bg), GetGValue(bg), GetBValue(bg));
    const QImage grid = GridOnScreen();
    // "123.4" at (18, 46): five characters of 6 pixels by the font's 13.
    int glyph = 0;
    for (int y = 46; y < 46 + 13; ++y) {
        for (int x = 18; x < 18 + 30; ++x) {
            // Exact equality with one of the two colours rules out smoothed glyph edges, whose
            // pixels would be blends. The assertion stops at the first bad pixel instead of
            // reporting up to 13 * 30 = 390 of them.
            const QColor px = grid.pixelColor(x, y);
            ASSERT_TRUE(px == text || px == back) << x << "," << y;
            glyph += px == text;
        }
    }
    EXPECT_GT(glyph, 20);
    EXPECT_EQ(grid.pixelColor(18 + 30, 50), QColor(Qt::white));
}

// Invalidate followed by repaint forces a paint at once, without waiting for the event loop. The
// last check keeps two blank grids from passing as equal.
TEST_F(MainWindow, GridStaysDrawnAcrossRepaintsOfTheWindow) {
    const QString good = WriteRecords("good.odds", {testsupport::RecordBuilder{}});
    ASSERT_TRUE(testdrive::DropFiles(Widget(dlg), {good}));
    const QImage before = GridOnScreen();
    dlg.Invalidate();
    Widget(dlg)->repaint();
    EXPECT_EQ(GridOnScreen(), before);
    EXPECT_GT(CountNot(before, Qt::white), 0);
}

TEST_F(MainWindow, QueryDragIconGivesTheWindowIcon) {
    ASSERT_NE(dlg.m_hIcon, nullptr);
    EXPECT_EQ(reinterpret_cast<HICON>(dlg.SendMessage(WM_QUERYDRAGICON)), dlg.m_hIcon);
    EXPECT_EQ(GetIconSize(dlg.m_hIcon).cx, 32);
}

TEST_F(MainWindow, WindowCarriesLargeAndSmallIcons) {
    EXPECT_EQ(dlg.GetIcon(TRUE), dlg.m_hIcon);
    ASSERT_NE(dlg.GetIcon(FALSE), nullptr);
    EXPECT_EQ(GetIconSize(dlg.GetIcon(FALSE)).cx, 16);
    EXPECT_FALSE(Widget(dlg)->windowIcon().isNull());
}

TEST_F(MainWindow, HelpKeyReachesTheDefaultHelpHandler) {
    // The counter belongs to an application object shared by the tests in this program, so the
    // test compares it with its own earlier value and not with a fixed number.
    const int before = theApp.HelpRequests();
    QTest::keyClick(Control(dlg, IDOK), Qt::Key_F1);
    EXPECT_EQ(theApp.HelpRequests(), before + 1);
    EXPECT_TRUE(Widget(dlg)->isVisible());
}

struct IconCase {
    const char* name;
    int client;
    // Where the icon's top left corner lands in the client area; negative when the icon overhangs
    // it.
    QPoint at;
};

void PrintTo(const IconCase& c, std::ostream* os) { *os << c.name; }

class MinimisedPaint : public MainWindow, public ::testing::WithParamInterface<IconCase> {};

TEST_P(MinimisedPaint, IconIsCentredAsTheSystemRounds) {
    const IconCase& c = GetParam();
    dlg.MoveWindow(0, 0, c.client, c.client);
    dlg.ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(dlg.IsIconic());
    dlg.Invalidate();
    dlg.SendMessage(WM_PAINT);
    const QImage surface = winplat::retainedImage(dlg);
    ASSERT_EQ(surface.size(), QSize(c.client, c.client));
    const QImage icon =
        winplat::resourceIcon(IDR_MAINFRAME, 32).convertToFormat(QImage::Format_ARGB32);
    const QColor bg = Widget(dlg)->palette().color(QPalette::Window);
    int compared = 0;
    for (int y = 0; y < c.client; ++y) {
        for (int x = 0; x < c.client; ++x) {
            const QPoint ip = QPoint(x, y) - c.at;
            // The bounds check has to come before the pixel read, because ip leaves the icon in
            // the 37-pixel case: x = 35 gives 35 - 3 = 32, one past the last column. Icon pixels
            // that are not fully opaque are expected to show the window colour.
            const bool onIcon = icon.rect().contains(ip) && qAlpha(icon.pixel(ip)) == 255;
            const QColor want = onIcon ? icon.pixelColor(ip) : bg;
            ASSERT_EQ(surface.pixelColor(x, y).rgb(), want.rgb()) << x << "," << y;
            compared += onIcon;
        }
    }
    // Without this an icon with no opaque pixel would let the loop pass on background alone.
    EXPECT_GT(compared, 0);
}

// Both offsets follow (client - 32 + 1) / 2 with the division cut towards zero: 37 gives 6 / 2 =
// 3, and 20 gives -11 / 2 = -5, where rounding down would give -6.
INSTANTIATE_TEST_SUITE_P(Client, MinimisedPaint,
                         ::testing::Values(IconCase{"Client37", 37, QPoint(3, 3)},
                                           IconCase{"Client20", 20, QPoint(-5, -5)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindow, SystemMenuEndsWithSeparatorAndAboutEntry) {
    CMenu* menu = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    const int n = menu->GetMenuItemCount();
    ASSERT_GE(n, 2);
    EXPECT_EQ(menu->GetMenuState(UINT(n - 2), MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
    EXPECT_EQ(menu->GetMenuItemID(n - 1), IDM_ABOUTBOX);
    CString text;
    menu->GetMenuString(IDM_ABOUTBOX, text, MF_BYCOMMAND);
    EXPECT_EQ(text.str(), sjis("ﾊﾞｰｼﾞｮﾝ情報(Quillora) (&A)..."));
    // The system's own commands come first; a fixed-size window cannot size or maximise.
    EXPECT_EQ(menu->GetMenuState(SC_SIZE, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(menu->GetMenuState(SC_MAXIMIZE, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(menu->GetMenuState(SC_MINIMIZE, MF_BYCOMMAND), 0u);
    EXPECT_EQ(menu->GetMenuState(SC_CLOSE, MF_BYCOMMAND), 0u);
    EXPECT_EQ(menu->GetMenuState(SC_MOVE, MF_BYCOMMAND), 0u);
}

// An empty string leaves out the separator as well as the entry, so the menu still ends with the
// system's close command.
TEST(MainWindowResources, EmptyString101AppendsNothing) {
    winplat::ResourceModule without = quillora::ProgramResources();
    without.strings[IDS_ABOUTBOX] = "";
    // The changed resources have to be registered before the dialog is created, because creation
    // is when the menu gets its entry. The inner block ends the dialog before the full set is put
    // back.
    winplat::RegisterResources(&without);
    {
        CQuilloraDlg dlg;
        ASSERT_TRUE(dlg.Create(IDD_MAIN));
        CMenu* menu = dlg.GetSystemMenu(FALSE);
        ASSERT_NE(menu, nullptr);
        const int n = menu->GetMenuItemCount();
        EXPECT_EQ(menu->GetMenuItemID(n - 1), SC_CLOSE);
        EXPECT_EQ(menu->GetMenuState(IDM_ABOUTBOX, MF_BYCOMMAND), UINT(-1));
    }
    // Registration is shared by the whole program, so the full set goes back for the tests that
    // run after this one.
    winplat::RegisterResources(&quillora::ProgramResources());
}

TEST(MainWindowResources, MissingTemplateEndsTheRunAtOnce) {
    winplat::ResourceModule without = quillora::ProgramResources();
    without.dialogs.erase(IDD_MAIN);
    winplat::RegisterResources(&without);
    CQuilloraDlg dlg;
    // Nothing here would close the window, so a modal run that did start would hang the test; -1
    // must come back without one.
    EXPECT_EQ(dlg.DoModal(), -1);
    winplat::RegisterResources(&quillora::ProgramResources());
}

struct EndCase {
    const char* name;
    std::function<void(CQuilloraDlg&)> act;
    INT_PTR result;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

// Built on the plain parameter fixture and not on MainWindow, whose SetUp would already have
// created the window that the modal run has to make.
class MainWindowEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(MainWindowEnds, ModalRunEndsWithItsCode) {
    CQuilloraDlg dlg;
    const EndCase& c = GetParam();
    const INT_PTR result = testdrive::RunModal(dlg, [&] { c.act(dlg); });
    EXPECT_EQ(result, c.result);
    EXPECT_FALSE(dlg.IsAttached());
}

// Two results are told apart: the close button, and Enter on any of the three controls tried, give
// IDOK, while Escape, Alt+F4, the close box and the system command give IDCANCEL.
const EndCase kEnds[] = {
    {"CloseButton", [](CQuilloraDlg& d) { QTest::mouseClick(Control(d, IDOK), Qt::LeftButton); },
     IDOK},
    {"EnterOnCloseButton",
     [](CQuilloraDlg& d) { QTest::keyClick(Control(d, IDOK), Qt::Key_Return); }, IDOK},
    {"EnterOnClosedRaceList",
     [](CQuilloraDlg& d) { QTest::keyClick(Control(d, IDC_RACE_LIST), Qt::Key_Return); }, IDOK},
    {"EnterOnBetKindButton",
     [](CQuilloraDlg& d) { QTest::keyClick(Control(d, IDC_HORSE), Qt::Key_Enter); }, IDOK},
    {"Escape", [](CQuilloraDlg& d) { QTest::keyClick(Control(d, IDOK), Qt::Key_Escape); },
     IDCANCEL},
    {"AltF4",
     [](CQuilloraDlg& d) { QTest::keyClick(Control(d, IDOK), Qt::Key_F4, Qt::AltModifier); },
     IDCANCEL},
    {"CloseBox", [](CQuilloraDlg& d) { Widget(d)->close(); }, IDCANCEL},
    {"SystemCloseCommand", [](CQuilloraDlg& d) { d.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0); },
     IDCANCEL},
};

INSTANTIATE_TEST_SUITE_P(Ways, MainWindowEnds, ::testing::ValuesIn(kEnds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MainWindowScreenshot, AfterADropOfARace) {
    CQuilloraDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_MAIN));
    QTemporaryDir dir;
    testsupport::RecordBuilder r;
    r.course(4).meeting(5).day(8).race(11).date(2026, 11, 7).time(1525).created(20261106);
    r.win(1, "00023").win(2, "01234").win(3, "12345").win(5, "00105");
    ASSERT_NO_FATAL_FAILURE(testdrive::DropNewFile(dlg, dir, "tokyo.odds", r.bytes()));
    // Saving an image does not create missing folders, so the folder has to exist first.
    QDir().mkpath(QUILLORA_SHOTS_DIR);
    const QImage bracket = Widget(dlg)->grab().toImage();
    EXPECT_TRUE(bracket.save(QStringLiteral(QUILLORA_SHOTS_DIR "/main-bracket.png")));
    QTest::mouseClick(Control(dlg, IDC_HORSE), Qt::LeftButton);
    const QImage quinella = Widget(dlg)->grab().toImage();
    EXPECT_TRUE(quinella.save(QStringLiteral(QUILLORA_SHOTS_DIR "/main-quinella.png")));
    EXPECT_NE(bracket, quinella);
}

}  // namespace
