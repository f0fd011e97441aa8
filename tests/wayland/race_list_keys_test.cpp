// The race list on a Wayland compositor with a seat: weston's X11 backend in
// a private Xvfb, so that keys typed on weston's window with xdotool reach
// the program through the compositor as a user's keys do. The keys that
// choose or cancel in the open list belong to the list; on the closed list
// Enter and Esc end the window's run as they do everywhere else in it.
//
// Each case runs the main window modally in a child process of its own; the
// child types its keys itself, between the steps it checks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "res/quillora_res.h"
#include "tests/support/record_builder.h"
#include "tests/ui/dialog_driver.h"
#include "tests/wayland/child_run.h"
#include "tests/wayland/seat_compositor.h"
#include "tests/wayland/window_pointer.h"
#include "ui/QuilloraDlg.h"
#include "winplat/qt/start.h"

namespace {

using namespace std::chrono_literals;

using wayland_test::FourRaces;
using wayland_test::PointerWatch;
using wayland_test::SeatCompositor;

SeatCompositor* g_seat = nullptr;

using wayland_test::Outcome;

Outcome RunOnSeat(const std::function<void(std::FILE*)>& body) {
    return wayland_test::RunOnCompositor(g_seat->dir(), g_seat->socket(),
                                         "quillora-wayland-seat-test", 40s, body);
}

bool ServeUntil(const std::function<bool()>& cond, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return cond();
}

void Serve(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The main window, telling when its close button or Esc ends its run.
class WatchedDlg : public CQuilloraDlg {
public:
    bool ended = false;

protected:
    void OnOK() override {
        ended = true;
        CQuilloraDlg::OnOK();
    }
    void OnCancel() override {
        ended = true;
        CQuilloraDlg::OnCancel();
    }
};

// Runs the main window with four races dropped, clicks the race list open
// on the seat, types keys in it and reports how the run went on.
void Scenario(std::FILE* report, const std::vector<std::string>& inList) {
    const std::string file = g_seat->dir() + "/races.odds";
    testsupport::WriteFile(file, FourRaces());
    WatchedDlg dlg;
    QTimer::singleShot(0, [&] {
        QWidget* w = testdrive::Widget(dlg);
        if (!ServeUntil([&] { return wayland_test::ShownAndFocused(w); })) {
            std::fprintf(report, "never focused\n");
            dlg.EndDialog(-3);
            return;
        }
        testdrive::DropFiles(w, {QString::fromStdString(file)});
        std::fprintf(report, "races %d\n", dlg.m_cbRace.GetCount());
        auto* combo = static_cast<QComboBox*>(testdrive::Control(dlg, IDC_RACE_LIST));
        PointerWatch pointer(w);
        // From off the output into the window, which then hears the moves.
        const auto move = [](QPoint p) {
            g_seat->Xdotool({"mousemove", std::to_string(p.x()), std::to_string(p.y())});
        };
        const std::optional<QPoint> found = wayland_test::FindOriginFromOff(
            pointer, {g_seat->width(), g_seat->height()}, move,
            [](const std::function<bool()>& cond, int ms) { return ServeUntil(cond, ms); });
        if (!found) {
            std::fprintf(report, "pointer never over the window\n");
            dlg.EndDialog(-3);
            return;
        }
        const QPoint origin = *found;
        const QPoint box = origin + combo->mapTo(w, combo->rect().center());
        g_seat->Xdotool(
            {"mousemove", std::to_string(box.x()), std::to_string(box.y()), "click", "1"});
        if (!ServeUntil([&] { return combo->view()->isVisible(); }, 5000)) {
            std::fprintf(report, "list never opened\n");
            dlg.EndDialog(-3);
            return;
        }
        Serve(300);
        std::vector<std::string> keys{"key", "--delay", "120"};
        keys.insert(keys.end(), inList.begin(), inList.end());
        g_seat->Xdotool(keys);
        Serve(800);
        if (dlg.ended) return;
        const int chosen = dlg.m_cbRace.GetCurSel();
        std::fprintf(report, "running, list %s, chosen %d, shown %s\n",
                     combo->view()->isVisible() ? "open" : "closed", chosen,
                     chosen >= 0 && dlg.m_nCurRace == int(dlg.m_cbRace.GetItemData(chosen))
                         ? "its race"
                         : "another race");
        // The list is closed now: the key is the dialog's.
        g_seat->Xdotool({"key", inList.back()});
        if (!ServeUntil([&] { return dlg.ended; }, 3000)) {
            std::fprintf(report, "the closed list's %s did nothing\n", inList.back().c_str());
            dlg.EndDialog(-2);
        }
    });
    const INT_PTR result = dlg.DoModal();
    std::fprintf(report, "ended %d\n", int(result));
}

class OnSeat : public ::testing::Test {
protected:
    void SetUp() override { QUILLORA_REQUIRE_SEAT(g_seat); }
};

struct ListKeys {
    const char* name;
    std::vector<std::string> keys;  // typed in the open list
    int chosen;
    int ended;  // end code of the run by the same key on the closed list
};

void PrintTo(const ListKeys& c, std::ostream* os) { *os << c.name; }

class KeysInTheOpenRaceList : public OnSeat, public ::testing::WithParamInterface<ListKeys> {};

TEST_P(KeysInTheOpenRaceList, ChooseOrCancelThereAndTheProgramKeepsItsRaces) {
    const ListKeys& c = GetParam();
    const Outcome o = RunOnSeat([&](std::FILE* report) { Scenario(report, c.keys); });
    ASSERT_TRUE(o.exited && o.status == 0) << "status " << o.status << "\n" << o.err;
    const std::string running =
        "races 4\nrunning, list closed, chosen " + std::to_string(c.chosen) + ", shown its race\n";
    EXPECT_NE(o.report.find(running), std::string::npos) << o.report << o.err;
    EXPECT_NE(o.report.find("ended " + std::to_string(c.ended) + "\n"), std::string::npos)
        << o.report;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeysInTheOpenRaceList,
    ::testing::Values(ListKeys{"DownReturn", {"Down", "Return"}, 1, IDOK},
                      ListKeys{"Return", {"Return"}, 0, IDOK},
                      ListKeys{"DownDownEnter", {"Down", "Down", "KP_Enter"}, 2, IDOK},
                      ListKeys{"Escape", {"Escape"}, 0, IDCANCEL},
                      ListKeys{"DownEscape", {"Down", "Escape"}, 0, IDCANCEL}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) { return wayland_test::RunTestsOn(argc, argv, g_seat); }
