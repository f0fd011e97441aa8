/*
 * Drives drop-down lists through the window layer's calls and messages and compares each answer
 * with what the Qt combo box holds and shows. The first tests cover insertion order, item data and
 * selection by program; the later ones send real keys and wheel events, and tell user choices from
 * program ones by the counters of the fixture's dialog. Keys for an open list are sent to the
 * dialog's window, so the same road also shows whether a key wrongly ends the dialog.
 */
#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include "tests/support/sjis.h"
#include "tests/winplat/layer_fixture.h"

namespace layertest {
namespace {

// One run of adds: added[i] must return positions[i] at the time of its adding, while order is the
// list after the last add.
struct SortCase {
    const char* name;
    std::vector<std::string> added;
    std::vector<int> positions;  // returned by each add
    std::vector<std::string> order;
};

void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

std::vector<SortCase> SortCases() {
    using testsupport::sjis;
    // Equal labels go after those already there: x, x land at 0 and 1, a pushes both down from 0,
    // and the last x lands at 3. The Japanese cases agree with the order of the CP932 bytes: 京
    // starts with 0x8B and 東 with 0x93, both above 'z' at 0x7A.
    return {
        {"AscendingIsAppended", {"a", "b", "c"}, {0, 1, 2}, {"a", "b", "c"}},
        {"DescendingGoesToTheFront", {"c", "b", "a"}, {0, 0, 0}, {"a", "b", "c"}},
        {"EqualLabelsKeepTheirOrder", {"x", "x", "a", "x"}, {0, 1, 0, 3}, {"a", "x", "x", "x"}},
        {"PrefixSortsFirst", {"ab", "a"}, {0, 0}, {"a", "ab"}},
        {"HighBytesAfterAscii", {sjis("東京"), "z"}, {0, 0}, {"z", sjis("東京")}},
        {"KyotoBeforeTokyo",
         {sjis("東京 1回1日"), sjis("京都 3回8日"), sjis("阪神 1回1日")},
         {0, 0, 1},
         {sjis("京都 3回8日"), sjis("阪神 1回1日"), sjis("東京 1回1日")}},
    };
}

class SortedCombo : public LayerTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(SortedCombo, InsertsAtTheSortedPlaceAndDataMovesWithItsEntry) {
    const SortCase& c = GetParam();
    CComboBox& combo = dlg.m_cbSorted;
    for (std::size_t i = 0; i < c.added.size(); ++i) {
        const int pos = combo.AddString(c.added[i].c_str());
        EXPECT_EQ(pos, c.positions[i]) << "add " << i;
        // The data records which add made the entry. Later inserts shift positions, so only data
        // that moves with its entry can still lead back to added[i].
        combo.SetItemData(pos, 100 + i);
    }
    ASSERT_EQ(combo.GetCount(), int(c.order.size()));
    std::vector<bool> seen(c.added.size());
    for (int p = 0; p < combo.GetCount(); ++p) {
        CString text;
        combo.GetLBText(p, text);
        EXPECT_EQ(text.str(), c.order[std::size_t(p)]) << "position " << p;
        const DWORD_PTR data = combo.GetItemData(p);
        // Both bounds are fatal because data - 100 indexes added and seen below.
        ASSERT_GE(data, 100u);
        ASSERT_LT(data, 100 + c.added.size());
        EXPECT_EQ(c.added[data - 100], text.str()) << "data of position " << p;
        seen[data - 100] = true;
    }
    // The count equals the number of adds, so every flag being set means no entry was lost and
    // none carries another's data.
    for (bool s : seen) EXPECT_TRUE(s);
    // Equal labels keep the order of their adding.
    for (int p = 1; p < combo.GetCount(); ++p) {
        CString a, b;
        combo.GetLBText(p - 1, a);
        combo.GetLBText(p, b);
        if (a == b) {
            // Data rises with each add, so equal neighbours must show rising data. For x, x, a, x
            // the final data is 102, 100, 101, 103.
            EXPECT_LT(combo.GetItemData(p - 1), combo.GetItemData(p));
        }
    }
    // The widget shows the same entries.
    auto* widget = static_cast<QComboBox*>(Control(kSorted));
    ASSERT_EQ(widget->count(), combo.GetCount());
    for (int p = 0; p < widget->count(); ++p)
        EXPECT_EQ(widget->itemText(p), winplat::cp932ToUnicode(c.order[std::size_t(p)]));
}

INSTANTIATE_TEST_SUITE_P(Cases, SortedCombo, ::testing::ValuesIn(SortCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayerTest, UnsortedComboAppends) {
    CWnd* combo = dlg.GetDlgItem(kUnsorted);
    // No member is bound to this list, so it is filled by message. Positions 0 and 1 for "c" then
    // "a" show that nothing is sorted.
    EXPECT_EQ(combo->SendMessage(CB_ADDSTRING, 0, LPARAM("c")), 0);
    EXPECT_EQ(combo->SendMessage(CB_ADDSTRING, 0, LPARAM("a")), 1);
}

TEST_F(LayerTest, SelectionByProgramRaisesNoChange) {
    CComboBox& combo = dlg.m_cbSorted;
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    // An empty list has no entry 0, so the call fails and leaves nothing selected.
    EXPECT_EQ(combo.SetCurSel(0), CB_ERR);
    combo.AddString("a");
    combo.AddString("b");
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.SetCurSel(1), 1);
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(static_cast<QComboBox*>(Control(kSorted))->currentText(), QStringLiteral("b"));
    // An index past the end does more than fail: it also clears the selection of entry 1 made
    // above.
    EXPECT_EQ(combo.SetCurSel(5), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(dlg.selChanges, 0);
}

TEST_F(LayerTest, AddingBeforeTheSelectionKeepsTheSelectedEntry) {
    CComboBox& combo = dlg.m_cbSorted;
    combo.AddString("m");
    combo.SetCurSel(0);
    combo.AddString("a");
    // "a" takes position 0 and pushes "m" to 1; the selection follows the entry, not the number.
    EXPECT_EQ(combo.GetCurSel(), 1);
    CString text;
    combo.GetWindowText(text);
    EXPECT_EQ(text, "m");
}

TEST_F(LayerTest, ResetContentRemovesEntriesDataAndSelection) {
    CComboBox& combo = dlg.m_cbSorted;
    combo.SetItemData(combo.AddString("a"), 7);
    combo.SetCurSel(0);
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    // Position 0 no longer exists, so asking for its data gives the error value instead of the old
    // 7.
    EXPECT_EQ(combo.SendMessage(CB_GETITEMDATA, 0), CB_ERR);
    EXPECT_EQ(static_cast<QComboBox*>(Control(kSorted))->count(), 0);
}

TEST_F(LayerTest, ArrowKeyOnTheClosedListIsAUserChoice) {
    CComboBox& combo = dlg.m_cbSorted;
    combo.AddString("a");
    combo.AddString("b");
    combo.SetCurSel(0);
    QTest::keyClick(Control(kSorted), Qt::Key_Down);
    EXPECT_EQ(dlg.selChanges, 1);
    // The handler reads the selection itself, so this also requires the new choice to be in place
    // before the dialog is told.
    EXPECT_EQ(dlg.selAtChange, 1);
    QTest::keyClick(Control(kSorted), Qt::Key_Up);
    EXPECT_EQ(dlg.selChanges, 2);
    EXPECT_EQ(dlg.selAtChange, 0);
}

// Sends a wheel turn straight to the widget's middle, whatever has the focus. One notch is 120
// units and the negative sign turns towards the user, so steps = 1 asks for the next entry.
void Wheel(QWidget* w, int steps) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// Where the window system keeps the keyboard on the dialog while the list is
// open (Wayland), a key reaches the toolkit through the dialog's window: its
// first look closes the list, then the box is handed its press. Keys sent to
// the dialog's window take that road on any platform.
struct ListKeyCase {
    const char* name;
    std::vector<Qt::Key> inList;
    int chosen;   // the list's choice afterwards
    int changes;  // selection changes the dialog was told of
};

void PrintTo(const ListKeyCase& c, std::ostream* os) { *os << c.name; }

class KeysInTheOpenList : public LayerTest, public ::testing::WithParamInterface<ListKeyCase> {};

TEST_P(KeysInTheOpenList, ChooseOrCancelThereAndTheClosedListLetsTheDialogHaveThem) {
    const ListKeyCase& c = GetParam();
    CComboBox& combo = dlg.m_cbSorted;
    for (const char* t : {"a", "b", "c"}) combo.AddString(t);
    combo.SetCurSel(0);
    auto* box = static_cast<QComboBox*>(Control(kSorted));
    // Keys go to this window rather than to the box or its popup, which is the road the comment
    // above the cases describes.
    QWindow* window = dlg.impl()->widget->windowHandle();
    ASSERT_NE(window, nullptr);
    box->setFocus();
    box->showPopup();
    ASSERT_TRUE(box->view()->isVisible());
    for (Qt::Key k : c.inList) QTest::keyClick(window, k);
    EXPECT_FALSE(box->view()->isVisible());
    // A key meant for the list must not also act as the dialog's Enter or Esc.
    EXPECT_FALSE(dlg.impl()->ended) << "the key ended the dialog with " << dlg.impl()->result;
    EXPECT_EQ(combo.GetCurSel(), c.chosen);
    EXPECT_EQ(dlg.selChanges, c.changes);

    // Now the list is closed: Esc is the dialog's cancel, Enter its default button.
    QTest::keyClick(window, c.inList.back());
    EXPECT_TRUE(dlg.impl()->ended);
    EXPECT_EQ(dlg.impl()->result, c.inList.back() == Qt::Key_Escape ? IDCANCEL : IDOK);
}

// Return on the untouched list chooses entry 0 again and still counts as one change. Down then
// Return gives entry 1 and one change, while Down then Escape drops the move: entry 0 stays and no
// change is told.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeysInTheOpenList,
    ::testing::Values(ListKeyCase{"Return", {Qt::Key_Return}, 0, 1},
                      ListKeyCase{"DownReturn", {Qt::Key_Down, Qt::Key_Return}, 1, 1},
                      ListKeyCase{"DownEnter", {Qt::Key_Down, Qt::Key_Enter}, 1, 1},
                      ListKeyCase{"Escape", {Qt::Key_Escape}, 0, 0},
                      ListKeyCase{"DownEscape", {Qt::Key_Down, Qt::Key_Escape}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A held key's repeats after the list closed are still the list's, until the
// key is let go.
TEST_F(LayerTest, RepeatsOfTheKeyThatClosedTheListStayTheLists) {
    CComboBox& combo = dlg.m_cbSorted;
    for (const char* t : {"a", "b"}) combo.AddString(t);
    auto* box = static_cast<QComboBox*>(Control(kSorted));
    QWindow* window = dlg.impl()->widget->windowHandle();
    box->setFocus();
    box->showPopup();
    QTest::keyPress(window, Qt::Key_Return);
    ASSERT_FALSE(box->view()->isVisible());
    // The last argument marks the press as an automatic repeat, as a key still held down would
    // send it.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(box, &repeat);
    EXPECT_FALSE(dlg.impl()->ended);
    // Letting go ends the list's claim on the key, so the click that follows is a fresh press and
    // reaches the default button.
    QTest::keyRelease(window, Qt::Key_Return);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(dlg.impl()->ended);
    EXPECT_EQ(dlg.impl()->result, IDOK);
}

// A dropped list shows whole rows: its height is cut to its frame and a
// whole number of rows within the template's; a list with the style that
// asks for no such cut takes the template's height.
TEST_F(LayerTest, DroppedListShowsWholeRowsUnlessItsStyleSaysOtherwise) {
    for (int id : {kSorted, kUnsorted}) {
        SCOPED_TRACE(id == kSorted ? "whole rows" : "no integral height");
        auto* box = static_cast<QComboBox*>(Control(id));
        // Forty rows are more than the template's height holds, so the height limit decides the
        // popup's size and not the number of entries.
        for (int k = 0; k < 40; ++k)
            dlg.impl()->child(id)->cwnd()->SendMessage(
                CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(k).c_str()));
        box->showPopup();
        QAbstractItemView* list = box->view();
        QWidget* popup = list->window();
        ASSERT_TRUE(popup->isVisible());
        // The template's height covers the closed box as well, so the box is taken off to get the
        // room left for the popup.
        const int dropped = dlg.impl()->child(id)->droppedHeight - box->height();
        const int row = list->visualRect(list->model()->index(0, 0)).height();
        ASSERT_GT(row, 0);
        // What is left after whole rows: a viewport of 133 pixels with rows of 13 would leave 3
        // pixels of a cut row.
        const int inPart = list->viewport()->height() % row;
        if (id == kSorted) {
            EXPECT_EQ(inPart, 0) << "a row shows in part";
            EXPECT_LE(popup->height(), dropped);
            // Together with the upper bound this makes the popup the tallest that fits; a list of
            // one row would pass the other two checks.
            EXPECT_GT(popup->height() + row, dropped) << "another row would fit";
        } else {
            EXPECT_EQ(popup->height(), dropped);
        }
        box->hidePopup();
    }
}

TEST_F(LayerTest, WheelChoosesOnlyOnTheListWithTheFocus) {
    CComboBox& combo = dlg.m_cbSorted;
    combo.AddString("a");
    combo.AddString("b");
    combo.SetCurSel(0);
    QWidget* list = Control(kSorted);
    // The focus is moved away first, so the first turn meets a list that must ignore it.
    Control(IDOK)->setFocus();
    ASSERT_FALSE(list->hasFocus());
    Wheel(list, 1);
    EXPECT_EQ(dlg.selChanges, 0);
    EXPECT_EQ(combo.GetCurSel(), 0);
    list->setFocus();
    ASSERT_TRUE(list->hasFocus());
    Wheel(list, 1);
    EXPECT_EQ(dlg.selChanges, 1);
    EXPECT_EQ(combo.GetCurSel(), 1);
}

TEST_F(LayerTest, ChoosingTheSelectedEntryAgainIsAChange) {
    CComboBox& combo = dlg.m_cbSorted;
    combo.AddString("a");
    combo.AddString("b");
    combo.SetCurSel(1);
    auto* widget = static_cast<QComboBox*>(Control(kSorted));
    widget->showPopup();
    QAbstractItemView* view = widget->view();
    // Row 1 is already the selection; Return on it changes no index, yet the dialog must hear of
    // the choice.
    view->setCurrentIndex(widget->model()->index(1, 0));
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(dlg.selChanges, 1);
    EXPECT_EQ(dlg.selAtChange, 1);
}

}  // namespace
}  // namespace layertest
