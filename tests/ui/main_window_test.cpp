// The main window as its template makes it, files dropped on it, and its
// bet-kind buttons and race list under mouse and keys.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "odds/race_text.h"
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

struct RectCase {
    const char* name;
    int id;  // -1: by template position
    // Position among the template's controls, counted from 0; it finds the control, and the id is
    // then checked where there is one.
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
    // The expected pixels hold for these base units alone, so they are asserted first. For
    // instance a height of 155 units gives 155 * 13 / 8 = 251.875, rounded to 252.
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
    // In template order, with -1 for a control that has no id of its own; kRects uses the same
    // positions, so entry 11 is the hint and entry 13 the group box.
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
    // The control is 698 x 317 in kRects; its border takes 2 pixels on each side, which leaves 694
    // x 313 for the client area.
    ASSERT_EQ(grid.size(), QSize(694, 313));
    EXPECT_EQ(CountNot(grid, Qt::white), 0);
}

TEST_F(MainWindow, FocusStartsOnTheCloseButton) {
    EXPECT_EQ(Widget(dlg)->focusWidget(), Control(dlg, IDOK));
}

// In a label's text two ampersands stand for one literal one, while a single one would mark the
// next letter as its shortcut. The hint has no id, so it is found by its position, 11.
TEST_F(MainWindow, HintShowsOneAmpersandWhereTheTemplateHoldsTwo) {
    auto* hint = static_cast<QLabel*>(winplat::controlsOf(dlg).at(11).widget);
    EXPECT_EQ(hint->text(),
              QStringLiteral(u"ｵｯｽﾞﾃﾞｰﾀﾌｧｲﾙは、解凍してからﾄﾞﾗｯｸﾞ&ﾄﾞﾛｯﾌﾟしてください。"));
}

// Files enter the store in the order they are dropped, and the list is sorted separately: Tokyo
// lies in slot 0 and Kyoto in slot 1, yet the first entry shown is Kyoto. m_nCurRace therefore
// holds a slot of the store and not a position in the list.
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
    // In Shift_JIS these two characters take two bytes each, so the first 4 bytes are the name of
    // the course.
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
    // Slots run on across files: the first file fills 0 to 3 and the second 4 and 5.
    const QString a = WriteRecords("a.odds", {tokyo, kyoto, twelfth, tokyo});
    const QString b = WriteRecords("b.odds", {unnamed, kyoto});
    ASSERT_TRUE(testdrive::DropFiles(Widget(dlg), {a, b}));
    ASSERT_EQ(dlg.m_nRaceCount, 6);
    std::vector<int> shown;
    for (int p = 0; p < dlg.m_cbRace.GetCount(); ++p)
        shown.push_back(int(dlg.m_cbRace.GetItemData(p)));
    // The first check ties the list to the shared rule and the second fixes the rule's result: the
    // unnamed course in slot 4 leads, meeting 12 in slot 2 comes before meeting 3, and equal races
    // keep their store order, 1 before 5 and 0 before 3.
    EXPECT_EQ(shown, RaceListOrder(dlg.m_aRecords, dlg.m_nRaceCount));
    EXPECT_EQ(shown, (std::vector<int>{4, 2, 1, 5, 0, 3}));
}

// The drop lands on the grid but must be handled by the window. The two records are identical and
// both are counted, so duplicates are kept.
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

// File b is dropped before a, so the expected race numbers 2 and 1 show that the store follows the
// drop and not the file names, and that the remote address between them takes no slot.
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
    // Each pass adds 101 characters, a slash and a folder name of 100, which keeps single names
    // short enough for common file systems while the path as a whole passes the length wanted.
    while (path.size() < 1100) {
        path += QStringLiteral("/") + QString(100, u'd');
        ASSERT_TRUE(QDir().mkpath(path));
    }
    const QString file = path + QStringLiteral("/race.odds");
    std::string bytes = testsupport::RecordBuilder{}.bytes();
    ASSERT_TRUE(testsupport::WriteFile(QFile::encodeName(file).toStdString(), bytes));
    // The length that matters is in encoded bytes, which may differ from the count of characters
    // used by the loop.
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
    // A second click on the pressed button must leave it pressed; a plain checkable button would
    // come up again.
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

// The group has two buttons and wraps at its ends, so an arrow in either direction leads to the
// other one: Right from the horse button goes round to the bracket button.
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
    // Twelve races to a course keep the records distinct: entry 0 is course 0, race 1, and entry
    // 35 is course 35 / 12 = 2, race 35 % 12 + 1 = 12.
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
    // The point at y = height is the first line below the box, so the list must meet the box with
    // no gap or overlap.
    EXPECT_EQ(popup->geometry().top(), combo->mapToGlobal(QPoint(0, combo->height())).y());
    // Control 1000 is 155 dialog units high with its list dropped: 252 pixels,
    // of which the list shows as many whole rows as fit.
    const int dropped = 252 - combo->height();
    const int row = list->visualRect(list->model()->index(0, 0)).height();
    ASSERT_GT(row, 0);
    // The division rounds down, so any part of a row left over makes rows * row fall short of the
    // viewport height in the next check.
    const int rows = list->viewport()->height() / row;
    EXPECT_EQ(list->viewport()->height(), rows * row) << "a row shows in part";
    EXPECT_LE(popup->height(), dropped);
    if (c.scrolls) {
        // Together with the upper limit above, this pins the height: the list fits, and one row
        // more would not.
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
    // The popup is a window of its own and is closed before the fixture takes the main window
    // down.
    combo->hidePopup();
}

INSTANTIATE_TEST_SUITE_P(Races, DroppedList,
                         ::testing::Values(DroppedListCase{"ThirtySixLateChoice", 36, 30, true},
                                           DroppedListCase{"ThirtySixFirstChoice", 36, 0, true},
                                           DroppedListCase{"ThirtySixLastChoice", 36, 35, true},
                                           DroppedListCase{"TwoFitWithoutScrolling", 2, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// With two buttons, each of the seven keys moves to the other one. Starting from the bracket
// button the presses land on horse, bracket, horse, bracket, horse, bracket, horse, which is why
// the quinella table is expected at the end.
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
    // Had the focus slipped to the close button, Space would have pressed it and closed the
    // window.
    EXPECT_TRUE(Widget(dlg)->isVisible());
    EXPECT_EQ(dlg.m_nShownKind, odds::OddsTable::Quinella);
}

}  // namespace
