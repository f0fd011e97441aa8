// The real program on a real X desktop, files dragged onto it by sources of
// every kind: names in any bytes, sources that move, never answer or answer
// in pieces, and a program of the toolkit's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "quillora_desktop.h"
#include "race_fixtures.h"
#include "support/record_builder.h"

namespace e2e {
namespace {

// Names as file systems hold them, in whatever bytes their makers chose.
struct OddName {
    const char* what;
    std::string bytes;
};

const OddName kOddNames[] = {
    {"ShiftJis", "\x93\x8c\x8b\x9e.dat"},
    {"Latin1", "caf\xe9.dat"},
    {"Utf8", "\xe6\x9d\xb1\xe4\xba\xac.dat"},
    {"Blanks", " two  words .dat"},
    {"Quotes", "say \"odds\" 'now'.dat"},
    {"Percent", "100%.dat"},
    {"PercentAndHex", "%41%42.dat"},
    {"Hash", "#1.dat"},
    {"Question", "why?.dat"},
    {"Backslash", "back\\slash.dat"},
    {"Tab", "tab\there.dat"},
    {"CarriageReturn", "cr\rhere.dat"},
    {"Newline", "new\nline.dat"},
};

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(QuilloraDesktop, NamesInAnyByteFormLoadAndTheFilesStayAsTheyWere) {
    struct Dropped {
        std::string path, bytes;
        timespec mtime;
    };
    std::vector<Dropped> dropped;
    int race = 2;
    for (const OddName& n : kOddNames) {
        SCOPED_TRACE(n.what);
        // Each drop shows the other race, so a drop that loads nothing shows.
        race = 3 - race;
        const std::string path = work_ + "/" + n.bytes;
        ASSERT_TRUE(testsupport::WriteFile(path, RaceRecordBytes(race)));
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        dropped.push_back({path, RaceRecordBytes(race), st.st_mtim});
        ASSERT_NO_FATAL_FAILURE(DropFiles({path}));
        ExpectGrid(race, Triangle::kBracket);
    }
    for (const Dropped& d : dropped) {
        struct stat st {};
        ASSERT_EQ(stat(d.path.c_str(), &st), 0) << d.path;
        EXPECT_EQ(ReadBytes(d.path), d.bytes) << d.path;
        EXPECT_EQ(st.st_mtim.tv_sec, d.mtime.tv_sec) << d.path;
        EXPECT_EQ(st.st_mtim.tv_nsec, d.mtime.tv_nsec) << d.path;
    }
}

TEST_F(QuilloraDesktop, MovesOfADragDoNotAskTheSourceForTheNames) {
    const RunResult r = Drag(WriteRaceFiles(), 20);
    ASSERT_EQ(r.exitCode, 0) << "drag source: " << r.err;
    int requests = -1;
    ASSERT_EQ(std::sscanf(r.out.c_str(), "uri-list requests: %d", &requests), 1) << r.out;
    RecordProperty("uri_list_requests", requests);
    // Once, at the drop, for the names: the drag was taken by its types.
    EXPECT_EQ(requests, 1) << "20 moves";
    ExpectGrid(1, Triangle::kBracket);
}

// What the drag source printed: the number after a label that starts a line,
// or -1.
long long Reported(const std::string& out, const std::string& label) {
    const std::string key = label + " ";
    for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1))
        if (at == 0 || out[at - 1] == '\n') return std::atoll(out.c_str() + at + key.size());
    return -1;
}

// A drag source that never sends the names: the window takes the drag by the
// types it offers, asking for nothing while the drag enters and moves, and
// asks once at the drop, where the toolkit's wait for an answer runs out; it
// takes no names from it and takes the next drop as ever.
TEST_F(QuilloraDesktop, ADragSourceThatNeverAnswersIsAskedOnlyAtTheDrop) {
    const int x = view_.client.x + view_.client.w / 2;
    const int y = view_.client.y + view_.client.h / 2;
    ASSERT_TRUE(desktop_->Xdotool({"mousemove", std::to_string(x), std::to_string(y)}));
    std::vector<std::string> argv{QUILLORA_E2E_DRAG, "--no-answer",    "--times", "--moves", "5",
                                  std::to_string(x), std::to_string(y)};
    for (const std::string& f : WriteRaceFiles()) argv.push_back(f);
    const RunResult r = desktop_->Run(argv, milliseconds(30000));
    const long long drop = Reported(r.out, "drop"), finished = Reported(r.out, "finished");
    ASSERT_GT(drop, 0) << "the drag was not taken: " << r.err;
    ASSERT_GT(finished, drop) << "no XdndFinished: " << r.err;
    // With no names the drop is not taken.
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_EQ(Reported(r.out, "uri-list requests:"), 1) << r.out;
    RecordProperty("enter_and_moves_ms", std::to_string(Reported(r.out, "moves") / 1000000));
    RecordProperty("drop_wait_ms", std::to_string((finished - drop) / 1000000));
    ExpectBlankGrid();
    ASSERT_NO_FATAL_FAILURE(DropBothRaces());
}

