// The program's own reading of a drop on X against sources that send too
// much, too slowly, in pieces, or not at all: the window holds no more than a
// real drop needs, goes on answering, reads long lists whole however they
// come, and a new drop gives up the one still waiting.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "quillora_desktop.h"
#include "race_fixtures.h"

namespace e2e {
namespace {

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A field of /proc/PID/status in kB ("VmRSS", "VmHWM"), or -1.
long StatusKb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    const std::string key = std::string(field) + ":";
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

// What the drag source printed: the number after a label that starts a line,
// or -1.
long long Reported(const std::string& out, const std::string& label) {
    const std::string key = label + " ";
    for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1))
        if (at == 0 || out[at - 1] == '\n') return std::atoll(out.c_str() + at + key.size());
    return -1;
}

class DropBounds : public QuilloraDesktop {
protected:
    int GridX() const { return view_.client.x + view_.client.w / 2; }
    int GridY() const { return view_.client.y + view_.client.h / 2; }

    // The drag source with the given options onto the middle of the grid,
    // the race files after them.
    std::vector<std::string> DragArgs(std::vector<std::string> options) {
        EXPECT_TRUE(
            desktop_->Xdotool({"mousemove", std::to_string(GridX()), std::to_string(GridY())}));
        std::vector<std::string> argv{QUILLORA_E2E_DRAG};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {std::to_string(GridX()), std::to_string(GridY())});
        for (const std::string& f : WriteRaceFiles()) argv.push_back(f);
        return argv;
    }

    // Names of no file, one a line, of about bytes in all once made URIs.
    std::string MissingNames(std::size_t bytes) {
        const std::string path = work_ + "/missing-names.txt";
        std::ofstream out(path);
        const std::string stem = work_ + "/" + std::string(180, 'n');
        for (std::size_t k = 0, size = 0; size < bytes; ++k) {
            const std::string name = stem + "-" + std::to_string(k) + ".dat";
            out << name << "\n";
            size += name.size() + 9;
        }
        return path;
    }

    // The source's exit status, once it ended within the time.
    static int ExitOf(Child& c, milliseconds timeout) {
        const auto status = c.WaitExit(timeout);
        return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    }
};

// A source that sends pieces without end: the window takes no more than a
// list may hold, refuses the drop and tells the source so, its memory stays
// near what it was, and the next drop shows as ever.
TEST_F(DropBounds, ASourceSendingPiecesWithoutEndIsRefusedAndTheWindowStaysSmall) {
    const long before = StatusKb(app_.pid(), "VmRSS");
    ASSERT_GT(before, 0);
    Child source =
        desktop_->Start(DragArgs({"--incr", "262144", "--endless", "--times"}), "endless.log");
    // Far above the bound a list may hold, far below what an unbounded reader
    // reaches before the source gives up.
    const long ceilingKb = before + 96 * 1024;
    long highest = before;
    const bool ended = WaitUntil(milliseconds(60000), [&] {
        highest = std::max(highest, StatusKb(app_.pid(), "VmRSS"));
        return !source.Running() || highest > ceilingKb;
    });
    if (source.Running()) source.Stop();
    ASSERT_TRUE(ended) << "the source was still sending after a minute";
    EXPECT_LE(highest, ceilingKb) << "the window grew from " << before << " kB";
    EXPECT_LE(StatusKb(app_.pid(), "VmHWM"), ceilingKb) << "from " << before << " kB";
    const std::string said = ReadBytes(work_ + "/endless.log");
    EXPECT_GT(Reported(said, "finished"), 0) << "the source was never told: " << said;
    EXPECT_NE(said.find("finished without accepting"), std::string::npos) << said;
    ExpectBlankGrid();
    ASSERT_NO_FATAL_FAILURE(DropBothRaces());
}

// Lists over a megabyte, the race files last, however the source sends them.
struct LongList {
    const char* name;
    std::vector<std::string> options;
};

