// The program's own reading of a drop on Wayland (weston with a seat) against
// sources that write without end, in bursts, announce no actions, or never
// write while a new drop comes: the window holds no more than a list may
// hold and goes on taking drops, reads a list whole however it is written,
// and a new drop gives up the one still waiting.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QUrl>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/record_builder.h"
#include "tests/ui/dialog_driver.h"
#include "tests/wayland/bare_source.h"
#include "tests/wayland/child_run.h"
#include "tests/wayland/seat_compositor.h"
#include "tests/wayland/window_pointer.h"
#include "ui/QuilloraDlg.h"

namespace {

using namespace std::chrono_literals;
using wayland_test::BareSource;
using wayland_test::Outcome;
using wayland_test::PointerWatch;
using wayland_test::SeatCompositor;

SeatCompositor* g_seat = nullptr;
std::vector<BareSource*> g_sources;

bool ServeUntil(const std::function<bool()>& cond, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        for (BareSource* s : g_sources) s->dispatch();
        if (cond()) return true;
        if (t.elapsed() >= ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

bool Move(QPoint p) {
    return g_seat->Xdotool({"mousemove", std::to_string(p.x()), std::to_string(p.y())});
}

// A field of /proc/self/status in kB ("VmHWM").
long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    const std::string key = std::string(field) + ":";
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

// The main window on the seat, and drags from a bare spot of it onto
// another with the seat's pointer.
class Desk {
public:
    Desk(CQuilloraDlg& dlg, std::FILE* report) : dlg_(dlg), report_(report) {}

    // False, with the reason reported, when the window cannot be reached.
    bool find() {
        w_ = testdrive::Widget(dlg_);
        PointerWatch pointer(w_);
        wayland_test::DragStart start;
        if (const char* failed = wayland_test::ReachWindow(
                w_, pointer, {g_seat->width(), g_seat->height()}, Move, ServeUntil, start))
            return fail(failed);
        origin_ = start.origin;
        bare_ = start.bare;
        return true;
    }

    // A drag of source, writing so, dropped; false when it never started.
    // beforeDrop runs as the button is about to go up.
    bool drag(BareSource& source, BareSource::Writes writes, const std::string& list,
              const std::function<void()>& beforeDrop = {}) {
        PointerWatch pointer(w_);
        Move(origin_ + bare_);
        g_seat->Xdotool({"mousedown", "1"});
        if (!ServeUntil([&] { return source.pressed() && pointer.pressed; }, 5000))
            return fail("press never seen");
        source.startDrag(w_->windowHandle(), writes, list);
        // Out over the compositor's panel and back, each move answered.
        Move({2, 2});
        ServeUntil([] { return false; }, 100);
        for (int k = 1; k <= 4; ++k) {
            Move(origin_ + bare_ + QPoint(10 * k, 0));
            ServeUntil([] { return false; }, 100);
        }
        if (beforeDrop) beforeDrop();
        g_seat->Xdotool({"mouseup", "1"});
        return true;
    }

    bool fail(const char* why) {
        // The button let go, for the next case on the seat.
        g_seat->Xdotool({"mouseup", "1"});
        std::fprintf(report_, "%s\n", why);
        return false;
    }

private:
    CQuilloraDlg& dlg_;
    std::FILE* report_;
    QWidget* w_ = nullptr;
    QPoint origin_, bare_{-1, -1};
};

std::string UriOf(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded().toStdString() + "\r\n";
}

// The races' file, named last after names of no file.
std::string RaceList() {
    const std::string file = g_seat->dir() + "/races.odds";
    testsupport::WriteFile(file, wayland_test::FourRaces());
    std::string list;
    for (int k = 0; k < 200; ++k) list += UriOf(g_seat->dir() + "/missing-" + std::to_string(k));
    return list + UriOf(file);
}

// Runs body with the dialog shown and the desk found, in a case's child.
Outcome RunCase(const std::function<void(std::FILE*, CQuilloraDlg&, Desk&)>& body) {
    return wayland_test::RunOnCompositor(g_seat->dir(), g_seat->socket(),
                                         "quillora-wayland-drop-bounds-test", 90s,
                                         [&](std::FILE* report) {
                                             // The endless source writes on into a pipe the window
                                             // closed.
                                             signal(SIGPIPE, SIG_IGN);
                                             CQuilloraDlg dlg;
                                             QTimer::singleShot(0, [&] {
                                                 Desk desk(dlg, report);
                                                 if (desk.find()) body(report, dlg, desk);
                                                 g_sources.clear();
                                                 dlg.EndDialog(IDOK);
                                             });
                                             dlg.DoModal();
                                         });
}

class DropBoundsOnSeat : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(g_seat, nullptr);
        ASSERT_TRUE(g_seat->ready()) << "weston did not start; see " << g_seat->dir();
    }
};

// A source writing without end: the window closes the pipe once the list is
// past what it may hold, refuses the drop, stays small, and takes the next.
TEST_F(DropBoundsOnSeat, ASourceWritingWithoutEndIsRefusedAndTheWindowStaysSmall) {
    const Outcome o = RunCase([](std::FILE* report, CQuilloraDlg& dlg, Desk& desk) {
        BareSource endless, next;
        g_sources = {&endless, &next};
        const long before = StatusKb("VmHWM");
        if (!desk.drag(endless, BareSource::Writes::Endless, "")) return;
        if (!ServeUntil([&] { return endless.writerDone(); }, 60000))
            return (void)desk.fail("the writer never stopped");
        ServeUntil([&] { return endless.cancelled() || endless.finished(); }, 10000);
        std::fprintf(report, "source %s\n", endless.cancelled() ? "cancelled" : "not cancelled");
        std::fprintf(report, "pipe closed before the ceiling: %s\n",
                     endless.written() < BareSource::kEndlessCeiling ? "yes" : "no");
        const long grew = StatusKb("VmHWM") - before;
        std::fprintf(report, "memory %s\n", grew < 96 * 1024 ? "bounded" : "unbounded");
        std::fprintf(stderr, "grew %ld kB, %zu bytes written\n", grew, endless.written());
        if (!desk.drag(next, BareSource::Writes::List, RaceList())) return;
        ServeUntil([&] { return next.finished() || next.cancelled(); }, 10000);
        std::fprintf(report, "races %d\n", dlg.m_cbRace.GetCount());
    });
    ASSERT_TRUE(o.exited && o.status == 0) << "status " << o.status << "\n" << o.err;
    EXPECT_EQ(o.report,
              "source cancelled\npipe closed before the ceiling: yes\nmemory bounded\nraces 4\n")
        << o.err;
}

// A list written in two bursts, the races' file in the second, and one from
// a source that announces no actions, as sources of the protocol's versions
// before actions: both lists are read whole.
struct Writer {
    const char* name;
    BareSource::Writes writes;
    bool announcesActions;
};

void PrintTo(const Writer& w, std::ostream* os) { *os << w.name; }

class ListsOnSeat : public DropBoundsOnSeat, public ::testing::WithParamInterface<Writer> {};

TEST_P(ListsOnSeat, AreReadWhole) {
    const Writer w = GetParam();
    const Outcome o = RunCase([&](std::FILE* report, CQuilloraDlg& dlg, Desk& desk) {
        BareSource source(w.announcesActions);
        g_sources = {&source};
        if (!desk.drag(source, w.writes, RaceList())) return;
        ServeUntil([&] { return dlg.m_cbRace.GetCount() > 0 || source.cancelled(); }, 15000);
        std::fprintf(report, "races %d\n", dlg.m_cbRace.GetCount());
    });
    ASSERT_TRUE(o.exited && o.status == 0) << "status " << o.status << "\n" << o.err;
    EXPECT_EQ(o.report, "races 4\n") << o.err;
}

INSTANTIATE_TEST_SUITE_P(BySource, ListsOnSeat,
                         ::testing::Values(Writer{"InTwoBursts", BareSource::Writes::Bursts, true},
                                           Writer{"AnnouncingNoActions", BareSource::Writes::List,
                                                  false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A drop while a silent source's drop still waits: the silent one is given
// up (its pipe let go, its drop cancelled), the new one's races show.
TEST_F(DropBoundsOnSeat, ANewDropGivesUpTheOneStillWaiting) {
    const Outcome o = RunCase([](std::FILE* report, CQuilloraDlg& dlg, Desk& desk) {
        BareSource silent, next;
        g_sources = {&silent, &next};
        if (!desk.drag(silent, BareSource::Writes::Never, "")) return;
        if (!ServeUntil([&] { return silent.handedPipe(); }, 5000))
            return (void)desk.fail("the silent source was never asked");
        bool held = false;
        if (!desk.drag(next, BareSource::Writes::List, RaceList(),
                       [&] { held = silent.readerHolds(); }))
            return;
        std::fprintf(report, "first still read at the second drop: %s\n", held ? "yes" : "no");
        ServeUntil([&] { return next.finished() || next.cancelled(); }, 10000);
        std::fprintf(report, "second %s\n", next.finished() ? "finished" : "not finished");
        std::fprintf(report, "first %s, pipe %s\n",
                     silent.cancelled() ? "cancelled" : "not cancelled",
                     silent.readerHolds() ? "held" : "let go");
        std::fprintf(report, "races %d\n", dlg.m_cbRace.GetCount());
    });
    ASSERT_TRUE(o.exited && o.status == 0) << "status " << o.status << "\n" << o.err;
    EXPECT_EQ(o.report,
              "first still read at the second drop: yes\nsecond finished\n"
              "first cancelled, pipe let go\nraces 4\n")
        << o.err;
}

}  // namespace

int main(int argc, char** argv) { return wayland_test::RunTestsOn(argc, argv, g_seat); }
