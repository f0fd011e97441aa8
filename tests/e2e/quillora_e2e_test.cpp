// The real program on a real X desktop: files dragged onto it from another
// process, the grid read back from screenshots, mouse and keys as a user
// gives them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "desktop.h"
#include "grid_view.h"
#include "race_fixtures.h"
#include "support/record_builder.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr milliseconds kWindowTimeout(15000);
constexpr milliseconds kShowTimeout(8000);
constexpr milliseconds kExitTimeout(5000);

const char* const kMainTitle = "Nurvo Quillora";
const char* const kAboutTitle = "ﾊﾞｰｼﾞｮﾝ情報 Quillora";

// Button and list centres in the window template, in dialog units.
constexpr double kBracketX = 336, kHorseX = 371, kKindY = 27.5;
constexpr double kCloseX = 440, kCloseY = 27.5;
// A place of the window where no control is: right of the hint line.
constexpr double kBareX = 420, kBareY = 250;

std::string TestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& ch : name)
        if (ch == '/') ch = '-';
    return name;
}

bool Differs(const Image& a, const Image& b, Rect r) {
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            if (a.Contains(x, y) && b.Contains(x, y) && !(a.at(x, y) == b.at(x, y))) return true;
    return false;
}

class QuilloraDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(QUILLORA_E2E_WORK);
        std::string tmpl = std::string(QUILLORA_E2E_WORK) + "/" + TestName() + "-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        work_ = tmpl;
        desktop_ = std::make_unique<Desktop>(work_);
        app_ = desktop_->Start({QUILLORA_BIN}, "quillora.log");

        ASSERT_TRUE(WaitUntil(kWindowTimeout,
                              [&] {
                                  auto ids = desktop_->FindWindows(
                                      app_.pid(), std::string("^") + kMainTitle + "$");
                                  if (ids.size() == 1) mainWindow_ = ids[0];
                                  return ids.size() == 1;
                              }))
            << "no window titled " << kMainTitle;
        ASSERT_TRUE(desktop_->Activate(mainWindow_, kWindowTimeout)) << "window never active";

        std::string why;
        const bool found = WaitUntil(kWindowTimeout, [&] {
            last_ = desktop_->Screenshot();
            auto view = LocateEmptyGrid(last_, &why);
            if (view) view_ = *view;
            return view.has_value();
        });
        if (!found) SaveScreen("no-grid");
        ASSERT_TRUE(found) << why;
    }

    void TearDown() override {
        app_.Stop();
        const std::string report = SanitizerReport(work_ + "/quillora.log");
        EXPECT_TRUE(report.empty()) << report;
        desktop_.reset();
        if (!HasFailure()) fs::remove_all(work_);
    }

    // Both races in two files, race 2 first: the list sorts them.
    std::vector<std::string> WriteRaceFiles() {
        std::vector<std::string> files;
        for (int race : {2, 1}) {
            files.push_back(work_ + "/race" + std::to_string(race) + ".dat");
            EXPECT_TRUE(testsupport::WriteFile(files.back(), RaceRecordBytes(race)));
        }
        return files;
    }

    void DropFiles(const std::vector<std::string>& files) {
        const int x = view_.client.x + view_.client.w / 2;
        const int y = view_.client.y + view_.client.h / 2;
        ASSERT_TRUE(desktop_->Xdotool({"mousemove", std::to_string(x), std::to_string(y)}));
        std::vector<std::string> argv{QUILLORA_E2E_DRAG, std::to_string(x), std::to_string(y)};
        argv.insert(argv.end(), files.begin(), files.end());
        const RunResult r = desktop_->Run(argv, milliseconds(15000));
        ASSERT_EQ(r.exitCode, 0) << "drag source: " << r.err;
    }

    void DropBothRaces() {
        ASSERT_NO_FATAL_FAILURE(DropFiles(WriteRaceFiles()));
        ASSERT_NO_FATAL_FAILURE(ExpectGrid(1, Triangle::kBracket));
    }

    // Re-reads the screen until the grid shows the race with the triangle.
    void ExpectGrid(int race, Triangle triangle) {
        std::vector<std::string> problems{"nothing compared"};
        WaitUntil(kShowTimeout, [&] {
            last_ = desktop_->Screenshot();
            if (!view_.charW && !MeasureCellFont(last_, &view_)) return false;
            problems = CompareGrid(last_, view_, race, triangle);
            return problems.empty();
        });
        if (!view_.charW) problems = {"no horse number box at grid (4, 32) to measure the font"};
        ReportProblems(problems);
    }

    void ExpectBlankGrid() {
        std::vector<std::string> problems;
        WaitUntil(kShowTimeout, [&] {
            last_ = desktop_->Screenshot();
            problems = CompareBlankGrid(last_, view_);
            return problems.empty();
        });
        ReportProblems(problems);
    }

    void ReportProblems(const std::vector<std::string>& problems) {
        if (problems.empty()) return;
        SaveScreen("failed");
        std::string text;
        for (std::size_t k = 0; k < problems.size() && k < 12; ++k) text += problems[k] + "\n";
        ADD_FAILURE() << problems.size() << " differences, first:\n" << text;
    }

    void Click(double dluX, double dluY, int button = 1) {
        ASSERT_TRUE(desktop_->Xdotool({"mousemove", std::to_string(view_.DialogX(dluX)),
                                       std::to_string(view_.DialogY(dluY)), "click",
                                       std::to_string(button)}));
    }

    void Keys(std::initializer_list<std::string> keys) {
        std::vector<std::string> args{"key", "--clearmodifiers"};
        args.insert(args.end(), keys.begin(), keys.end());
        ASSERT_TRUE(desktop_->Xdotool(args));
    }

    void ExpectExit() {
        const auto status = app_.WaitExit(kExitTimeout);
        ASSERT_TRUE(status.has_value()) << "the program is still running";
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        // A sanitizer that found a fault, a leak at exit included, ends the
        // program with an exit code of its own.
        EXPECT_EQ(WEXITSTATUS(*status), 0);
    }

    void SaveScreen(const std::string& label) {
        fs::create_directories(QUILLORA_E2E_SHOTS);
        const std::string ppm = work_ + "/screen.ppm";
        if (last_.empty() || !last_.WritePpm(ppm)) return;
        desktop_->Run({"convert", ppm,
                       std::string(QUILLORA_E2E_SHOTS) + "/" + TestName() + "-" + label + ".png"});
    }

    void SaveWindow(const std::string& id, const std::string& name) {
        fs::create_directories(QUILLORA_E2E_SHOTS);
        EXPECT_TRUE(desktop_->SaveWindowPng(id, std::string(QUILLORA_E2E_SHOTS) + "/" + name));
    }

    std::string work_;
    std::unique_ptr<Desktop> desktop_;
    Child app_;
    std::string mainWindow_;
    GridView view_;
    Image last_;
};

