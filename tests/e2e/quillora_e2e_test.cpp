// The real program on a real X desktop: files dragged onto it from another
// process, the grid read back from screenshots, mouse and keys as a user
// gives them.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>

#include "quillora_desktop.h"
#include "support/record_builder.h"
#include "x_props.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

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

// The keys that choose or cancel in the open list are the list's: the
// program goes on with its races, and the closed list lets Enter end it.
TEST_F(QuilloraDesktop, EnterInTheOpenRaceListChoosesTheRaceAndTheProgramRuns) {
    ASSERT_NO_FATAL_FAILURE(DropBothRaces());
    ASSERT_NO_FATAL_FAILURE(Click(kListX, kListY));
    ASSERT_NO_FATAL_FAILURE(Keys({"Down", "Return"}));
    ASSERT_NO_FATAL_FAILURE(ExpectGrid(2, Triangle::kBracket));
    EXPECT_TRUE(app_.Running());
    ASSERT_NO_FATAL_FAILURE(Click(kListX, kListY));
    ASSERT_NO_FATAL_FAILURE(Keys({"Escape"}));
    ASSERT_NO_FATAL_FAILURE(ExpectGrid(2, Triangle::kBracket));
    EXPECT_TRUE(app_.Running());
    ASSERT_NO_FATAL_FAILURE(Keys({"Return"}));
    ExpectExit();
}

class Exposes : public QuilloraDesktop {
protected:
    Rect GridRect() const { return view_.client; }

    // Maps another window over the whole grid and takes it away again.
    void CoverAndUncover() {
        const Image before = desktop_->Screenshot();
        const Rect g = GridRect();
        const std::string geometry = std::to_string(g.w + 20) + "x" + std::to_string(g.h + 20) +
                                     "+" + std::to_string(g.x - 10) + "+" +
                                     std::to_string(g.y - 10);
        Child cover = desktop_->Start({"xlogo", "-bg", "red", "-geometry", geometry}, "xlogo.log");
        ASSERT_TRUE(WaitUntil(kWindowTimeout, [&] {
            last_ = desktop_->Screenshot();
            return Differs(before, last_, Rect{g.x, g.y, 1, 1}) &&
                   Differs(before, last_, Rect{g.x + g.w - 1, g.y + g.h - 1, 1, 1});
        })) << "the covering window never hid the grid's corners";
        cover.Stop();
    }

    void MinimiseAndRestore() {
        ASSERT_TRUE(desktop_->Xdotool({"windowminimize", mainWindow_}));
        ASSERT_TRUE(WaitUntil(kShowTimeout, [&] {
            return desktop_->FindWindows(app_.pid(), std::string("^") + kMainTitle + "$").empty();
        })) << "the window never went";
        ASSERT_TRUE(desktop_->Activate(mainWindow_, kWindowTimeout)) << "never restored";
    }

    // Good races, then a file without one record: the list empties, the grid
    // keeps the old tables until its next repaint.
    void ShowRacesThenDropNothing() {
        ASSERT_NO_FATAL_FAILURE(DropBothRaces());
        const std::string empty = work_ + "/empty.dat";
        ASSERT_TRUE(testsupport::WriteFile(empty, "not a race"));
        ASSERT_NO_FATAL_FAILURE(DropFiles({empty}));
    }
};

TEST_F(Exposes, RepaintTheGridFromWhatTheProgramShows) {
    ASSERT_NO_FATAL_FAILURE(DropBothRaces());
    const Image shown = last_;
    ASSERT_NO_FATAL_FAILURE(CoverAndUncover());
    const Rect g = GridRect();
    WaitUntil(kShowTimeout, [&] {
        last_ = desktop_->Screenshot();
        return !Differs(shown, last_, g);
    });
    EXPECT_FALSE(Differs(shown, last_, g)) << "cover and uncover changed the shown race";
    ASSERT_NO_FATAL_FAILURE(ExpectGrid(1, Triangle::kBracket));

    ASSERT_NO_FATAL_FAILURE(ShowRacesThenDropNothing());
    ASSERT_NO_FATAL_FAILURE(CoverAndUncover());
    ASSERT_NO_FATAL_FAILURE(ExpectBlankGrid());

    ASSERT_NO_FATAL_FAILURE(ShowRacesThenDropNothing());
    ASSERT_NO_FATAL_FAILURE(MinimiseAndRestore());
    ExpectBlankGrid();
}