// A drag from a program of the toolkit's own, with the mouse as a user drags:
// such a source answers for its drop after it, and its names show.
TEST_F(QuilloraDesktop, ADragFromAProgramOfTheToolkitDropsItsFiles) {
    std::vector<std::string> argv{QUILLORA_E2E_QT_DRAG};
    for (const std::string& f : WriteRaceFiles()) argv.push_back(f);
    Child source = desktop_->Start(argv, "qt-drag.log");
    const std::string id =
        desktop_->WaitForWindow(source.pid(), "quillora-e2e-qt-drag", kWindowTimeout);
    ASSERT_FALSE(id.empty()) << "the source's window never showed";
    // In the screen's corner furthest from the grid.
    const int gx = view_.client.x + view_.client.w / 2, gy = view_.client.y + view_.client.h / 2;
    const int sx = gx < 512 ? 1024 - 140 : 10, sy = gy < 384 ? 768 - 160 : 10;
    ASSERT_TRUE(
        desktop_->Xdotool({"windowmove", "--sync", id, std::to_string(sx), std::to_string(sy)}));
    const auto at = desktop_->Geometry(id);
    ASSERT_TRUE(at.has_value());
    const int px = at->x + at->w / 2, py = at->y + at->h / 2;
    // Each step waits for the source to tell it has come about: on a busy
    // machine a press, a move or the target's answer may take its time, and
    // a button let go before the target said it takes the drop cancels it.
    const std::string log = work_ + "/qt-drag.log";
    const auto said = [&](const std::string& what) {
        return WaitUntil(kWindowTimeout,
                         [&] { return ReadBytes(log).find(what + "\n") != std::string::npos; });
    };
    ASSERT_TRUE(
        desktop_->Xdotool({"mousemove", std::to_string(px), std::to_string(py), "mousedown", "1"}));
    ASSERT_TRUE(said("dragging")) << "the press never started a drag: " << ReadBytes(log);
    std::vector<std::string> moves;
    for (int k = 1; k <= 10; ++k)
        moves.insert(moves.end(), {"mousemove", std::to_string(px + (gx - px) * k / 10),
                                   std::to_string(py + (gy - py) * k / 10)});
    ASSERT_TRUE(desktop_->Xdotool(moves));
    const bool taken = said("action 1");  // a copy
    ASSERT_TRUE(desktop_->Xdotool({"mouseup", "1"}));
    ASSERT_TRUE(taken) << "the window never took the drag: " << ReadBytes(log);
    ExpectGrid(1, Triangle::kBracket);
    EXPECT_TRUE(said("result 1")) << "the source saw no copy: " << ReadBytes(log);
}

// A drag source that never sends the names, dropping on the grid beside the
// test: the tests watch what the window does while it waits for them.
class SilentSource : public QuilloraDesktop {
protected:
    // Drops and comes back once the window asked for the names; the source
    // watches the kind buttons meanwhile.
    void StartSilentDrop() {
        const int x = view_.client.x + view_.client.w / 2;
        const int y = view_.client.y + view_.client.h / 2;
        ASSERT_TRUE(desktop_->Xdotool({"mousemove", std::to_string(x), std::to_string(y)}));
        const Rect b{view_.DialogX(320), view_.DialogY(20), view_.DialogX(387) - view_.DialogX(320),
                     view_.DialogY(35) - view_.DialogY(20)};
        const std::string watch = std::to_string(b.x) + "," + std::to_string(b.y) + "," +
                                  std::to_string(b.w) + "," + std::to_string(b.h);
        std::vector<std::string> argv{QUILLORA_E2E_DRAG, "--no-answer", "--times",
                                      "--watch",         watch,         std::to_string(x),
                                      std::to_string(y)};
        for (const std::string& f : WriteRaceFiles()) argv.push_back(f);
        dragLog_ = work_ + "/silent-drag.log";
        silent_ = desktop_->Start(argv, "silent-drag.log");
        ASSERT_TRUE(WaitUntil(kShowTimeout, [&] { return Reported(Said(), "asked") > 0; }))
            << "the window never asked for the names: " << Said();
    }
    std::string Said() const { return ReadBytes(dragLog_); }
    // The source's exit status once the window told it the drop ended.
    int SilentEnd() {
        const auto status = silent_.WaitExit(milliseconds(15000));
        return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    }

