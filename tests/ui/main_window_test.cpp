#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "app/QuilloraApp.h"
#include "odds/cell.h"
#include "odds/race_text.h"
#include "res/quillora_res.h"
#include "tests/support/record_builder.h"
#include "tests/support/sjis.h"
#include "tests/ui/dialog_driver.h"
#include "ui/QuilloraDlg.h"

using testdrive::Control;
using testdrive::Widget;
using testsupport::sjis;

namespace {

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dlg.Create(IDD_MAIN));
        QApplication::processEvents();
    }

    QString WriteRecords(const QString& name, const std::vector<testsupport::RecordBuilder>& recs) {
        std::string bytes;
        for (const auto& r : recs) bytes += r.bytes();
        const QString path = dir.filePath(name);
        EXPECT_TRUE(testsupport::WriteFile(QFile::encodeName(path).toStdString(), bytes));
        return path;
    }

    // The grid's client area as it shows on screen.
    QImage GridClient() {
        QWidget* grid = Control(dlg, IDC_ODDS_GRID);
        const QImage shot = grid->grab().toImage();
        const QMargins in = winplat::clientInset(dlg.m_stGrid);
        return shot.copy(QRect(QPoint(0, 0), grid->size()).marginsRemoved(in));
    }

    // The grid's client area as the screen holds it, read without painting.
    QImage GridOnScreen() {
        QApplication::processEvents();
        QWidget* grid = Control(dlg, IDC_ODDS_GRID);
        const QMargins in = winplat::clientInset(dlg.m_stGrid);
        const QPoint at = grid->mapTo(grid->window(), QPoint(in.left(), in.top()));
        const QSize size = grid->size().shrunkBy(in);
        return grid->screen()
            ->grabWindow(grid->window()->winId(), at.x(), at.y(), size.width(), size.height())
            .toImage();
    }

    static int CountNot(const QImage& img, QColor c) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) != c;
        return n;
    }

    QTemporaryDir dir;
    CQuilloraDlg dlg;
};

struct RectCase {
    const char* name;
    int id;  // -1: by template position
    int index;
    QRect px;
};

void PrintTo(const RectCase& c, std::ostream* os) { *os << c.name; }

// Template rectangles in dialog units turned into pixels with base units of
// 6 x 13 (IPAGothic at 12 pixels): x * 6 / 4 and y * 13 / 8, halves rounded up.
const RectCase kRects[] = {
    {"CloseButton", IDOK, 0, QRect(615, 24, 90, 41)},
    {"Grid", IDC_ODDS_GRID, 12, QRect(8, 73, 698, 317)},
    {"Hint", -1, 11, QRect(189, 401, 338, 16)},
    {"BracketButton", IDC_BRACKET, 14, QRect(480, 33, 48, 24)},
    {"HorseButton", IDC_HORSE, 15, QRect(533, 33, 48, 24)},
    {"GroupBox", -1, 13, QRect(473, 16, 113, 49)},
    {"CreatedLabel", IDC_CREATED, 17, QRect(368, 16, 68, 13)},
    {"OddsKindLabel", IDC_ODDS_KIND, 4, QRect(68, 49, 68, 13)},
};

class MainWindowRects : public MainWindow, public ::testing::WithParamInterface<RectCase> {};

TEST_P(MainWindowRects, ControlAtItsTemplateRectangle) {
    ASSERT_EQ(winplat::dialogBaseUnits(dlg), QSize(6, 13));
    const RectCase& c = GetParam();
    const winplat::ControlView child = winplat::controlsOf(dlg).at(std::size_t(c.index));
    if (c.id != -1) {
        EXPECT_EQ(child.id, c.id);
    }
    EXPECT_EQ(child.widget->geometry(), c.px);
}

INSTANTIATE_TEST_SUITE_P(Template, MainWindowRects, ::testing::ValuesIn(kRects),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindow, WindowHasTemplateSizeTitleAndAllControls) {
    QWidget* w = Widget(dlg);
    EXPECT_EQ(w->size(), QSize(716, 421));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Nurvo Quillora"));
    const int ids[] = {IDOK, 1000, -1, -1,   1001, -1,   1002, -1, 1003,
                       -1,   1004, -1, 1007, -1,   1009, 1010, -1, 1012};
    const std::vector<winplat::ControlView> controls = winplat::controlsOf(dlg);
    ASSERT_EQ(controls.size(), std::size(ids));
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        EXPECT_EQ(controls[i].id, ids[i]) << "control " << i;
        EXPECT_TRUE(controls[i].widget->isVisible()) << "control " << i;
    }
    EXPECT_TRUE(w->acceptDrops());
}

