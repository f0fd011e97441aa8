/*
 * Measures the real window beside the bare dialog on an X display of its own, with drags made by a
 * separate program. Both windows are started once and stay up while Interleave runs the two sides
 * of each row. A drop is timed from the drag source's stamp to the paint that the window's program
 * reports; pointer moves are timed by the drag source alone. A step that goes wrong throws and
 * ends the rows.
 */
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "bench/measure.h"
#include "bench/probed.h"
#include "bench/rows.h"
#include "bench/scratch_files.h"
#include "desktop.h"
#include "main_window.h"

namespace userbench {

namespace fs = std::filesystem;

namespace {

// The value after "KEY " on a line of the drag source's output.
std::string ProgramOut(const e2e::RunResult& r, const std::string& key) {
    // Gives the first line that matches. The space after the key keeps "drop" from matching a
    // longer word such as "drops". Without a match the result is empty, and the callers' stoll
    // then throws.
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
    return {};
}

struct OnScreen {
    std::unique_ptr<Probed> prog;
    std::string window;
    int x = 0, y = 0;  // the middle of the grid
};

// Starts a program and waits for its first paint before looking for its window, so the start-up is
// over when the drags begin.
OnScreen StartOnDesktop(e2e::Desktop& desk, const std::vector<std::string>& argv,
                        const std::vector<std::string>& env, const std::string& title) {
    OnScreen s;
    s.prog = std::make_unique<Probed>(argv, env, false);
    const auto line = s.prog->Line();
    if (line.empty() || line[0] != "paint") throw std::runtime_error(title + " never painted");
    s.window = desk.WaitForWindow(s.prog->pid(), title, e2e::milliseconds(10000));
    const auto g = desk.Geometry(s.window);
    if (s.window.empty() || !g) throw std::runtime_error("no window " + title);
    // The grid takes the window's middle.
    s.x = g->x + g->w / 2;
    // A window at y = 50 and 518 high gives 50 + 259 = 309, the height at which the drag source is
    // aimed.
    s.y = g->y + g->h / 2;
    return s;
}

}  // namespace

void DesktopRows(ScratchFiles& files, int reps, int shownRecord, const std::string& face) {
    const std::string work = files.dir + "/x";
    fs::create_directories(work);
    e2e::Desktop desk(work);
    std::vector<std::string> env = ProbedEnvironment(work);
    // The programs must open on this desktop's display, and the xcb platform makes Qt speak X11 to
    // it.
    env.push_back("DISPLAY=" + desk.display());
    env.push_back("QT_QPA_PLATFORM=xcb");

    // Runs before the two lasting windows are started, so neither is there to disturb the start-up
    // times.
    StartupRows("Xvfb", env, reps, face);

    OnScreen real = StartOnDesktop(desk, {QUILLORA_BIN}, env, e2e::kMainTitle);
    // The bare dialog does not choose a record itself, so it is told the one the real window would
    // show; kind 0 matches the bracket quinella of the row.
    OnScreen bare = StartOnDesktop(
        desk,
        {QUILLORA_BARE, "--face", face, "--kind", "0", "--record", std::to_string(shownRecord)},
        env, "Bare dialog");

    // Runs one drag of the named files to the window's grid. Both windows share the screen, so the
    // target is activated first. The drag source takes its options, then the point, then the
    // names.
    auto drag = [&](OnScreen& s, std::vector<std::string> opts,
                    const std::vector<std::string>& names) {
        desk.Activate(s.window, e2e::milliseconds(5000));
        std::vector<std::string> argv{QUILLORA_DRAG};
        argv.insert(argv.end(), opts.begin(), opts.end());
        argv.push_back(std::to_string(s.x));
        argv.push_back(std::to_string(s.y));
        argv.insert(argv.end(), names.begin(), names.end());
        const e2e::RunResult r = desk.Run(argv, e2e::milliseconds(30000));
        if (r.exitCode != 0) throw std::runtime_error("drag source: " + r.err);
        return r;
    };
    // Both stamps are in nanoseconds and have to come from the same clock for the difference to
    // mean anything: sent at 5,000,000,000 and painted at 5,012,500,000 is 12.5 ms.
    auto dropOnce = [&](OnScreen& s) {
        const e2e::RunResult r = drag(s, {"--times"}, files.twoDays);
        const auto line = s.prog->Line();
        if (line.size() < 3 || line[0] != "drop") throw std::runtime_error("no paint after drop");
        const long long sent = std::stoll(ProgramOut(r, "drop"));
        return double(std::stoll(line[2]) - sent) / 1e6;
    };
    Row drop{"real XDND drop of 36 races (2 files) → grid on screen, bracket quinella, Xvfb",
             "bare dialog, same drop and grid",
             "ms",
             {},
             {},
             "≤ 1.30"};
    Interleave(
        2, reps * 2, [&] { return dropOnce(real); }, [&] { return dropOnce(bare); }, drop);
    Report(drop);

    // Nothing is dropped, so no paint line is awaited; the time is the drag source's own figure,
    // turned from nanoseconds into milliseconds.
    auto movesOnce = [&](OnScreen& s, const std::vector<std::string>& names) {
        const e2e::RunResult r = drag(s, {"--times", "--moves", "20", "--no-drop"}, names);
        return double(std::stoll(ProgramOut(r, "moves"))) / 1e6;
    };
    Row two{"drag of 2 files over the window, 20 pointer moves, Xvfb",
            "bare dialog",
            "ms",
            {},
            {},
            "≤ 1.5"};
    Interleave(
        2, reps, [&] { return movesOnce(real, files.twoDays); },
        [&] { return movesOnce(bare, files.twoDays); }, two);
    Report(two);
    const auto& many = files.ManyNames();
    Row lots{"drag of 10,000 names, 20 pointer moves, Xvfb",
             "bare dialog",
             "ms",
             {},
             {},
             "≤ 2, flat in the names"};
    Interleave(
        1, reps, [&] { return movesOnce(real, many); }, [&] { return movesOnce(bare, many); },
        lots);
    Report(lots);
    // A move's own cost: 20 moves and the enter, less the enter alone.
    auto perMoveOf = [&](OnScreen& s, const std::vector<std::string>& names) {
        // With 26 ms for the full drag and 6 ms for the enter alone, a move costs (26 - 6) / 20 =
        // 1 ms.
        const e2e::RunResult none = drag(s, {"--times", "--moves", "0", "--no-drop"}, names);
        return (movesOnce(s, names) - double(std::stoll(ProgramOut(none, "moves"))) / 1e6) / 20;
    };
    Row perMove{"  one pointer move with 10,000 names ((20 moves − none) / 20)",
                "with 2 files",
                "ms",
                {},
                {},
                "≈ 1"};
    // Both sides are the real window here, so a ratio near 1 shows that the cost of a move does
    // not depend on the number of names.
    Interleave(
        1, reps, [&] { return perMoveOf(real, many); },
        [&] { return perMoveOf(real, files.twoDays); }, perMove);
    Report(perMove);
}

}  // namespace userbench
