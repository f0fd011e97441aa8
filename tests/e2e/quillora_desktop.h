// The fixture of the tests that run the real program on a desktop of their
// own: the program started, its main window found and active, the empty
// grid located on the screen; and what such tests do with it (drop files
// from another process, click, press keys, compare the grid).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop.h"
#include "grid_view.h"
#include "main_window.h"

namespace e2e {

constexpr milliseconds kWindowTimeout(15000);
constexpr milliseconds kShowTimeout(8000);
constexpr milliseconds kExitTimeout(5000);

// The running test as a file name: suite and name, '/' as '-'.
std::string TestName();

// A folder of the test's own under the tests' work folder.
std::string MakeWorkDir();

// Whether any pixel of the rectangle differs between the two.
bool Differs(const Image& a, const Image& b, Rect r);

class QuilloraDesktop : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Before the program starts, with the desktop up: what a fixture of its
    // own needs there (a session bus, other arguments in args_).
    virtual void BeforeProgram() {}
    // After the program has been stopped, before the desktop goes.
    virtual void AfterProgram() {}

    // Both races in two files, race 2 first: the list sorts them.
    std::vector<std::string> WriteRaceFiles();
    // Drags the files onto the grid and drops them; the drag source's report.
    RunResult Drag(const std::vector<std::string>& files, int moves = 0);
    void DropFiles(const std::vector<std::string>& files);
    void DropBothRaces();
    // Re-reads the screen until the grid shows the race with the triangle.
    void ExpectGrid(int race, Triangle triangle, milliseconds timeout = kShowTimeout);
    void ExpectBlankGrid();
    void ReportProblems(const std::vector<std::string>& problems);
    void Click(double dluX, double dluY, int button = 1);
    void Keys(std::initializer_list<std::string> keys);
    void ExpectExit();
    void SaveScreen(const std::string& label);
    void SaveWindow(const std::string& id, const std::string& name);

    std::vector<std::string> args_{QUILLORA_BIN};
    std::string work_;
    std::unique_ptr<Desktop> desktop_;
    Child app_;
    std::string mainWindow_;
    GridView view_;
    Image last_;
};

}  // namespace e2e