TEST_F(MainWindow, StartsWithEmptyListEmptyLabelsBracketPressedWhiteGrid) {
    auto* combo = static_cast<QComboBox*>(Control(dlg, IDC_RACE_LIST));
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(dlg.m_cbRace.GetCurSel(), CB_ERR);
    for (int id : {IDC_ODDS_KIND, IDC_ODDS_TIME, IDC_ENTRIES, IDC_SCRATCHED, IDC_CREATED})
        EXPECT_TRUE(static_cast<QLabel*>(Control(dlg, id))->text().isEmpty()) << id;
    EXPECT_TRUE(static_cast<QPushButton*>(Control(dlg, IDC_BRACKET))->isChecked());
    EXPECT_FALSE(static_cast<QPushButton*>(Control(dlg, IDC_HORSE))->isChecked());
    EXPECT_EQ(dlg.m_nBetKind, 0);
    const QImage grid = GridClient();
    ASSERT_EQ(grid.size(), QSize(694, 313));
    EXPECT_EQ(CountNot(grid, Qt::white), 0);
}

TEST_F(MainWindow, FocusStartsOnTheCloseButton) {
    EXPECT_EQ(Widget(dlg)->focusWidget(), Control(dlg, IDOK));
}

TEST_F(MainWindow, HintShowsOneAmpersandWhereTheTemplateHoldsTwo) {
    auto* hint = static_cast<QLabel*>(winplat::controlsOf(dlg).at(11).widget);
    EXPECT_EQ(hint->text(),
              QStringLiteral(u"ｵｯｽﾞﾃﾞｰﾀﾌｧｲﾙは、解凍してからﾄﾞﾗｯｸﾞ&ﾄﾞﾛｯﾌﾟしてください。"));
}

TEST_F(MainWindow, DropOfLocalFilesFillsTheStoreAndSelectsTheFirstLabel) {
    testsupport::RecordBuilder tokyo, kyoto;
    tokyo.course(4).race(11);
    kyoto.course(0).race(1);
    const QString a = WriteRecords("a.odds", {tokyo});
    const QString b = WriteRecords("b.odds", {kyoto});
    ASSERT_TRUE(testdrive::DropFiles(Widget(dlg), {a, b}));
    EXPECT_EQ(dlg.m_nRaceCount, 2);
    EXPECT_EQ(std::memcmp(dlg.m_aRecords[0].bytes, tokyo.record().bytes, odds::kRecordSize), 0);
    EXPECT_EQ(std::memcmp(dlg.m_aRecords[1].bytes, kyoto.record().bytes, odds::kRecordSize), 0);
    ASSERT_EQ(dlg.m_cbRace.GetCount(), 2);
    EXPECT_EQ(dlg.m_cbRace.GetCurSel(), 0);
    // Kyoto's label sorts first and names store slot 1.
    EXPECT_EQ(dlg.m_nCurRace, 1);
    CString first;
    dlg.m_cbRace.GetLBText(0, first);
    EXPECT_EQ(first.str().substr(0, 4), sjis("京都"));
    QApplication::processEvents();
    EXPECT_GT(CountNot(GridClient(), Qt::white), 0);
}

// The window's list and the tool take their order from the same rule.
TEST_F(MainWindow, RaceListShowsTheStoreInRaceListOrder) {
    testsupport::RecordBuilder tokyo, kyoto, twelfth, unnamed;
    tokyo.course(4).meeting(3);
    kyoto.course(0).meeting(3);
    twelfth.course(0).meeting(12);
    unnamed.course(10).meeting(3);
    const QString a = WriteRecords("a.odds", {tokyo, kyoto, twelfth, tokyo});
    const QString b = WriteRecords("b.odds", {unnamed, kyoto});
    ASSERT_TRUE(testdrive::DropFiles(Widget(dlg), {a, b}));
    ASSERT_EQ(dlg.m_nRaceCount, 6);
    std::vector<int> shown;
    for (int p = 0; p < dlg.m_cbRace.GetCount(); ++p)
        shown.push_back(int(dlg.m_cbRace.GetItemData(p)));
    EXPECT_EQ(shown, RaceListOrder(dlg.m_aRecords, dlg.m_nRaceCount));
    EXPECT_EQ(shown, (std::vector<int>{4, 2, 1, 5, 0, 3}));
}

