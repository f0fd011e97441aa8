// The real windows on a Wayland compositor that leaves the title bar to the
// client (weston, headless). Qt's own title bar there has a maximise button
// whatever the window's flags say; pressing it asks the window for the
// maximised state, as these tests do. A fixed-size window that took that
// state would be ended by the compositor with a protocol error.
//
// Each case runs in a child process of its own, since a protocol error ends
// the process that caused it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "res/quillora_res.h"
#include "tests/ui/dialog_driver.h"
#include "tests/wayland/child_run.h"
#include "ui/AboutDlg.h"
#include "ui/QuilloraDlg.h"
#include "winplat/qt/start.h"

namespace {

using namespace std::chrono_literals;

class Compositor {
public:
    Compositor() {
        char tmpl[] = "/tmp/quillora-wayland-XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir_ = tmpl;
        socket_ = "quillora-" + std::to_string(getpid());
        const std::string log = dir_ + "/weston.log";
        pid_ = fork();
        if (pid_ == 0) {
            setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
            setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("DISPLAY");
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            const std::string socketArg = "--socket=" + socket_;
            execlp("weston", "weston", "--backend=headless-backend.so", socketArg.c_str(),
                   "--width=1280", "--height=1024", "--idle-time=0", nullptr);
            _exit(127);
        }
        const std::string path = dir_ + "/" + socket_;
        for (int k = 0; k < 100 && !ready_; ++k) {
            struct stat st;
            ready_ = stat(path.c_str(), &st) == 0;
            if (!ready_) std::this_thread::sleep_for(50ms);
        }
    }
    ~Compositor() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    bool ready() const { return ready_; }
    const std::string& dir() const { return dir_; }
    const std::string& socket() const { return socket_; }

private:
    std::string dir_, socket_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

Compositor* g_compositor = nullptr;

using wayland_test::Outcome;

// Runs body in a child process on the compositor; body writes its report to
// the file it is given and returns.
Outcome RunOnCompositor(const std::function<void(std::FILE*)>& body) {
    return wayland_test::RunOnCompositor(g_compositor->dir(), g_compositor->socket(),
                                         "quillora-wayland-test", std::chrono::seconds(30), body);
}

// Serves events for a while: the compositor's answer to a request comes
// back through the event loop, and what the window draws then is checked.
void Serve(std::chrono::milliseconds span) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < span.count()) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool WaitExposed(QWidget* w) {
    QElapsedTimer t;
    t.start();
    while (!(w->windowHandle() && w->windowHandle()->isExposed()) && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return w->windowHandle() && w->windowHandle()->isExposed();
}

// Asks the window three times for the maximised state, as the title bar's
// button does, and reports its size before and after, and whether it is
// still on screen.
void AskToMaximise(QWidget* w, std::FILE* report) {
    if (!WaitExposed(w)) {
        std::fprintf(report, "never exposed\n");
        return;
    }
    Serve(300ms);
    const QSize before = w->size();
    for (int k = 0; k < 3; ++k) {
        w->windowHandle()->setWindowStates(w->windowHandle()->windowStates() | Qt::WindowMaximized);
        Serve(400ms);
        w->update();
        Serve(200ms);
    }
    const bool shown = WaitExposed(w) && w->isVisible();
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

class OnWeston : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(g_compositor, nullptr);
        ASSERT_TRUE(g_compositor->ready())
            << "weston did not start; see " << g_compositor->dir() << "/weston.log";
    }
};

TEST_F(OnWeston, MainWindowAskedToMaximiseKeepsItsSizeAndRuns) {
    const Outcome o = RunOnCompositor([](std::FILE* report) {
        CQuilloraDlg dlg;
        if (!dlg.Create(IDD_MAIN)) return;
        AskToMaximise(testdrive::Widget(dlg), report);
    });
    ASSERT_TRUE(o.exited && o.status == 0) << "status " << o.status << "\n" << o.err;
    EXPECT_EQ(Unchanged(o.report), "");
}

TEST_F(OnWeston, AboutBoxAskedToMaximiseKeepsItsSizeAndRuns) {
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

// The harness sees the fault it guards against: a plain fixed-size window
// that takes the request is ended by the compositor.
TEST_F(OnWeston, PlainFixedSizeWindowAskedToMaximiseIsEnded) {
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

}  // namespace

int main(int argc, char** argv) { return wayland_test::RunTestsOn(argc, argv, g_compositor); }