// A way of closing the main window: the key pressed, or none for a click
// on its close button.
struct Closer {
    const char* name;
    const char* key;
};
void PrintTo(const Closer& c, std::ostream* os) { *os << c.name; }

const Closer kClosers[] = {
    {"Esc", "Escape"},
    {"Enter", "Return"},
    {"CloseButton", nullptr},
    {"WindowManagerClose", "alt+F4"},
};

class Closing : public QuilloraDesktop, public ::testing::WithParamInterface<Closer> {};

TEST_P(Closing, EndsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(DropBothRaces());
    if (const char* key = GetParam().key)
        ASSERT_NO_FATAL_FAILURE(Keys({key}));
    else
        ASSERT_NO_FATAL_FAILURE(Click(kCloseX, kCloseY));
    ExpectExit();
}

INSTANTIATE_TEST_SUITE_P(ByUser, Closing, ::testing::ValuesIn(kClosers),
                         [](const auto& info) { return std::string(info.param.name); });

// A way of opening the system menu: the key pressed, or none for a right
// click where no control is.
struct MenuOpener {
    const char* name;
    const char* key;
};
void PrintTo(const MenuOpener& m, std::ostream* os) { *os << m.name; }

const MenuOpener kAltSpace = {"AltSpace", "alt+space"};
const MenuOpener kMenuOpeners[] = {
    kAltSpace,
    {"RightClickWhereNoControlIs", nullptr},
    {"ShiftF10", "shift+F10"},
    {"MenuKey", "Menu"},
};