TEST_F(QuilloraDesktop, BeforeAnyDropTheGridIsPlainWhite) {
    // The frame found is the grid's: 465 x 195 units of a 9-point face are
    // some 690 x 290 pixels, which the triangles need to fit.
    EXPECT_GE(view_.client.w, 686) << "the quinella column at x = 655 would not fit";
    EXPECT_GE(view_.client.h, 282) << "the row at y = 270 would not fit";
    EXPECT_LE(view_.client.w, 900);
    EXPECT_LE(view_.client.h, 380);
    ExpectBlankGrid();

    // Clicking 馬連 with nothing loaded presses it and leaves the grid white.
    const Image before = last_;
    ASSERT_NO_FATAL_FAILURE(Click(kHorseX, kKindY));
    const Rect buttons{view_.DialogX(320), view_.DialogY(20),
                       view_.DialogX(387) - view_.DialogX(320),
                       view_.DialogY(35) - view_.DialogY(20)};
    EXPECT_TRUE(WaitUntil(kShowTimeout, [&] {
        last_ = desktop_->Screenshot();
        return Differs(before, last_, buttons);
    })) << "the buttons look the same after the click";
    ExpectBlankGrid();
}

TEST_F(QuilloraDesktop, DroppedFilesShowTheFirstRaceOfTheSortedList) {
    ASSERT_NO_FATAL_FAILURE(DropBothRaces());
    SaveWindow(mainWindow_, "bracket-quinella.png");
}

