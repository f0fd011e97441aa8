// The real windows on a Wayland compositor, as they show and as they answer
// a maximise. Where the compositor leaves the title bar to the client
// (weston, mutter), Qt's own title bar may show a maximise button whatever
// the window's flags say; pressing it asks the window for the maximised
// state, as these tests do; KWin and sway are asked the same through the
// protocol. A fixed-size window that took that state would be ended by weston
// with a protocol error.
//
// Each case runs in a child process of its own, since a protocol error ends
// the process that caused it.
#include <gtest/gtest.h>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qwindowsysteminterface.h>
#include <wayland-client.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "res/quillora_res.h"
#include "tests/ui/dialog_driver.h"
#include "tests/wayland/child_run.h"
#include "tests/wayland/seat_compositor.h"
#include "ui/AboutDlg.h"
#include "ui/QuilloraDlg.h"
#include "winplat/qt/start.h"

namespace {

using namespace std::chrono_literals;
using wayland_test::Outcome;
using wayland_test::SeatCompositor;

SeatCompositor* g_compositor = nullptr;

// Runs body in a child process on the compositor; body writes its report to
// the file it is given and returns.
Outcome RunOnCompositor(const std::function<void(std::FILE*)>& body) {
    return wayland_test::RunOnCompositor(g_compositor->dir(), g_compositor->socket(),
                                         "quillora-wayland-test", std::chrono::seconds(40), body);
}

bool ServeUntil(const std::function<bool()>& cond, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return cond();
}

// The compositor has had every request so far and the toolkit every answer
// to them: what the compositor sends back comes before the round trip's end.
// A protocol error ends the connection here.
bool RoundTrip() {
    auto* display = static_cast<wl_display*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_display"));
    if (!display || wl_display_roundtrip(display) < 0) return false;
    QWindowSystemInterface::flushWindowSystemEvents();
    QApplication::processEvents();
    return true;
}

// The window's paints, each of which the toolkit hands to the compositor.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* w) : w_(w) { w->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == w_ && e->type() == QEvent::Paint) ++count;
        return false;
    }
    QWidget* w_;
    int count = 0;
};

bool Exposed(QWidget* w) { return w->windowHandle() && w->windowHandle()->isExposed(); }

// Shown and painted at least once since `since` paints, as the compositor
// has it.
bool WaitShown(QWidget* w, const PaintCount& paints, int since) {
    return ServeUntil([&] { return Exposed(w) && paints.count > since; }) && RoundTrip();
}

// Asks the window three times for the maximised state, as the title bar's
// button does, and reports its size before and after, and whether it is
// still on screen. Each ask waits for the compositor's answer and, where it
// gave the state, for the window's next frame to reach it.
void AskToMaximise(QWidget* w, std::FILE* report) {
    PaintCount paints(w);
    if (!WaitShown(w, paints, 0)) {
        std::fprintf(report, "never exposed\n");
        return;
    }
    const QSize before = w->size();
    for (int k = 0; k < 3; ++k) {
        QWindow* win = w->windowHandle();
        bool told = false;
        const auto watch =
            QObject::connect(win, &QWindow::windowStateChanged, win,
                             [&](Qt::WindowState s) { told |= s == Qt::WindowMaximized; });
        const int painted = paints.count;
        win->setWindowStates(win->windowStates() | Qt::WindowMaximized);
        if (!RoundTrip()) break;
        QObject::disconnect(watch);
        if (told || !Exposed(w)) {
            w->update();
            if (!WaitShown(w, paints, painted)) break;
        }
    }
    const bool shown = Exposed(w) && w->isVisible();
    std::fprintf(report, "%dx%d -> %dx%d%s%s\n", before.width(), before.height(), w->width(),
                 w->height(), w->isMaximized() ? " maximised" : "", shown ? "" : " not shown");
}

std::string Unchanged(const std::string& report) {
    const auto arrow = report.find(" -> ");
    if (arrow == std::string::npos) return "no sizes in report: " + report;
    const std::string before = report.substr(0, arrow);
    std::string after = report.substr(arrow + 4);
    while (!after.empty() && after.back() == '\n') after.pop_back();
    return before == after ? "" : "size changed: " + report;
}

#ifndef QUILLORA_ON_COMPOSITOR
#define QUILLORA_ON_COMPOSITOR OnWeston
#endif

class QUILLORA_ON_COMPOSITOR : public ::testing::Test {
protected:
    void SetUp() override { QUILLORA_REQUIRE_SEAT(g_compositor); }
};

// The window shows at the size its template gives, the same as on X, and
// the compositor keeps it there: neither maximised nor tiled to another.
TEST_F(QUILLORA_ON_COMPOSITOR, MainWindowAppearsAtItsSize) {
    const Outcome o = RunOnCompositor([](std::FILE* report) {
        CQuilloraDlg dlg;
        if (!dlg.Create(IDD_MAIN)) return;
        QWidget* w = testdrive::Widget(dlg);
        PaintCount paints(w);
        if (!WaitShown(w, paints, 0)) return;
        const QWindow* win = w->windowHandle();
        std::fprintf(report, "%dx%d of %dx%d%s\n", win->width(), win->height(), w->minimumWidth(),
                     w->minimumHeight(),
                     win->windowStates() == Qt::WindowNoState ? "" : " in another state");
    });
    ASSERT_TRUE(o.exited && o.status == 0) << "status " << o.status << "\n" << o.err;
    EXPECT_EQ(o.report, "716x421 of 716x421\n") << o.err;
}

TEST_F(QUILLORA_ON_COMPOSITOR, MainWindowAskedToMaximiseKeepsItsSizeAndRuns) {
    const Outcome o = RunOnCompositor([](std::FILE* report) {
        CQuilloraDlg dlg;
        if (!dlg.Create(IDD_MAIN)) return;
        AskToMaximise(testdrive::Widget(dlg), report);
    });
    ASSERT_TRUE(o.exited && o.status == 0) << "status " << o.status << "\n" << o.err;
    EXPECT_EQ(Unchanged(o.report), "");
}

TEST_F(QUILLORA_ON_COMPOSITOR, AboutBoxAskedToMaximiseKeepsItsSizeAndRuns) {
    const Outcome o = RunOnCompositor([](std::FILE* report) {
        CQuilloraDlg dlg;
        if (!dlg.Create(IDD_MAIN)) return;
        CAboutDlg about;
        if (!about.Create(IDD_ABOUTBOX, &dlg)) return;
        // Its template is not visible by itself: the modal run shows it.
        about.ShowWindow(SW_SHOW);
        AskToMaximise(testdrive::Widget(about), report);
    });
    ASSERT_TRUE(o.exited && o.status == 0) << "status " << o.status << "\n" << o.err;
    EXPECT_EQ(Unchanged(o.report), "");
}

#ifndef QUILLORA_WAYLAND_COMPOSITOR
// The harness sees the fault it guards against: a plain fixed-size window
// that takes the request is ended by the compositor. (The others refuse a
// fixed-size window the state themselves.)
TEST_F(QUILLORA_ON_COMPOSITOR, PlainFixedSizeWindowAskedToMaximiseIsEnded) {
    const Outcome o = RunOnCompositor([](std::FILE* report) {
        QWidget w(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
        w.setFixedSize(700, 400);
        w.show();
        AskToMaximise(&w, report);
    });
    EXPECT_FALSE(o.exited && o.status == 0) << o.report;
    EXPECT_NE(o.err.find("maximized"), std::string::npos) << o.err;
}
#endif

}  // namespace

int main(int argc, char** argv) { return wayland_test::RunTestsOn(argc, argv, g_compositor); }
