/*
 * Checks how a dialog's radio groups, bound controls and default button behave when real Qt
 * widgets stand behind them. UpdateData(FALSE) carries m_nRadio to the buttons and
 * UpdateData(TRUE) carries the buttons back, while simulated clicks and keys drive the dialog from
 * the user's side. The tests expect a group to be numbered from 0 over its buttons alone, and -1
 * to stand for no button set.
 */
#include <QPushButton>
#include <QTest>

#include "tests/platform/layer_fixture.h"

namespace layertest {
namespace {

// The cast is unchecked, so w must really be a QPushButton.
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
    // Set beforehand so that the last check can tell whether the exchange released a button
    // outside the group.
    static_cast<QPushButton*>(Control(kRadioOther))->setChecked(true);
    dlg.m_nRadio = c.value;
    dlg.UpdateData(FALSE);
    EXPECT_EQ(Checked(Control(kRadioA)), c.a);
    EXPECT_EQ(Checked(Control(kRadioB)), c.b);
    EXPECT_EQ(Checked(Control(kRadioC)), c.c);
    // The next group is left alone.
    EXPECT_TRUE(Checked(Control(kRadioOther)));
}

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
    // Neither the earlier 2 nor the expected -1, so the result can only come from the exchange.
    // The set button of the next group must not be counted as number 3.
    dlg.m_nRadio = 1;
    dlg.UpdateData(TRUE);
    EXPECT_EQ(dlg.m_nRadio, -1);
}

TEST_F(LayerTest, ExchangeRunsTowardsTheScreenAtStart) {
    // No UpdateData call comes first: the starting value must already be on the buttons when the
    // test begins.
    EXPECT_TRUE(Checked(Control(kRadioA)));
    EXPECT_FALSE(Checked(Control(kRadioB)));
}

TEST_F(LayerTest, ClickedArrivesAfterTheGroupChanged) {
    QTest::mouseClick(Control(kRadioB), Qt::LeftButton);
    EXPECT_EQ(dlg.clicksB, 1);
    EXPECT_TRUE(dlg.bCheckedAtClick);
    // Were the handler run before the group switched, A would still be seen as checked here.
    EXPECT_FALSE(dlg.aCheckedAtClick);
    EXPECT_FALSE(Checked(Control(kRadioA)));
    // Pressing the pressed one keeps it pressed.
    QTest::mouseClick(Control(kRadioB), Qt::LeftButton);
    // The handler runs for the second click too, although no button changes state.
    EXPECT_EQ(dlg.clicksB, 2);
    EXPECT_TRUE(Checked(Control(kRadioB)));
}

TEST_F(LayerTest, RadioOfAnotherGroupLeavesThisOneAlone) {
    QTest::mouseClick(Control(kRadioOther), Qt::LeftButton);
    EXPECT_TRUE(Checked(Control(kRadioOther)));
    EXPECT_TRUE(Checked(Control(kRadioA)));
}

TEST_F(LayerTest, ControlIsBoundOnceAndAnswersForItsWindow) {
    winplat::WndImpl* bound = dlg.m_cbSorted.impl();
    ASSERT_NE(bound, nullptr);
    dlg.UpdateData(TRUE);
    // A second exchange must find the control already bound and keep the same implementation
    // object.
    EXPECT_EQ(dlg.m_cbSorted.impl(), bound);
    EXPECT_EQ(dlg.GetDlgItem(kSorted), &dlg.m_cbSorted);
    EXPECT_EQ(dlg.m_cbSorted.GetDlgCtrlID(), kSorted);
}

TEST_F(LayerTest, EnterPressesTheDefaultButtonWhereNoControlTakesIt) {
    QTest::keyClick(Control(kRadioB), Qt::Key_Return);
    // The radio button does not use Return itself, so the key has to reach the default button,
    // which closes the dialog.
    EXPECT_FALSE(dlg.impl()->widget->isVisible());
}

}  // namespace
}  // namespace layertest