TEST_F(MainWindow, DropOnAControlReachesTheWindow) {
    const QString a =
        WriteRecords("a.odds", {testsupport::RecordBuilder{}, testsupport::RecordBuilder{}});
    ASSERT_TRUE(testdrive::DropFiles(Control(dlg, IDC_ODDS_GRID), {a}));
    EXPECT_EQ(dlg.m_nRaceCount, 2);
}

TEST_F(MainWindow, DragWithoutLocalFilesIsRefused) {
    EXPECT_FALSE(testdrive::DropUrls(Widget(dlg), {QUrl("https://example.org/a.odds")}));
    EXPECT_EQ(dlg.m_nRaceCount, 0);
}

TEST_F(MainWindow, DropKeepsOnlyLocalNamesInOrder) {
    testsupport::RecordBuilder one, two;
    one.race(1);
    two.race(2);
    const QString a = WriteRecords("a.odds", {one});
    const QString b = WriteRecords("b.odds", {two});
    ASSERT_TRUE(testdrive::DropUrls(
        Widget(dlg),
        {QUrl::fromLocalFile(b), QUrl("https://example.org/x"), QUrl::fromLocalFile(a)}));
    ASSERT_EQ(dlg.m_nRaceCount, 2);
    EXPECT_EQ(odds::ReadNumField(dlg.m_aRecords[0].at(odds::field::kRaceNo), 2), 2);
    EXPECT_EQ(odds::ReadNumField(dlg.m_aRecords[1].at(odds::field::kRaceNo), 2), 1);
}

TEST_F(MainWindow, NameLongerThan1023BytesIsFetchedWhole) {
    // A path of more than 1023 bytes through nested folders.
    QString path = dir.path();
    while (path.size() < 1100) {
        path += QStringLiteral("/") + QString(100, u'd');
        ASSERT_TRUE(QDir().mkpath(path));
    }
    const QString file = path + QStringLiteral("/race.odds");
    std::string bytes = testsupport::RecordBuilder{}.bytes();
    ASSERT_TRUE(testsupport::WriteFile(QFile::encodeName(file).toStdString(), bytes));
    ASSERT_GT(QFile::encodeName(file).size(), 1023);
    ASSERT_TRUE(testdrive::DropFiles(Widget(dlg), {file}));
    EXPECT_EQ(dlg.m_nRaceCount, 1);
}

TEST_F(MainWindow, BetKindButtonsSwitchTheShownKind) {
    QTest::mouseClick(Control(dlg, IDC_HORSE), Qt::LeftButton);
    EXPECT_TRUE(static_cast<QPushButton*>(Control(dlg, IDC_HORSE))->isChecked());
    EXPECT_FALSE(static_cast<QPushButton*>(Control(dlg, IDC_BRACKET))->isChecked());
    EXPECT_EQ(dlg.m_nBetKind, 1);
    EXPECT_EQ(dlg.m_nShownKind, odds::OddsTable::Quinella);
    QTest::mouseClick(Control(dlg, IDC_HORSE), Qt::LeftButton);
    EXPECT_TRUE(static_cast<QPushButton*>(Control(dlg, IDC_HORSE))->isChecked());
    EXPECT_EQ(dlg.m_nShownKind, odds::OddsTable::Quinella);
    QTest::mouseClick(Control(dlg, IDC_BRACKET), Qt::LeftButton);
    EXPECT_EQ(dlg.m_nShownKind, odds::OddsTable::BracketQuinella);
}

struct BetArrowCase {
    const char* name;
    int from;
    Qt::Key key;
    int to;
};

void PrintTo(const BetArrowCase& c, std::ostream* os) { *os << c.name; }

class BetKindArrows : public MainWindow, public ::testing::WithParamInterface<BetArrowCase> {};

