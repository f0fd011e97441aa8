/*
 * Runs the program on a desktop of each test's own and turns input and screenshots into test
 * results. SetUp fills the shared state in order: work folder, desktop, program, main window, then
 * view_, the grid's place, from which drags and clicks get their screen points. The Expect
 * functions for the grid take screenshots into last_ until one matches or time runs out, and a
 * mismatch saves that same picture. TearDown undoes it all in reverse.
 */
#include "quillora_desktop.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>

#include "race_fixtures.h"
#include "support/record_builder.h"

namespace e2e {

namespace fs = std::filesystem;

std::string TestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    // Parameterised tests have slashes in both parts: "ByUser/Closing" and "EndsTheProgram/Esc"
    // become "ByUser-Closing-EndsTheProgram-Esc", one file name instead of a path.
    for (char& ch : name)
        if (ch == '/') ch = '-';
    return name;
}

// Pixels outside either image are skipped, so an empty image differs from nothing; a caller that
// minds must check for that first.
bool Differs(const Image& a, const Image& b, Rect r) {
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            if (a.Contains(x, y) && b.Contains(x, y) && !(a.at(x, y) == b.at(x, y))) return true;
    return false;
}

std::string MakeWorkDir() {
    fs::create_directories(QUILLORA_E2E_WORK);
    // mkdtemp writes the unique ending over the X's in place, so the string must be writable. An
    // empty result means failure.
    std::string tmpl = std::string(QUILLORA_E2E_WORK) + "/" + TestName() + "-XXXXXX";
    return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

void QuilloraDesktop::SetUp() {
    work_ = MakeWorkDir();
    ASSERT_FALSE(work_.empty());
    desktop_ = std::make_unique<Desktop>(work_);
    // Has to come before the start, since a fixture may still change args_ here.
    ASSERT_NO_FATAL_FAILURE(BeforeProgram());
    app_ = desktop_->Start(args_, "quillora.log");

    mainWindow_ = desktop_->WaitForWindow(app_.pid(), kMainTitle, kWindowTimeout);
    if (mainWindow_.empty()) {
        std::string shown;
        for (const std::string& id : desktop_->VisibleWindowsOf(app_.pid()))
            shown += " " + id + " \"" + desktop_->WindowName(id) + "\"";
        FAIL() << "no window titled " << kMainTitle << "; the program "
               << (app_.Running() ? "runs" : "has ended") << ", its visible windows:" << shown;
    }
    ASSERT_TRUE(desktop_->Activate(mainWindow_, kWindowTimeout)) << "window never active";

    std::string why;
    // Only works while the grid is still all white, hence before any drop. The font stays
    // unmeasured (charW 0) until ExpectGrid first sees a race.
    const bool found = WaitUntil(kWindowTimeout, [&] {
        last_ = desktop_->Screenshot();
        auto view = LocateEmptyGrid(last_, &why);
        if (view) view_ = *view;
        return view.has_value();
    });
    if (!found) SaveScreen("no-grid");
    ASSERT_TRUE(found) << why;
}

// Also runs when SetUp failed, so an empty work_ means there is no desktop to take down. The log
// is read once the program has stopped, and the folder goes last, kept when the test failed.
void QuilloraDesktop::TearDown() {
    app_.Stop();
    if (work_.empty()) return;
    const std::string report = SanitizerReport(work_ + "/quillora.log");
    EXPECT_TRUE(report.empty()) << report;
    AfterProgram();
    desktop_.reset();
    if (!HasFailure()) fs::remove_all(work_);
}

std::vector<std::string> QuilloraDesktop::WriteRaceFiles() {
    std::vector<std::string> files;
    for (int race : {2, 1}) {
        files.push_back(work_ + "/race" + std::to_string(race) + ".dat");
        EXPECT_TRUE(testsupport::WriteFile(files.back(), RaceRecordBytes(race)));
    }
    return files;
}

RunResult QuilloraDesktop::Drag(const std::vector<std::string>& files, int moves) {
    const int x = view_.client.x + view_.client.w / 2;
    const int y = view_.client.y + view_.client.h / 2;
    EXPECT_TRUE(desktop_->Xdotool({"mousemove", std::to_string(x), std::to_string(y)}));
    std::vector<std::string> argv{QUILLORA_E2E_DRAG};
    // Options come first, then the drop point, then the files; with 0 moves the option is left
    // out.
    if (moves) argv.insert(argv.end(), {"--moves", std::to_string(moves)});
    argv.insert(argv.end(), {std::to_string(x), std::to_string(y)});
    argv.insert(argv.end(), files.begin(), files.end());
    return desktop_->Run(argv, milliseconds(15000));
}

void QuilloraDesktop::DropFiles(const std::vector<std::string>& files) {
    const RunResult r = Drag(files);
    ASSERT_EQ(r.exitCode, 0) << "drag source: " << r.err;
}

// Expects the bracket triangle, so it does not suit a test that has chosen the other kind before.
void QuilloraDesktop::DropBothRaces() {
    ASSERT_NO_FATAL_FAILURE(DropFiles(WriteRaceFiles()));
    ASSERT_NO_FATAL_FAILURE(ExpectGrid(1, Triangle::kBracket));
}

void QuilloraDesktop::ExpectGrid(int race, Triangle triangle, milliseconds timeout) {
    // Stays in place if no box of horse number 1 ever appears, so a timeout without a comparison
    // still fails.
    std::vector<std::string> problems{"nothing compared"};
    WaitUntil(timeout, [&] {
        last_ = desktop_->Screenshot();
        // Measuring also shifts view_.client to the exact origin, so it is done once, until charW
        // is set.
        if (!view_.charW && !MeasureCellFont(last_, &view_)) return false;
        problems = CompareGrid(last_, view_, race, triangle);
        return problems.empty();
    });
    if (!view_.charW) problems = {"no horse number box at grid (4, 32) to measure the font"};
    ReportProblems(problems);
}

void QuilloraDesktop::ExpectBlankGrid() {
    std::vector<std::string> problems;
    WaitUntil(kShowTimeout, [&] {
        last_ = desktop_->Screenshot();
        problems = CompareBlankGrid(last_, view_);
        return problems.empty();
    });
    ReportProblems(problems);
}

// The failure is not a fatal one: the test goes on after a mismatch.
void QuilloraDesktop::ReportProblems(const std::vector<std::string>& problems) {
    if (problems.empty()) return;
    SaveScreen("failed");
    std::string text;
    for (std::size_t k = 0; k < problems.size() && k < 12; ++k) text += problems[k] + "\n";
    ADD_FAILURE() << problems.size() << " differences, first:\n" << text;
}

// At 1.5 pixels a unit, x = 371 is (371 - 5) * 1.5 = 549 pixels right of the grid's left edge, and
// y = 27.5 lies 26 above its top.
void QuilloraDesktop::Click(double dluX, double dluY, int button) {
    ASSERT_TRUE(
        desktop_->Xdotool({"mousemove", std::to_string(view_.DialogX(dluX)),
                           std::to_string(view_.DialogY(dluY)), "click", std::to_string(button)}));
}

// No window is named, so the keys go to whichever has the focus; activate the right one first.
void QuilloraDesktop::Keys(std::initializer_list<std::string> keys) {
    std::vector<std::string> args{"key", "--clearmodifiers"};
    args.insert(args.end(), keys.begin(), keys.end());
    ASSERT_TRUE(desktop_->Xdotool(args));
}

// Only waits; the caller must already have asked the program to end.
void QuilloraDesktop::ExpectExit() {
    const auto status = app_.WaitExit(kExitTimeout);
    ASSERT_TRUE(status.has_value()) << "the program is still running";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    // A sanitizer that found a fault, a leak at exit included, ends the
    // program with an exit code of its own.
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// Writes last_ rather than a new screenshot, so the picture shows what was judged. A failed
// conversion does not fail the test.
void QuilloraDesktop::SaveScreen(const std::string& label) {
    fs::create_directories(QUILLORA_E2E_SHOTS);
    const std::string ppm = work_ + "/screen.ppm";
    if (last_.empty() || !last_.WritePpm(ppm)) return;
    desktop_->Run({"convert", ppm,
                   std::string(QUILLORA_E2E_SHOTS) + "/" + TestName() + "-" + label + ".png"});
}

// The name is used without the test's own, so tests sharing one overwrite each other's picture.
void QuilloraDesktop::SaveWindow(const std::string& id, const std::string& name) {
    fs::create_directories(QUILLORA_E2E_SHOTS);
    EXPECT_TRUE(desktop_->SaveWindowPng(id, std::string(QUILLORA_E2E_SHOTS) + "/" + name));
}

}  // namespace e2e
