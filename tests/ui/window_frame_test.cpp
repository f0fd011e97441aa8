// The frames of the two windows: which boxes the window system is told to
// offer, and that a maximise asked for anyway changes nothing.
#include <gtest/gtest.h>

#include <QWindow>

#include "app/QuilloraApp.h"
#include "res/quillora_res.h"
#include "tests/ui/dialog_driver.h"
#include "ui/AboutDlg.h"
#include "ui/QuilloraDlg.h"

using testdrive::Widget;

namespace {

// The hints are what the window system is told, so they decide which boxes a frame offers. Equal
// minimum and maximum sizes fix the window's size as well.
TEST(WindowFrame, MainWindowOffersMinimiseAndCloseButNoMaximise) {
    CQuilloraDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_MAIN));
    const Qt::WindowFlags f = Widget(dlg)->windowFlags();
    EXPECT_TRUE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(f & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(Widget(dlg)->minimumSize(), Widget(dlg)->maximumSize());
}

// The main dialog is created first because the about box takes it as its parent.
TEST(WindowFrame, AboutBoxOffersNeitherMinimiseNorMaximise) {
    CQuilloraDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_MAIN));
    CAboutDlg about;
    ASSERT_TRUE(about.Create(IDD_ABOUTBOX, &dlg));
    const Qt::WindowFlags f = Widget(about)->windowFlags();
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(Widget(about)->minimumSize(), Widget(about)->maximumSize());
}

// The routes by which a maximise can be asked for: on the native window, on the widget, or as a
// system command message.
enum class Ask { kWindowState, kWidgetShowMaximized, kSystemCommand };

const char* Name(Ask a) {
    switch (a) {
        case Ask::kWindowState:
            return "WindowStatesOfItsWindow";
        case Ask::kWidgetShowMaximized:
            return "ShowMaximized";
        case Ask::kSystemCommand:
            return "SystemCommand";
    }
    // Reached only by a value outside the enumerators; it gives the function a result on every
    // path.
    return "unknown";
}
void PrintTo(Ask a, std::ostream* os) { *os << Name(a); }

class MaximiseRequest : public ::testing::TestWithParam<Ask> {};

TEST_P(MaximiseRequest, LeavesTheMainWindowAsItWasAndRunning) {
    CQuilloraDlg dlg;
    QSize before, after;
    // Starts as true so that the test fails if the action never runs. The two sizes could not show
    // that, as both would still be equal defaults.
    bool maximised = true;
    const INT_PTR code = testdrive::RunModal(dlg, [&] {
        QWidget* w = Widget(dlg);
        before = w->size();
        switch (GetParam()) {
            case Ask::kWindowState:
                // Goes to the native window directly, past the widget's own show functions.
                w->windowHandle()->setWindowStates(Qt::WindowMaximized);
                break;
            case Ask::kWidgetShowMaximized:
                w->showMaximized();
                break;
            case Ask::kSystemCommand:
                dlg.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
                break;
        }
        // Lets any change of state or size arrive before it is measured; otherwise a late maximise
        // would be missed.
        QApplication::processEvents();
        after = w->size();
        maximised = w->isMaximized() || (w->windowHandle()->windowStates() & Qt::WindowMaximized);
        // Still running: it ends only now, with a code of the test's own.
        dlg.EndDialog(7);
    });
    // The 7 differs from IDOK and IDCANCEL, so it shows that the request itself did not end the
    // run.
    EXPECT_EQ(code, 7);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(maximised);
}

INSTANTIATE_TEST_SUITE_P(AskedBy, MaximiseRequest,
                         ::testing::Values(Ask::kWindowState, Ask::kWidgetShowMaximized,
                                           Ask::kSystemCommand),
                         [](const auto& info) { return std::string(Name(info.param)); });

}  // namespace