TEST_P(BetKindArrows, MoveToTheOtherButtonPressItAndSwitchTheGrid) {
    const BetArrowCase& c = GetParam();
    const QString good = WriteRecords("good.odds", {testsupport::RecordBuilder{}});
    ASSERT_TRUE(testdrive::DropFiles(Widget(dlg), {good}));
    QTest::mouseClick(Control(dlg, c.from), Qt::LeftButton);
    ASSERT_TRUE(Control(dlg, c.from)->hasFocus());
    QTest::keyClick(Control(dlg, c.from), c.key);
    EXPECT_TRUE(Control(dlg, c.to)->hasFocus());
    EXPECT_TRUE(static_cast<QPushButton*>(Control(dlg, c.to))->isChecked());
    EXPECT_FALSE(static_cast<QPushButton*>(Control(dlg, c.from))->isChecked());
    const int kind = c.to == IDC_HORSE ? 1 : 0;
    EXPECT_EQ(dlg.m_nBetKind, kind);
    EXPECT_EQ(dlg.m_nShownKind,
              kind ? odds::OddsTable::Quinella : odds::OddsTable::BracketQuinella);
    // The label of quinella column 17 at (655, 18) shows only with the quinella triangle.
    EXPECT_EQ(GridOnScreen().pixelColor(656, 19), kind ? QColor(Qt::black) : QColor(Qt::white));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BetKindArrows,
    ::testing::Values(BetArrowCase{"LeftToBracket", IDC_HORSE, Qt::Key_Left, IDC_BRACKET},
                      BetArrowCase{"UpToBracket", IDC_HORSE, Qt::Key_Up, IDC_BRACKET},
                      BetArrowCase{"RightWrapsToBracket", IDC_HORSE, Qt::Key_Right, IDC_BRACKET},
                      BetArrowCase{"RightToQuinella", IDC_BRACKET, Qt::Key_Right, IDC_HORSE},
                      BetArrowCase{"DownToQuinella", IDC_BRACKET, Qt::Key_Down, IDC_HORSE},
                      BetArrowCase{"LeftWrapsToQuinella", IDC_BRACKET, Qt::Key_Left, IDC_HORSE}),
    [](const auto& info) { return std::string(info.param.name); });

struct DroppedListCase {
    const char* name;
    int races;
    int chosen;
    bool scrolls;
};

void PrintTo(const DroppedListCase& c, std::ostream* os) { *os << c.name; }

class DroppedList : public MainWindow, public ::testing::WithParamInterface<DroppedListCase> {};

TEST_P(DroppedList, OpensBelowTheBoxInWholeRowsOfTheTemplateHeightWithTheChosenEntryInView) {
    const DroppedListCase& c = GetParam();
    std::vector<testsupport::RecordBuilder> recs(std::size_t(c.races));
    for (int i = 0; i < c.races; ++i) recs[std::size_t(i)].course(i / 12).race(i % 12 + 1);
    ASSERT_TRUE(testdrive::DropFiles(Widget(dlg), {WriteRecords("many.odds", recs)}));
    ASSERT_EQ(dlg.m_cbRace.GetCount(), c.races);
    dlg.m_cbRace.SetCurSel(c.chosen);
    auto* combo = static_cast<QComboBox*>(Control(dlg, IDC_RACE_LIST));
    QTest::mouseClick(combo, Qt::LeftButton);
    QApplication::processEvents();
    QAbstractItemView* list = combo->view();
    QWidget* popup = list->window();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->geometry().top(), combo->mapToGlobal(QPoint(0, combo->height())).y());
    // Control 1000 is 155 dialog units high with its list dropped: 252 pixels,
    // of which the list shows as many whole rows as fit.
    const int dropped = 252 - combo->height();
    const int row = list->visualRect(list->model()->index(0, 0)).height();
    ASSERT_GT(row, 0);
    const int rows = list->viewport()->height() / row;
    EXPECT_EQ(list->viewport()->height(), rows * row) << "a row shows in part";
    EXPECT_LE(popup->height(), dropped);
    if (c.scrolls) {
        EXPECT_GT(popup->height() + row, dropped) << "another row would fit";
    } else {
        EXPECT_EQ(rows, c.races);
    }
    EXPECT_EQ(list->verticalScrollBar()->isVisible(), c.scrolls);
    const QRect entry = list->visualRect(list->model()->index(c.chosen, 0));
    EXPECT_TRUE(list->viewport()->rect().contains(entry))
        << entry.y() << " in " << list->viewport()->height();
    // Some 17 rows of the 12-pixel font fit.
    if (c.scrolls) {
        EXPECT_GE(list->viewport()->height() / list->sizeHintForRow(0), 13);
    }
    combo->hidePopup();
}