TEST_F(QuilloraDesktop, KindButtonsSwitchTheTriangle) {
    ASSERT_NO_FATAL_FAILURE(DropBothRaces());
    ASSERT_NO_FATAL_FAILURE(Click(kHorseX, kKindY));
    ASSERT_NO_FATAL_FAILURE(ExpectGrid(1, Triangle::kQuinella));
    SaveWindow(mainWindow_, "quinella.png");
    ASSERT_NO_FATAL_FAILURE(Click(kBracketX, kKindY));
    ExpectGrid(1, Triangle::kBracket);
}

TEST_F(QuilloraDesktop, KindChosenBeforeTheDropOutlastsIt) {
    ASSERT_NO_FATAL_FAILURE(Click(kHorseX, kKindY));
    ASSERT_NO_FATAL_FAILURE(DropFiles(WriteRaceFiles()));
    ExpectGrid(1, Triangle::kQuinella);
}

TEST_F(QuilloraDesktop, ArrowKeysInTheClosedRaceListChooseAnotherRace) {
    ASSERT_NO_FATAL_FAILURE(DropBothRaces());
    // Focus starts on the close button; the race list is the next tab stop.
    ASSERT_NO_FATAL_FAILURE(Keys({"Tab", "Down"}));
    ASSERT_NO_FATAL_FAILURE(ExpectGrid(2, Triangle::kBracket));
    ASSERT_NO_FATAL_FAILURE(Keys({"Up"}));
    ExpectGrid(1, Triangle::kBracket);
}

enum class Closer { kEsc, kEnter, kCloseButton, kCloseBox };

const char* Name(Closer c) {
    switch (c) {
        case Closer::kEsc:
            return "Esc";
        case Closer::kEnter:
            return "Enter";
        case Closer::kCloseButton:
            return "CloseButton";
        case Closer::kCloseBox:
            return "WindowManagerClose";
    }
    return "unknown";
}
void PrintTo(Closer c, std::ostream* os) { *os << Name(c); }

class Closing : public QuilloraDesktop, public ::testing::WithParamInterface<Closer> {};

TEST_P(Closing, EndsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(DropBothRaces());
    switch (GetParam()) {
        case Closer::kEsc:
            ASSERT_NO_FATAL_FAILURE(Keys({"Escape"}));
            break;
        case Closer::kEnter:
            ASSERT_NO_FATAL_FAILURE(Keys({"Return"}));
            break;
        case Closer::kCloseButton:
            ASSERT_NO_FATAL_FAILURE(Click(kCloseX, kCloseY));
            break;
        case Closer::kCloseBox:
            ASSERT_NO_FATAL_FAILURE(Keys({"alt+F4"}));
            break;
    }
    ExpectExit();
}

INSTANTIATE_TEST_SUITE_P(ByUser, Closing,
                         ::testing::Values(Closer::kEsc, Closer::kEnter, Closer::kCloseButton,
                                           Closer::kCloseBox),
                         [](const auto& info) { return std::string(Name(info.param)); });

enum class MenuOpener { kAltSpace, kRightClick, kShiftF10, kMenuKey };

const char* Name(MenuOpener m) {
    switch (m) {
        case MenuOpener::kAltSpace:
            return "AltSpace";
        case MenuOpener::kRightClick:
            return "RightClickWhereNoControlIs";
        case MenuOpener::kShiftF10:
            return "ShiftF10";
        case MenuOpener::kMenuKey:
            return "MenuKey";
    }
    return "unknown";
}
void PrintTo(MenuOpener m, std::ostream* os) { *os << Name(m); }

class AboutBox : public QuilloraDesktop {
protected:
    void OpenMenu(MenuOpener opener) {
        const std::size_t before = desktop_->VisibleWindowsOf(app_.pid()).size();
        switch (opener) {
            case MenuOpener::kAltSpace:
                ASSERT_NO_FATAL_FAILURE(Keys({"alt+space"}));
                break;
            case MenuOpener::kRightClick:
                ASSERT_NO_FATAL_FAILURE(Click(kBareX, kBareY, 3));
                break;
            case MenuOpener::kShiftF10:
                ASSERT_NO_FATAL_FAILURE(Keys({"shift+F10"}));
                break;
            case MenuOpener::kMenuKey:
                ASSERT_NO_FATAL_FAILURE(Keys({"Menu"}));
                break;
        }
        ASSERT_TRUE(WaitUntil(kShowTimeout, [&] {
            return desktop_->VisibleWindowsOf(app_.pid()).size() > before;
        })) << "no menu opened";
    }

