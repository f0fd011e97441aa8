// Drops of files on the main window on a Wayland compositor with a seat, the
// drag made with the seat's pointer through xdotool. A source that offers a
// list and never writes it must not stop the window: a click during the wait
// takes effect while the window is still reading, the window then lets go
// of the transfer (its own end of the pipe closed), and the drop gives no
// names. A source that writes its list loads the races, whether it is a bare
// data source or the toolkit's own drag.
//
// The bare source lives in the case's child, on the toolkit's connection with
// a queue of its own: a compositor starts a drag only from a client's surface
// under a held button, with that button's serial. A compositor hands a drag
// to the first, the last or every data device of a client: the source's
// device is let go once the drag has started, and the pointer leaves the
// window and comes back, so that the drag enters the devices the window reads
// with.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <qpa/qplatformnativeinterface.h>
#include <sys/stat.h>
#include <wayland-client.h>

#include <QApplication>
#include <QDrag>
#include <QElapsedTimer>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>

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
using wayland_test::FourRaces;
using wayland_test::Outcome;
using wayland_test::PointerWatch;
using wayland_test::SeatCompositor;

SeatCompositor* g_seat = nullptr;

BareSource* g_source = nullptr;

bool ServeUntil(const std::function<bool()>& cond, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (g_source) g_source->dispatch();
        if (cond()) return true;
        if (t.elapsed() >= ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

bool Move(QPoint p) {
    return g_seat->Xdotool({"mousemove", std::to_string(p.x()), std::to_string(p.y())});
}

// The read ends of the pipes the process holds, each as its descriptor and
// its pipe: a descriptor closed and its number taken again is another pipe.
using PipeEnds = std::set<std::pair<int, ino_t>>;
PipeEnds PipeReadEnds() {
    PipeEnds ends;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return ends;
    while (const dirent* e = readdir(dir)) {
        char* past = nullptr;
        const long fd = std::strtol(e->d_name, &past, 10);
        struct stat st;
        if (past == e->d_name || *past || fd == dirfd(dir) || fstat(int(fd), &st) != 0 ||
            !S_ISFIFO(st.st_mode))
            continue;
        const int flags = fcntl(int(fd), F_GETFL);
        if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) ends.insert({int(fd), st.st_ino});
    }
    closedir(dir);
    return ends;
}

// Whether any of ends is still open, the same pipe.
bool StillHeld(const PipeEnds& ends) {
    const PipeEnds now = PipeReadEnds();
    for (const auto& end : ends)
        if (now.count(end)) return true;
    return false;
}

enum class Source { Silent, BareList, Toolkit };

// Drags from a bare spot of the main window onto another and reports how
// the window went on and what the drop gave.
void Scenario(std::FILE* report, Source kind) {
    const std::string file = g_seat->dir() + "/races.odds";
    testsupport::WriteFile(file, FourRaces());
    const std::string list =
        QUrl::fromLocalFile(QString::fromStdString(file)).toEncoded().toStdString() + "\r\n";
    BareSource source;
    if (!source.ready()) {
        std::fprintf(report, "no source\n");
        return;
    }
    g_source = &source;
    CQuilloraDlg dlg;
    QTimer::singleShot(0, [&] {
        QWidget* w = testdrive::Widget(dlg);
        const auto stop = [&](const char* why) {
            // The button let go, for the next case on the seat.
            g_seat->Xdotool({"mouseup", "1"});
            std::fprintf(report, "%s\n", why);
            dlg.EndDialog(-3);
        };
        PointerWatch pointer(w);
        wayland_test::DragStart start;
        if (const char* failed = wayland_test::ReachWindow(
                w, pointer, {g_seat->width(), g_seat->height()}, Move, ServeUntil, start))
            return stop(failed);
        const QPoint origin = start.origin;
        const QPoint bare = start.bare;
        Move(origin + bare);
        g_seat->Xdotool({"mousedown", "1"});
        if (!ServeUntil([&] { return source.pressed() && pointer.pressed; }, 5000))
            return stop("press never seen");
        QWidget* horse = testdrive::Control(dlg, IDC_HORSE);
        const QPoint horseAt = origin + horse->mapTo(w, horse->rect().center());
        const odds::OddsTable shownBefore = dlg.m_nShownKind;
        const auto drop = [&] {
            // Out over the compositor's panel and back.
            Move({2, 2});
            ServeUntil([] { return false; }, 100);
            // Each move answered, as a hand's are, before the button goes up.
            for (int k = 1; k <= 4; ++k) {
                Move(origin + bare + QPoint(10 * k, 0));
                ServeUntil([] { return false; }, 100);
            }
            g_seat->Xdotool({"mouseup", "1"});
        };
        if (kind == Source::Toolkit) {
            auto* drag = new QDrag(w);
            auto* mime = new QMimeData;
            mime->setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
            drag->setMimeData(mime);
            QTimer::singleShot(100, drop);
            const Qt::DropAction action = drag->exec(Qt::CopyAction);
            std::fprintf(report, "drag %s\n", action == Qt::CopyAction ? "copied" : "not copied");
            ServeUntil([&] { return dlg.m_cbRace.GetCount() > 0; }, 3000);
        } else if (kind == Source::BareList) {
            source.startDrag(w->windowHandle(), BareSource::Writes::List, list);
            drop();
            // Where the compositor hands the drag to the toolkit's device too
            // (sway), the toolkit finishes its drop at once, and the source
            // hears "finished" before the window has read the list: the races
            // are waited for, not the source.
            if (!ServeUntil([&] { return dlg.m_cbRace.GetCount() > 0; }, 20000))
                return stop("the races never came");
            if (!ServeUntil([&] { return source.finished() || source.cancelled(); }, 20000))
                return stop("the source never heard of the drop");
            std::fprintf(report, "source %s\n", source.finished() ? "finished" : "cancelled");
        } else {
            const PipeEnds before = PipeReadEnds();
            source.startDrag(w->windowHandle(), BareSource::Writes::Never, list);
            drop();
            if (!ServeUntil([&] { return source.handedPipe(); }, 5000))
                return stop("the source was never asked");
            // The window's end of the pipe, made for the drop before the
            // source was asked for the list.
            PipeEnds windows;
            for (const auto& end : PipeReadEnds())
                if (!before.count(end)) windows.insert(end);
            if (windows.empty()) return stop("the window reads no pipe");
            // A click on the other kind of bet, while the window waits.
            g_seat->Xdotool({"mousemove", std::to_string(horseAt.x()), std::to_string(horseAt.y()),
                             "click", "1"});
            if (!ServeUntil([&] { return dlg.m_nShownKind != shownBefore; }, 5000))
                return stop("the click did nothing");
            std::fprintf(report, "click %s\n",
                         StillHeld(windows) ? "during the wait" : "after the wait");
            if (!ServeUntil([&] { return !StillHeld(windows); }, 30000))
                return stop("the window never let go of the pipe");
            std::fprintf(report, "window let go\n");
            // What the source then hears is the compositor's to relay, and
            // only weston relays both: mutter copies the list through a pipe
            // of its own, whose end it keeps until the source writes or
            // closes; KWin 5.27 does not cancel a drop whose offer goes
            // unfinished (nor need it); sway hands the drag to the toolkit's
            // device too, whose drop the toolkit finishes at once.
            if (g_seat->kind() == wayland_test::Kind::Weston) {
                if (!ServeUntil([&] { return source.finished() || source.cancelled(); }, 20000))
                    return stop("the source never heard of the drop");
                std::fprintf(report, "source %s\n", source.finished() ? "finished" : "cancelled");
                std::fprintf(report, "source's pipe %s\n",
                             source.readerHolds() ? "held" : "let go");
            }
        }
        std::fprintf(report, "races %d\n", dlg.m_cbRace.GetCount());
        dlg.EndDialog(IDOK);
    });
    dlg.DoModal();
    g_source = nullptr;
}

Outcome RunOnSeat(Source kind) {
    return wayland_test::RunOnCompositor(g_seat->dir(), g_seat->socket(),
                                         "quillora-wayland-drop-test", 60s,
                                         [&](std::FILE* report) { Scenario(report, kind); });
}

class DropOnSeat : public ::testing::Test {
protected:
    void SetUp() override { QUILLORA_REQUIRE_SEAT(g_seat); }
};

TEST_F(DropOnSeat, ASourceThatNeverWritesLeavesTheWindowAnsweringAndGivesNoNames) {
    const Outcome o = RunOnSeat(Source::Silent);
    ASSERT_TRUE(o.exited && o.status == 0) << "status " << o.status << "\n" << o.err;
    const std::string heard = g_seat->kind() == wayland_test::Kind::Weston
                                  ? "source cancelled\nsource's pipe let go\n"
                                  : "";
    EXPECT_EQ(o.report, "click during the wait\nwindow let go\n" + heard + "races 0\n") << o.err;
}

TEST_F(DropOnSeat, ABareSourceThatWritesItsListLoadsTheRaces) {
    const Outcome o = RunOnSeat(Source::BareList);
    ASSERT_TRUE(o.exited && o.status == 0) << "status " << o.status << "\n" << o.err;
    EXPECT_EQ(o.report, "source finished\nraces 4\n") << o.err;
}

TEST_F(DropOnSeat, TheToolkitsOwnDragLoadsTheRaces) {
    const Outcome o = RunOnSeat(Source::Toolkit);
    ASSERT_TRUE(o.exited && o.status == 0) << "status " << o.status << "\n" << o.err;
    EXPECT_EQ(o.report, "drag copied\nraces 4\n") << o.err;
}

}  // namespace

int main(int argc, char** argv) { return wayland_test::RunTestsOn(argc, argv, g_seat); }