INSTANTIATE_TEST_SUITE_P(Races, DroppedList,
                         ::testing::Values(DroppedListCase{"ThirtySixLateChoice", 36, 30, true},
                                           DroppedListCase{"ThirtySixFirstChoice", 36, 0, true},
                                           DroppedListCase{"ThirtySixLastChoice", 36, 35, true},
                                           DroppedListCase{"TwoFitWithoutScrolling", 2, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindow, ArrowsNeverLeaveTheBetKindGroup) {
    QTest::mouseClick(Control(dlg, IDC_BRACKET), Qt::LeftButton);
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up,
                        Qt::Key_Up, Qt::Key_Right}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QWidget* focus = Widget(dlg)->focusWidget();
        EXPECT_TRUE(focus == Control(dlg, IDC_BRACKET) || focus == Control(dlg, IDC_HORSE));
    }
    // A Space then presses the bet-kind button and leaves the window open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(Widget(dlg)->isVisible());
    EXPECT_EQ(dlg.m_nShownKind, odds::OddsTable::Quinella);
}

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
    dlg.Invalidate();
    EXPECT_EQ(CountNot(GridOnScreen(), Qt::white), 0);
}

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

TEST_F(MainWindow, QuinellaChosenBeforeAnyDropKeepsTheGridWhiteAndShowsWithTheDrop) {
    QTest::mouseClick(Control(dlg, IDC_HORSE), Qt::LeftButton);
    EXPECT_EQ(CountNot(GridOnScreen(), Qt::white), 0);
    const QString good = WriteRecords("good.odds", {testsupport::RecordBuilder{}});
    ASSERT_TRUE(testdrive::DropFiles(Widget(dlg), {good}));
    // The label of quinella column 17 stands at (655, 18), white on black.
    const QImage grid = GridOnScreen();
    EXPECT_EQ(grid.pixelColor(656, 19), QColor(Qt::black));
}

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
            const QColor px = grid.pixelColor(x, y);
            ASSERT_TRUE(px == text || px == back) << x << "," << y;
            glyph += px == text;
        }
    }
    EXPECT_GT(glyph, 20);
    EXPECT_EQ(grid.pixelColor(18 + 30, 50), QColor(Qt::white));
}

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
    const int before = theApp.HelpRequests();
    QTest::keyClick(Control(dlg, IDOK), Qt::Key_F1);
    EXPECT_EQ(theApp.HelpRequests(), before + 1);
    EXPECT_TRUE(Widget(dlg)->isVisible());
}

struct IconCase {
    const char* name;
    int client;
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
            const bool onIcon = icon.rect().contains(ip) && qAlpha(icon.pixel(ip)) == 255;
            const QColor want = onIcon ? icon.pixelColor(ip) : bg;
            ASSERT_EQ(surface.pixelColor(x, y).rgb(), want.rgb()) << x << "," << y;
            compared += onIcon;
        }
    }
    EXPECT_GT(compared, 0);
}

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

TEST(MainWindowResources, EmptyString101AppendsNothing) {
    winplat::ResourceModule without = quillora::ProgramResources();
    without.strings[IDS_ABOUTBOX] = "";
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
    winplat::RegisterResources(&quillora::ProgramResources());
}

TEST(MainWindowResources, MissingTemplateEndsTheRunAtOnce) {
    winplat::ResourceModule without = quillora::ProgramResources();
    without.dialogs.erase(IDD_MAIN);
    winplat::RegisterResources(&without);
    CQuilloraDlg dlg;
    EXPECT_EQ(dlg.DoModal(), -1);
    winplat::RegisterResources(&quillora::ProgramResources());
}

struct EndCase {
    const char* name;
    std::function<void(CQuilloraDlg&)> act;
    INT_PTR result;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class MainWindowEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(MainWindowEnds, ModalRunEndsWithItsCode) {
    CQuilloraDlg dlg;
    const EndCase& c = GetParam();
    const INT_PTR result = testdrive::RunModal(dlg, [&] { c.act(dlg); });
    EXPECT_EQ(result, c.result);
    EXPECT_FALSE(dlg.IsAttached());
}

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
    QDir().mkpath(QUILLORA_SHOTS_DIR);
    const QImage bracket = Widget(dlg)->grab().toImage();
    EXPECT_TRUE(bracket.save(QStringLiteral(QUILLORA_SHOTS_DIR "/main-bracket.png")));
    QTest::mouseClick(Control(dlg, IDC_HORSE), Qt::LeftButton);
    const QImage quinella = Widget(dlg)->grab().toImage();
    EXPECT_TRUE(quinella.save(QStringLiteral(QUILLORA_SHOTS_DIR "/main-quinella.png")));
    EXPECT_NE(bracket, quinella);
}

}  // namespace