void PrintTo(const LongList& l, std::ostream* os) { *os << l.name; }

class LongLists : public DropBounds, public ::testing::WithParamInterface<LongList> {};

TEST_P(LongLists, AreReadWhole) {
    std::vector<std::string> options = GetParam().options;
    options.insert(options.end(), {"--names-first", "--names-from", MissingNames(1536 * 1024)});
    const RunResult r = desktop_->Run(DragArgs(options), milliseconds(60000));
    ASSERT_EQ(r.exitCode, 0) << "drag source: " << r.err;
    ExpectGrid(1, Triangle::kBracket);
}

INSTANTIATE_TEST_SUITE_P(BySource, LongLists,
                         ::testing::Values(
                             // One property, read in parts of a megabyte.
                             LongList{"InOneProperty", {}},
                             // Pieces of 48 kB each after a fifth of a second: seven seconds in
                             // all, longer than the source may be silent, each piece well within.
                             LongList{"InSlowPieces", {"--incr", "49152", "--piece-delay", "220"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A source naming its types in the enter message itself, the list third:
// the program's reader takes it, so the window answers a click while the
// source waits for it before it sends the names.
TEST_F(DropBounds, AListNamedThirdInTheEnterMessageIsReadWithoutWaiting) {
    const Rect b{view_.DialogX(320), view_.DialogY(20), view_.DialogX(387) - view_.DialogX(320),
                 view_.DialogY(35) - view_.DialogY(20)};
    const std::string watch = std::to_string(b.x) + "," + std::to_string(b.y) + "," +
                              std::to_string(b.w) + "," + std::to_string(b.h);
    Child source = desktop_->Start(
        DragArgs({"--inline-third", "--answer-after-change", "--times", "--watch", watch}),
        "third.log");
    const std::string log = work_ + "/third.log";
    ASSERT_TRUE(WaitUntil(kShowTimeout, [&] { return Reported(ReadBytes(log), "asked") > 0; }))
        << "the window never asked for the names: " << ReadBytes(log);
    ASSERT_NO_FATAL_FAILURE(Click(kHorseX, kKindY));
    EXPECT_EQ(ExitOf(source, milliseconds(20000)), 0) << ReadBytes(log);
    ExpectGrid(1, Triangle::kQuinella);
}

// A drop while a silent source's drop still waits: the silent one is given
// up and told so when the new drop comes, not when its own wait of five
// seconds runs out, and the new drop's races show.
TEST_F(DropBounds, ANewDropGivesUpTheOneStillWaiting) {
    Child silent = desktop_->Start(DragArgs({"--no-answer", "--times"}), "silent.log");
    const std::string silentLog = work_ + "/silent.log";
    ASSERT_TRUE(
        WaitUntil(kShowTimeout, [&] { return Reported(ReadBytes(silentLog), "asked") > 0; }))
        << "the window never asked the silent source: " << ReadBytes(silentLog);
    const RunResult second = desktop_->Run(DragArgs({"--times"}), milliseconds(30000));
    ASSERT_EQ(second.exitCode, 0) << "second source: " << second.err;
    ExpectGrid(1, Triangle::kBracket);
    EXPECT_EQ(ExitOf(silent, milliseconds(15000)), 3) << ReadBytes(silentLog);
    const long long silentTold = Reported(ReadBytes(silentLog), "finished");
    const long long secondDrop = Reported(second.out, "drop");
    ASSERT_GT(silentTold, 0) << ReadBytes(silentLog);
    ASSERT_GT(secondDrop, 0) << second.out;
    // Milliseconds apart when given up; half the silent source's own wait
    // is room enough for a busy machine.
    EXPECT_LT(silentTold - secondDrop, 2500LL * 1000 * 1000)
        << "the silent source was told " << (silentTold - secondDrop) / 1000000
        << " ms after the new drop";
}

}  // namespace
}  // namespace e2e