class AboutBox : public QuilloraDesktop {
protected:
    void OpenMenu(const MenuOpener& opener) {
        const std::size_t before = desktop_->VisibleWindowsOf(app_.pid()).size();
        if (opener.key)
            ASSERT_NO_FATAL_FAILURE(Keys({opener.key}));
        else
            ASSERT_NO_FATAL_FAILURE(Click(kBareX, kBareY, 3));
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
    if (std::string_view(GetParam().name) == kAltSpace.name) SaveWindow(about_, "about.png");
    ASSERT_NO_FATAL_FAILURE(CloseAboutBoxWithEnter());

    // The main window takes keys again.
    ASSERT_TRUE(desktop_->Activate(mainWindow_, kShowTimeout));
    ASSERT_NO_FATAL_FAILURE(Keys({"Escape"}));
    ExpectExit();
}

TEST_F(AboutBox, WhileOpenTheMainWindowTakesNoClicks) {
    ASSERT_NO_FATAL_FAILURE(DropBothRaces());
    ASSERT_NO_FATAL_FAILURE(OpenMenu(kAltSpace));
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

INSTANTIATE_TEST_SUITE_P(OpenedBy, SystemMenu, ::testing::ValuesIn(kMenuOpeners),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr long kMwmHintsFunctions = 1, kMwmHintsDecorations = 2;
constexpr long kMwmFuncMinimize = 8, kMwmFuncMaximize = 16;
constexpr long kMwmDecorMinimize = 32, kMwmDecorMaximize = 64;

bool Has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// Asks for the maximised state as a pager and as the window manager's own
// key, then checks that the window kept its place and size and runs.
void ExpectMaximiseIgnored(Desktop& desktop, Child& app, const std::string& id) {
    XProps x(desktop.display());
    ASSERT_TRUE(x.ok());
    const auto before = desktop.Geometry(id);
    ASSERT_TRUE(before.has_value());
    x.AskToMaximise(id);
    ASSERT_TRUE(desktop.Activate(id, milliseconds(5000)));
    ASSERT_TRUE(desktop.Xdotool({"key", "--clearmodifiers", "super+Up"}));
    // Nothing is to happen, so there is nothing to wait for but the time a
    // window manager takes to do it.
    const bool changed = WaitUntil(milliseconds(1500), [&] {
        const auto now = desktop.Geometry(id);
        return !now || now->x != before->x || now->y != before->y || now->w != before->w ||
               now->h != before->h ||
               Has(x.AtomNames(id, "_NET_WM_STATE"), "_NET_WM_STATE_MAXIMIZED_VERT");
    });
    EXPECT_FALSE(changed) << "the window moved, resized or took the maximised state";
    EXPECT_TRUE(app.Running());
}

// What the window offers the window manager: its Motif hints, whose functions
// must not include maximising and include minimising exactly when `minimise`,
// and the actions the manager allows it, neither of which may maximise.
struct WmOffer {
    std::vector<long> mwm;  // functions, decorations and more
    std::vector<std::string> allowed;
};

void ExpectNoMaximiseOffered(Desktop& desktop, const std::string& id, bool minimise,
                             WmOffer& offer) {
    XProps x(desktop.display());
    ASSERT_TRUE(x.ok());
    offer.mwm = x.Longs(id, "_MOTIF_WM_HINTS");
    ASSERT_GE(offer.mwm.size(), 3u) << "no _MOTIF_WM_HINTS";
    ASSERT_TRUE(offer.mwm[0] & kMwmHintsFunctions);
    EXPECT_EQ(bool(offer.mwm[1] & kMwmFuncMinimize), minimise);
    EXPECT_FALSE(offer.mwm[1] & kMwmFuncMaximize);
    offer.allowed = x.AtomNames(id, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_FALSE(Has(offer.allowed, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
    EXPECT_FALSE(Has(offer.allowed, "_NET_WM_ACTION_MAXIMIZE_VERT"));
}

TEST_F(QuilloraDesktop, MainWindowOffersNoMaximiseAndAnyAskedForChangesNothing) {
    WmOffer offer;
    ASSERT_NO_FATAL_FAILURE(ExpectNoMaximiseOffered(*desktop_, mainWindow_, true, offer));
    if (offer.mwm[0] & kMwmHintsDecorations) {
        EXPECT_TRUE(offer.mwm[2] & kMwmDecorMinimize);
        EXPECT_FALSE(offer.mwm[2] & kMwmDecorMaximize);
    }
    EXPECT_TRUE(Has(offer.allowed, "_NET_WM_ACTION_MINIMIZE"));

    ASSERT_NO_FATAL_FAILURE(ExpectMaximiseIgnored(*desktop_, app_, mainWindow_));
    // And it goes on working.
    DropBothRaces();
}

TEST_F(AboutBox, OffersNeitherMinimiseNorMaximiseAndAnyAskedForChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(OpenMenu(kAltSpace));
    ASSERT_NO_FATAL_FAILURE(ChooseAboutEntry());
    // This manager still lets a dialog be minimised with its owner whatever
    // the hints say, so only its hints are held to no minimising.
    WmOffer offer;
    ASSERT_NO_FATAL_FAILURE(ExpectNoMaximiseOffered(*desktop_, about_, false, offer));

    ASSERT_NO_FATAL_FAILURE(ExpectMaximiseIgnored(*desktop_, app_, about_));
    CloseAboutBoxWithEnter();
}

// The program started with Qt's own options, which it ignores like the rest
// of its command line: a stylesheet that would paint it all magenta, a
// title, mirroring, another platform and another display.
class CommandLine : public QuilloraDesktop {
protected:
    CommandLine() {
        fs::create_directories(QUILLORA_E2E_WORK);
        style_ = std::string(QUILLORA_E2E_WORK) + "/" + TestName() + ".qss";
        std::ofstream(style_) << "* { background: #ff00ff; color: #00ff00; }\n";
        inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotify_ >= 0) inotify_add_watch(inotify_, style_.c_str(), IN_OPEN | IN_ACCESS);
        args_ = {QUILLORA_BIN, "-stylesheet", style_,      "-qwindowtitle", "Changed",
                 "-reverse",   "-platform",   "offscreen", "-display",      ":9999"};
    }
    ~CommandLine() override {
        if (inotify_ >= 0) close(inotify_);
        fs::remove(style_);
    }

    // The window's client area once painted, with the pointer away from it.
    Image ClientArea(const std::string& id) {
        desktop_->Xdotool({"mousemove", "0", "0"});
        const auto r = desktop_->Geometry(id);
        const Image screen = desktop_->Screenshot();
        if (!r) return {};
        Image out(r->w, r->h);
        for (int y = 0; y < r->h; ++y)
            for (int x = 0; x < r->w; ++x)
                if (screen.Contains(r->x + x, r->y + y))
                    out.set(x, y, screen.at(r->x + x, r->y + y));
        return out;
    }

    static bool Same(const Image& a, const Image& b) {
        if (a.empty() || a.width() != b.width() || a.height() != b.height()) return false;
        return !Differs(a, b, Rect{0, 0, a.width(), a.height()});
    }

    std::string style_;
    int inotify_ = -1;
};

TEST_F(CommandLine, QtsOwnOptionsHaveNoEffect) {
    // The window came up on this display under its own title (SetUp).
    ASSERT_GE(inotify_, 0);
    char events[4096];
    EXPECT_LT(read(inotify_, events, sizeof events), 0) << "the stylesheet was opened or read";
    EXPECT_EQ(errno, EAGAIN);

    const Image withOptions = ClientArea(mainWindow_);
    ASSERT_FALSE(withOptions.empty());
    ASSERT_NO_FATAL_FAILURE(Keys({"Escape"}));
    ASSERT_NO_FATAL_FAILURE(ExpectExit());

    // The same program without options looks the same, pixel for pixel.
    app_ = desktop_->Start({QUILLORA_BIN}, "plain.log");
    const std::string plain = desktop_->WaitForWindow(app_.pid(), kMainTitle, kWindowTimeout);
    ASSERT_FALSE(plain.empty());
    ASSERT_TRUE(desktop_->Activate(plain, kWindowTimeout));
    Image without;
    const bool same = WaitUntil(kShowTimeout, [&] {
        without = ClientArea(plain);
        return Same(withOptions, without);
    });
    if (!same) {
        fs::create_directories(QUILLORA_E2E_SHOTS);
        withOptions.WritePpm(std::string(QUILLORA_E2E_SHOTS) + "/" + TestName() + "-options.ppm");
        without.WritePpm(std::string(QUILLORA_E2E_SHOTS) + "/" + TestName() + "-plain.ppm");
    }
    EXPECT_TRUE(same) << "the window looks different with Qt's options";
}

// Without a display the window cannot show: the program says so in one line
// of its own and ends with status 1, whatever its command line holds, as it
// ignores its command line.
struct NoDisplayCase {
    const char* name;
    // On top of a private environment that names no display; a name alone
    // is unset.
    std::vector<std::string> env;
    std::vector<std::string> args;
    std::string says;
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

class WithoutADisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(WithoutADisplay, TheProgramSaysSoInOneLineAndEnds) {
    const NoDisplayCase& c = GetParam();
    const std::string tmpl = MakeWorkDir();
    ASSERT_FALSE(tmpl.empty());
    std::vector<std::string> env = PrivateEnvironment(tmpl);
    for (const std::string& kv : c.env) {
        const std::string key = kv.substr(0, kv.find('='));
        std::erase_if(env, [&](const std::string& e) { return e.rfind(key + "=", 0) == 0; });
        if (kv != key) env.push_back(kv);
    }
    std::vector<std::string> argv{QUILLORA_BIN};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const std::string log = tmpl + "/quillora.log";
    Child program(argv, env, log);
    const auto status = program.WaitExit(kExitTimeout);
    ASSERT_TRUE(status.has_value()) << "the program is still running";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    std::ifstream in(log);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(said, "quillora: no display to show the window on (" + c.says + ")\n");
    if (!HasFailure()) fs::remove_all(tmpl);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WithoutADisplay,
    ::testing::Values(
        NoDisplayCase{"NothingNamed", {}, {"--help"}, "DISPLAY and WAYLAND_DISPLAY are unset"},
        NoDisplayCase{"DisplayGone", {"DISPLAY=:4711"}, {}, "DISPLAY=:4711"},
        NoDisplayCase{"WaylandWithoutACompositor",
                      {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-none"},
                      {"--help", "race.odds"},
                      "QT_QPA_PLATFORM=wayland"},
        NoDisplayCase{"WaylandWithoutARuntimeFolder",
                      {"QT_QPA_PLATFORM=wayland", "XDG_RUNTIME_DIR"},
                      {},
                      "QT_QPA_PLATFORM=wayland"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