    // Chooses the about entry of the open menu by its access key, "(&A)",
    // and waits for the box.
    void ChooseAboutEntry() {
        ASSERT_NO_FATAL_FAILURE(Keys({"a"}));
        WaitUntil(kShowTimeout, [&] {
            for (const auto& w : desktop_->FindWindows(app_.pid(), "Quillora$"))
                if (w != mainWindow_) about_ = w;
            return !about_.empty();
        });
        ASSERT_FALSE(about_.empty()) << "no about box";
    }

    void CloseAboutBoxWithEnter() {
        ASSERT_TRUE(desktop_->Activate(about_, kShowTimeout));
        ASSERT_NO_FATAL_FAILURE(Keys({"Return"}));
        EXPECT_TRUE(WaitUntil(kShowTimeout, [&] {
            return desktop_->FindWindows(app_.pid(), std::string("^") + kAboutTitle + "$").empty();
        })) << "the about box stayed open";
        EXPECT_TRUE(app_.Running()) << "closing the about box ended the program";
    }

    std::string about_;
};

class SystemMenu : public AboutBox, public ::testing::WithParamInterface<MenuOpener> {};

TEST_P(SystemMenu, AboutEntryOpensTheAboutBoxWhichEnterCloses) {
    ASSERT_NO_FATAL_FAILURE(OpenMenu(GetParam()));
    ASSERT_NO_FATAL_FAILURE(ChooseAboutEntry());
    EXPECT_EQ(desktop_->WindowName(about_), kAboutTitle);
    if (GetParam() == MenuOpener::kAltSpace) SaveWindow(about_, "about.png");
    ASSERT_NO_FATAL_FAILURE(CloseAboutBoxWithEnter());

    // The main window takes keys again.
    ASSERT_TRUE(desktop_->Activate(mainWindow_, kShowTimeout));
    ASSERT_NO_FATAL_FAILURE(Keys({"Escape"}));
    ExpectExit();
}

TEST_F(AboutBox, WhileOpenTheMainWindowTakesNoClicks) {
    ASSERT_NO_FATAL_FAILURE(DropBothRaces());
    ASSERT_NO_FATAL_FAILURE(OpenMenu(MenuOpener::kAltSpace));
    ASSERT_NO_FATAL_FAILURE(ChooseAboutEntry());
    // The click must land on the main window, not on the box.
    const int x = view_.DialogX(kHorseX), y = view_.DialogY(kKindY);
    auto covers = [&] {
        const auto r = desktop_->Geometry(about_);
        return !r || (x >= r->x && x < r->x + r->w && y >= r->y && y < r->y + r->h);
    };
    if (covers()) desktop_->Xdotool({"windowmove", about_, "0", "0"});
    ASSERT_TRUE(WaitUntil(kShowTimeout, [&] { return !covers(); })) << "the box hides 馬連";
    ASSERT_NO_FATAL_FAILURE(Click(kHorseX, kKindY));
    // The click reached the program before the key that closes the box.
    ASSERT_NO_FATAL_FAILURE(CloseAboutBoxWithEnter());
    ASSERT_NO_FATAL_FAILURE(ExpectGrid(1, Triangle::kBracket));
    ASSERT_NO_FATAL_FAILURE(Click(kHorseX, kKindY));
    ExpectGrid(1, Triangle::kQuinella);
}

INSTANTIATE_TEST_SUITE_P(OpenedBy, SystemMenu,
                         ::testing::Values(MenuOpener::kAltSpace, MenuOpener::kRightClick,
                                           MenuOpener::kShiftF10, MenuOpener::kMenuKey),
                         [](const auto& info) { return std::string(Name(info.param)); });

}  // namespace
}  // namespace e2e