    std::string dragLog_;
    Child silent_;
};

long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// The window goes on answering while the source is asked: a click on a kind
// button shows before the window gives up on the source and tells it so. The
// source itself reads the buttons back, so the order is the X server's.
TEST_F(SilentSource, TheWindowAnswersAClickWhileTheSourceIsAsked) {
    ASSERT_NO_FATAL_FAILURE(StartSilentDrop());
    const long long clicked = NowNs();
    ASSERT_NO_FATAL_FAILURE(Click(kHorseX, kKindY));
    EXPECT_EQ(SilentEnd(), 3) << "the drop was taken or never ended: " << Said();
    const std::string said = Said();
    EXPECT_NE(said.find("changed before finished: yes"), std::string::npos)
        << "the click showed only once the window had given up on the source:\n"
        << said;
    const long long drop = Reported(said, "drop"), finished = Reported(said, "finished");
    ASSERT_GT(finished, drop) << said;
    EXPECT_EQ(Reported(said, "uri-list requests:"), 1) << said;
    RecordProperty("drop_wait_ms", std::to_string((finished - drop) / 1000000));
    if (const long long changed = Reported(said, "changed"); changed > 0)
        RecordProperty("click_shown_ms", std::to_string((changed - clicked) / 1000000));
    ExpectBlankGrid();
    // The kind the click chose holds for the next drop.
    ASSERT_NO_FATAL_FAILURE(DropFiles(WriteRaceFiles()));
    ExpectGrid(1, Triangle::kQuinella);
}

// A second drop while the first source is still asked is taken with its own
// names; the first source is told its drop was not taken.
TEST_F(SilentSource, ADropWhileTheSourceIsAskedTakesItsOwnNames) {
    ASSERT_NO_FATAL_FAILURE(StartSilentDrop());
    ASSERT_NO_FATAL_FAILURE(DropBothRaces());
    EXPECT_EQ(SilentEnd(), 3) << Said();
    EXPECT_EQ(Reported(Said(), "uri-list requests:"), 1) << Said();
    // The first drop's end leaves the second's races as they are.
    ExpectGrid(1, Triangle::kBracket);
}

// The window closed while the source is asked: the program ends as ever and
// the source is told its drop was not taken.
TEST_F(SilentSource, TheWindowClosedWhileTheSourceIsAskedEndsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(StartSilentDrop());
    // Enter presses the focused close button.
    ASSERT_NO_FATAL_FAILURE(Keys({"Return"}));
    ExpectExit();
    EXPECT_EQ(SilentEnd(), 3) << Said();
}

// Ten thousand names, sent in pieces as sources send large lists: all but the
// last two name no file, and those two show.
TEST_F(QuilloraDesktop, TenThousandNamesSentInPiecesAreAllRead) {
    const std::string list = work_ + "/names.txt";
    {
        std::ofstream out(list);
        for (int k = 0; k < 9998; ++k) out << work_ << "/missing-" << k << ".dat\n";
    }
    const int x = view_.client.x + view_.client.w / 2;
    const int y = view_.client.y + view_.client.h / 2;
    ASSERT_TRUE(desktop_->Xdotool({"mousemove", std::to_string(x), std::to_string(y)}));
    std::vector<std::string> argv{QUILLORA_E2E_DRAG, "--incr", "65536",
                                  "--names-from",    list,     std::to_string(x),
                                  std::to_string(y)};
    for (const std::string& f : WriteRaceFiles()) argv.push_back(f);
    const RunResult r = desktop_->Run(argv, milliseconds(30000));
    ASSERT_EQ(r.exitCode, 0) << "drag source: " << r.err;
    EXPECT_EQ(Reported(r.out, "uri-list requests:"), 1) << r.out;
    ExpectGrid(1, Triangle::kBracket);
}

}  // namespace
}  // namespace e2e
