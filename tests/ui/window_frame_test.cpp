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

TEST(WindowFrame, MainWindowOffersMinimiseAndCloseButNoMaximise) {
    CQuilloraDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_MAIN));
    const Qt::WindowFlags f = Widget(dlg)->windowFlags();
    EXPECT_TRUE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(f & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    // Equal smallest and largest sizes leave no range to resize in, so the frame is fixed even
    // where a window system ignores the button hints.
    EXPECT_EQ(Widget(dlg)->minimumSize(), Widget(dlg)->maximumSize());
}

TEST(WindowFrame, AboutBoxOffersNeitherMinimiseNorMaximise) {
    CQuilloraDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_MAIN));
    // Declared after its parent, so that it is destroyed before it.
    CAboutDlg about;
    ASSERT_TRUE(about.Create(IDD_ABOUTBOX, &dlg));
    const Qt::WindowFlags f = Widget(about)->windowFlags();
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(Widget(about)->minimumSize(), Widget(about)->maximumSize());
}

// A way of asking the main window to maximise.
struct Ask {
    const char* name;
    void (*ask)(CQuilloraDlg& dlg, QWidget* w);
};
void PrintTo(const Ask& a, std::ostream* os) { *os << a.name; }

// Each entry reaches the window by another layer: the QWindow beneath the widget, the widget
// itself, and the dialog's message handling. The names become parts of the test names, so they
// must be unique, with letters, digits and underscores only.
const Ask kAsks[] = {
    {"WindowStatesOfItsWindow",
     [](CQuilloraDlg&, QWidget* w) { w->windowHandle()->setWindowStates(Qt::WindowMaximized); }},
    {"ShowMaximized", [](CQuilloraDlg&, QWidget* w) { w->showMaximized(); }},
    {"SystemCommand",
     [](CQuilloraDlg& dlg, QWidget*) { dlg.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0); }},
};

class MaximiseRequest : public ::testing::TestWithParam<Ask> {};

TEST_P(MaximiseRequest, LeavesTheMainWindowAsItWasAndRunning) {
    CQuilloraDlg dlg;
    QSize before, after;
    // Starts true so that a body that never ran fails the test; the two sizes could not show it,
    // as both would still be QSize's default of -1 by -1 and compare equal.
    bool maximised = true;
    const INT_PTR code = testdrive::RunModal(dlg, [&] {
        QWidget* w = Widget(dlg);
        before = w->size();
        GetParam().ask(dlg, w);
        // A state change may arrive as an event, so pending ones are handled before the size is
        // read again.
        QApplication::processEvents();
        after = w->size();
        // Both records are asked, since a request made on the QWindow goes past the widget.
        maximised = w->isMaximized() || (w->windowHandle()->windowStates() & Qt::WindowMaximized);
        // Still running: it ends only now, with a code of the test's own.
        dlg.EndDialog(7);
    });
    EXPECT_EQ(code, 7);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(maximised);
}

INSTANTIATE_TEST_SUITE_P(AskedBy, MaximiseRequest, ::testing::ValuesIn(kAsks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
