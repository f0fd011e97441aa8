/*
 * Drives the radio buttons of the fixture's dialog with real clicks and keys, and checks that the
 * dialog's member, the buttons on screen and the click handler's counters agree. UpdateData(FALSE)
 * carries m_nRadio to the buttons and UpdateData(TRUE) carries the set button's number back, with
 * -1 for none. Buttons A, B and C form one group, and kRadioOther belongs to the next, so many
 * tests also check that the two do not disturb each other. The last two tests cover the binding of
 * controls to members and the Enter key.
 */
#include <QPushButton>
#include <QTest>

#include "tests/winplat/layer_fixture.h"

namespace layertest {
namespace {

// The cast is unchecked, so w must be a QPushButton; the radio buttons are that class here.
bool Checked(QWidget* w) { return static_cast<QPushButton*>(w)->isChecked(); }

struct ToScreenCase {
    const char* name;
    int value;
    bool a, b, c;
};

void PrintTo(const ToScreenCase& c, std::ostream* os) { *os << c.name; }

class RadioToScreen : public LayerTest, public ::testing::WithParamInterface<ToScreenCase> {};

TEST_P(RadioToScreen, SetsTheButtonOfTheValueAndReleasesTheOthers) {
    const ToScreenCase& c = GetParam();
    // Set beforehand, so that an exchange reaching past the group's end would show as a released
    // button.
    static_cast<QPushButton*>(Control(kRadioOther))->setChecked(true);
    dlg.m_nRadio = c.value;
    dlg.UpdateData(FALSE);
    EXPECT_EQ(Checked(Control(kRadioA)), c.a);
    EXPECT_EQ(Checked(Control(kRadioB)), c.b);
    EXPECT_EQ(Checked(Control(kRadioC)), c.c);
    // The next group is left alone.
    EXPECT_TRUE(Checked(Control(kRadioOther)));
}

// The value counts buttons only, so 1 is B in spite of the label. Values outside 0 to 2 leave all
// three released.
INSTANTIATE_TEST_SUITE_P(Values, RadioToScreen,
                         ::testing::Values(ToScreenCase{"First", 0, true, false, false},
                                           ToScreenCase{"SkipsTheLabel", 1, false, true, false},
                                           ToScreenCase{"Last", 2, false, false, true},
                                           ToScreenCase{"PastTheGroup", 3, false, false, false},
                                           ToScreenCase{"Negative", -1, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayerTest, RadioFromScreenNumbersTheSetButton) {
    QTest::mouseClick(Control(kRadioC), Qt::LeftButton);
    dlg.UpdateData(TRUE);
    EXPECT_EQ(dlg.m_nRadio, 2);
    static_cast<QPushButton*>(Control(kRadioC))->setChecked(false);
    static_cast<QPushButton*>(Control(kRadioOther))->setChecked(true);
    // A value that is neither the old result nor the expected one: the -1 below can only come from
    // the exchange, which must not count the set button of the other group.
    dlg.m_nRadio = 1;
    dlg.UpdateData(TRUE);
    EXPECT_EQ(dlg.m_nRadio, -1);
}

// The test itself calls no UpdateData: A is already set when the fixture hands over the dialog.
TEST_F(LayerTest, ExchangeRunsTowardsTheScreenAtStart) {
    EXPECT_TRUE(Checked(Control(kRadioA)));
    EXPECT_FALSE(Checked(Control(kRadioB)));
}

// The handler notes the state of A and B as it runs, so it must find B set and A already released.
TEST_F(LayerTest, ClickedArrivesAfterTheGroupChanged) {
    QTest::mouseClick(Control(kRadioB), Qt::LeftButton);
    EXPECT_EQ(dlg.clicksB, 1);
    EXPECT_TRUE(dlg.bCheckedAtClick);
    EXPECT_FALSE(dlg.aCheckedAtClick);
    EXPECT_FALSE(Checked(Control(kRadioA)));
    // Pressing the pressed one keeps it pressed.
    QTest::mouseClick(Control(kRadioB), Qt::LeftButton);
    EXPECT_EQ(dlg.clicksB, 2);
    EXPECT_TRUE(Checked(Control(kRadioB)));
}

TEST_F(LayerTest, RadioOfAnotherGroupLeavesThisOneAlone) {
    QTest::mouseClick(Control(kRadioOther), Qt::LeftButton);
    EXPECT_TRUE(Checked(Control(kRadioOther)));
    EXPECT_TRUE(Checked(Control(kRadioA)));
}

// from and to are control ids, not numbers within the group.
struct ArrowCase {
    const char* name;
    int from;
    Qt::Key key;
    int to;
};

void PrintTo(const ArrowCase& c, std::ostream* os) { *os << c.name; }

class RadioArrows : public LayerTest, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(RadioArrows, MoveWithinTheGroupAndPressTheButtonReached) {
    const ArrowCase& c = GetParam();
    QTest::mouseClick(Control(c.from), Qt::LeftButton);
    ASSERT_TRUE(Control(c.from)->hasFocus());
    // Read after the first click, which itself counts when the case starts on B. Going up from B
    // to A must then add 0, and an arrow reaching B exactly 1.
    const int clicksBefore = dlg.clicksB;
    QTest::keyClick(Control(c.from), c.key);
    EXPECT_TRUE(Control(c.to)->hasFocus());
    for (int id : {kRadioA, kRadioB, kRadioC}) EXPECT_EQ(Checked(Control(id)), id == c.to) << id;
    EXPECT_FALSE(Checked(Control(kRadioOther)));
    EXPECT_EQ(dlg.clicksB - clicksBefore, c.to == kRadioB ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RadioArrows,
    ::testing::Values(ArrowCase{"RightSkipsTheLabel", kRadioA, Qt::Key_Right, kRadioB},
                      ArrowCase{"DownSkipsTheLabel", kRadioA, Qt::Key_Down, kRadioB},
                      ArrowCase{"LeftBack", kRadioC, Qt::Key_Left, kRadioB},
                      ArrowCase{"UpBack", kRadioB, Qt::Key_Up, kRadioA},
                      ArrowCase{"RightWrapsToTheFirst", kRadioC, Qt::Key_Right, kRadioA},
                      ArrowCase{"LeftWrapsToTheLast", kRadioA, Qt::Key_Left, kRadioC}),
    [](const auto& info) { return std::string(info.param.name); });

// With B disabled, Right from A lands on C. With B enabled again and A hidden, Right from C wraps
// past A to B, so the second half relies on the focus left by the first.
TEST_F(LayerTest, ArrowsSkipAHiddenOrDisabledButtonOfTheGroup) {
    Control(kRadioB)->setEnabled(false);
    QTest::mouseClick(Control(kRadioA), Qt::LeftButton);
    QTest::keyClick(Control(kRadioA), Qt::Key_Right);
    EXPECT_TRUE(Control(kRadioC)->hasFocus());
    Control(kRadioB)->setEnabled(true);
    Control(kRadioA)->hide();
    QTest::keyClick(Control(kRadioC), Qt::Key_Right);
    EXPECT_TRUE(Control(kRadioB)->hasFocus());
    EXPECT_TRUE(Checked(Control(kRadioB)));
}

TEST_F(LayerTest, ControlIsBoundOnceAndAnswersForItsWindow) {
    winplat::WndImpl* bound = dlg.m_cbSorted.impl();
    ASSERT_NE(bound, nullptr);
    dlg.UpdateData(TRUE);
    EXPECT_EQ(dlg.m_cbSorted.impl(), bound);
    // The dialog must answer with the member's own address, not with another object for the same
    // control.
    EXPECT_EQ(dlg.GetDlgItem(kSorted), &dlg.m_cbSorted);
    EXPECT_EQ(dlg.m_cbSorted.GetDlgCtrlID(), kSorted);
}

// The key goes to a radio button, which does not use it, so the default button closes the dialog.
TEST_F(LayerTest, EnterPressesTheDefaultButtonWhereNoControlTakesIt) {
    QTest::keyClick(Control(kRadioB), Qt::Key_Return);
    EXPECT_FALSE(dlg.impl()->widget->isVisible());
}

}  // namespace
}  // namespace layertest
