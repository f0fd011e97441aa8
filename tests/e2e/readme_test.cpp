// The README against the program. Its pictures are what the program draws
// now: each is taken again here the way the README says it was made (the
// real program under Xvfb with openbox, files dragged onto it; the
// command-line companion's png command) and compared pixel for pixel with
// the committed one. The drawing is deterministic for a given set of
// packages, and its fonts are named (a font configuration of the tests' own,
// which the host's other fonts do not enter), so any difference is a change
// of the program's look. `make pictures` takes them all again into doc/images.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <thread>

#include "quillora_desktop.h"
#include "race_fixtures.h"
#include "support/record_builder.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const char* const kRefreshCommand = "make pictures";
const std::string kImages = std::string(QUILLORA_SOURCE_DIR) + "/doc/images/";

// Set by `make pictures`: the pictures taken replace the committed ones.
bool Refreshing() { return std::getenv("QUILLORA_REFRESH_PICTURES") != nullptr; }

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A picture's pixels, as a binary PPM of 8-bit RGB samples.
struct Pixels {
    int w = 0, h = 0;
    std::string rgb;
};

std::optional<Pixels> ParsePpm(const std::string& ppm) {
    // The header's four fields, each after blanks or comment lines.
    std::size_t at = 0;
    auto field = [&]() -> std::string {
        for (;;) {
            while (at < ppm.size() && std::isspace((unsigned char)ppm[at])) ++at;
            if (at < ppm.size() && ppm[at] == '#') {
                at = ppm.find('\n', at);
                if (at == std::string::npos) at = ppm.size();
                continue;
            }
            break;
        }
        const std::size_t from = at;
        while (at < ppm.size() && !std::isspace((unsigned char)ppm[at])) ++at;
        return ppm.substr(from, at - from);
    };
    if (field() != "P6") return std::nullopt;
    Pixels p;
    p.w = std::atoi(field().c_str());
    p.h = std::atoi(field().c_str());
    if (field() != "255" || p.w <= 0 || p.h <= 0) return std::nullopt;
    p.rgb = ppm.substr(at + 1);
    if (p.rgb.size() != std::size_t(p.w) * std::size_t(p.h) * 3) return std::nullopt;
    return p;
}

// The pictures of the README and the metainfo that the tests below take, and
// the page of serve, which its browser test takes (tests/serve).
const std::set<std::string> kTaken = {"bracket-quinella.png",      "quinella.png",
                                      "e2e-quinella.png",          "quillora-odds-png.png",
                                      "quillora-odds-history.png", "quillora-odds-heatmap.png",
                                      "quillora-odds-compare.png", "quillora-odds-serve.png",
                                      "quillora-odds-movers.png"};

// What a program writes on its standard output, run through the shell; the
// arguments are paths of the build and source trees, quoted.
std::optional<std::string> Output(const std::string& command) {
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return std::nullopt;
    std::string out;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    return pclose(p) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// The environment of a command that draws a picture: the fonts of the
// pictures alone, whatever else the host has.
std::string WithPictureFonts(const std::string& work) {
    const std::string conf = PrivateFontConfig(work);
    return conf.empty() ? std::string() : "FONTCONFIG_FILE=" + Quoted(conf) + " ";
}

std::optional<Pixels> PixelsOf(const std::string& png) {
    const auto ppm = Output("convert " + Quoted("png:" + png) + " -depth 8 ppm:-");
    return ppm ? ParsePpm(*ppm) : std::nullopt;
}

// Compares the picture just taken with the committed one; `make pictures`
// puts the new one in its place instead.
void Compare(const std::string& name, const std::string& taken) {
    SCOPED_TRACE(name);
    const std::string committed = kImages + name;
    if (Refreshing()) {
        // Written without the encoder's dates, so that a picture taken again
        // is the same file.
        ASSERT_TRUE(
            Output("convert " + Quoted("png:" + taken) + " -strip " + Quoted("png:" + committed)));
        std::printf("took %s\n", committed.c_str());
        return;
    }
    const auto now = PixelsOf(taken);
    ASSERT_TRUE(now.has_value()) << "cannot read " << taken;
    const auto before = PixelsOf(committed);
    std::string why;
    if (!before) {
        why = "cannot be read";
    } else if (before->w != now->w || before->h != now->h) {
        why = "is " + std::to_string(before->w) + "x" + std::to_string(before->h) +
              ", the program's window now " + std::to_string(now->w) + "x" + std::to_string(now->h);
    } else {
        long differ = 0, first = -1;
        for (std::size_t k = 0; k < now->rgb.size(); k += 3)
            if (now->rgb.compare(k, 3, before->rgb, k, 3) != 0 && differ++ == 0)
                first = long(k / 3);
        if (differ)
            why = "differs in " + std::to_string(differ) + " of " +
                  std::to_string(long(now->w) * now->h) + " pixels, first at " +
                  std::to_string(first % now->w) + "," + std::to_string(first / now->w);
    }
    if (why.empty()) return;
    const std::string keep = std::string(QUILLORA_E2E_SHOTS) + "/readme/" + name;
    fs::create_directories(fs::path(keep).parent_path());
    fs::copy_file(taken, keep, fs::copy_options::overwrite_existing);
    ADD_FAILURE() << "doc/images/" << name << " " << why
                  << ": it is not what the program draws now (" << keep
                  << "). Refresh the README's pictures with `" << kRefreshCommand << "`.";
}

class ReadmePictures : public QuilloraDesktop {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(QuilloraDesktop::SetUp());
        blank_ = PixelsOf(TakeWindow("blank.png")).value_or(Pixels{}).rgb;
        ASSERT_FALSE(blank_.empty());
    }

    void ClickQuinella() { ASSERT_NO_FATAL_FAILURE(Click(kHorseX, kKindY)); }

    // The window with its frame, once it has changed from what it was and
    // holds still, with the pointer away from it and the window active: its
    // title bar as in the first picture, taken before anything else could
    // take the focus (a drag source's window may hold it for a moment).
    std::string TakeWindow(const std::string& name, const std::string& unlike = {}) {
        desktop_->Xdotool({"mousemove", "1020", "764"});
        desktop_->Activate(mainWindow_, kShowTimeout);
        const std::string png = work_ + "/" + name;
        std::string last;
        int same = 0;
        const bool still = WaitUntil(kShowTimeout, [&] {
            std::this_thread::sleep_for(milliseconds(100));
            if (!HasFocus() || !desktop_->SaveWindowPng(mainWindow_, png)) return false;
            const auto px = PixelsOf(png);
            if (!px || px->rgb == unlike) return false;
            const std::size_t titleBytes = std::size_t(px->w) * 3 * kTitleRows;
            if (title_.empty()) title_ = px->rgb.substr(0, titleBytes);
            if (px->rgb.compare(0, titleBytes, title_) != 0) return false;
            same = px->rgb == last ? same + 1 : 0;
            last = px->rgb;
            return same >= 2;
        });
        EXPECT_TRUE(still) << name << " never held still with the window active";
        return png;
    }

    // The keyboard's focus is on the window: the window manager draws its
    // frame as the active one.
    bool HasFocus() {
        const auto focus = desktop_->Xdotool({"getwindowfocus"});
        return focus && std::atol(focus->c_str()) == std::atol(mainWindow_.c_str());
    }

    // Rows of the frame's title bar, which shows whether the window is active.
    static constexpr int kTitleRows = 16;
    std::string title_;
    std::string blank_;  // the window before anything was dropped
};

// The first README pictures, and the metainfo's screenshots: the two Saturday
// samples dropped together, 京都 race 1 shown with each triangle.
TEST_F(ReadmePictures, SamplesWithEitherTriangle) {
    ASSERT_NO_FATAL_FAILURE(
        DropFiles({std::string(QUILLORA_SOURCE_DIR "/samples/tokyo-20261107.odds"),
                   std::string(QUILLORA_SOURCE_DIR "/samples/kyoto-20261107.odds")}));
    const std::string bracket = TakeWindow("bracket-quinella.png", blank_);
    Compare("bracket-quinella.png", bracket);
    ASSERT_NO_FATAL_FAILURE(ClickQuinella());
    Compare("quinella.png", TakeWindow("quinella.png", PixelsOf(bracket).value_or(Pixels{}).rgb));
}

// The picture of the end-to-end fixture, whose cells show every colour class.
TEST_F(ReadmePictures, EndToEndFixtureWithTheQuinellaTriangle) {
    ASSERT_NO_FATAL_FAILURE(DropBothRaces());
    const std::string bracket = PixelsOf(TakeWindow("shown.png")).value_or(Pixels{}).rgb;
    ASSERT_NO_FATAL_FAILURE(ClickQuinella());
    ASSERT_NO_FATAL_FAILURE(ExpectGrid(1, Triangle::kQuinella));
    Compare("e2e-quinella.png", TakeWindow("e2e-quinella.png", bracket));
}

#ifdef QUILLORA_ODDS_BIN
// The command-line companion's picture, made by the README's own command.
TEST(ReadmePicture, OfTheCompanionsPngCommand) {
    const std::string work = MakeWorkDir();
    ASSERT_FALSE(work.empty());
    const std::string png = work + "/quillora-odds-png.png";
    ASSERT_TRUE(Output(WithPictureFonts(work) + "QT_QPA_PLATFORM=offscreen " +
                       Quoted(QUILLORA_ODDS_BIN) + " png -o " + Quoted(png) +
                       " --race 3 --kind quinella " +
                       Quoted(QUILLORA_SOURCE_DIR "/samples/tokyo-20261107.odds") + " " +
                       Quoted(QUILLORA_SOURCE_DIR "/samples/kyoto-20261107.odds")));
    Compare("quillora-odds-png.png", png);
    if (!::testing::Test::HasFailure()) fs::remove_all(work);
}

// The charts of the companion's history, by the README's --png command on the
// samples' morning of snapshots (the heat map with --kind quinella).
TEST(ReadmePicture, OfTheCompanionsHistoryCharts) {
    const std::string work = MakeWorkDir();
    ASSERT_FALSE(work.empty());
    const std::string snapshots = "'" QUILLORA_SOURCE_DIR "/samples/'nakayama-*.odds";
    for (const auto& [name, kind] :
         {std::pair<std::string, std::string>{"quillora-odds-history.png", ""},
          {"quillora-odds-heatmap.png", " --kind quinella"}}) {
        const std::string png = work + "/" + name;
        ASSERT_TRUE(Output(WithPictureFonts(work) + Quoted(QUILLORA_ODDS_BIN) +
                           " history --race 10" + kind + " --png " + Quoted(png) + " " + snapshots))
            << name;
        Compare(name, png);
    }
    if (!::testing::Test::HasFailure()) fs::remove_all(work);
}

// compare's picture of the brackets against their quinella pairs, by the
// README's command.
TEST(ReadmePicture, OfTheCompanionsCompare) {
    const std::string work = MakeWorkDir();
    ASSERT_FALSE(work.empty());
    const std::string png = work + "/quillora-odds-compare.png";
    ASSERT_TRUE(Output(WithPictureFonts(work) + Quoted(QUILLORA_ODDS_BIN) + " compare -r 4 -o " +
                       Quoted(png) + " " +
                       Quoted(QUILLORA_SOURCE_DIR "/samples/tokyo-20261107.odds")));
    Compare("quillora-odds-compare.png", png);
}

// The companion's movers board, by the README's movers -o command on the
// samples' morning.
TEST(ReadmePicture, OfTheCompanionsMoversBoard) {
    const std::string work = MakeWorkDir();
    ASSERT_FALSE(work.empty());
    const std::string png = work + "/quillora-odds-movers.png";
    ASSERT_TRUE(Output(WithPictureFonts(work) + Quoted(QUILLORA_ODDS_BIN) + " movers -o " +
                       Quoted(png) + " '" QUILLORA_SOURCE_DIR "/samples/'nakayama-*.odds"));
    Compare("quillora-odds-movers.png", png);
    if (!::testing::Test::HasFailure()) fs::remove_all(work);
}
#endif

// Every picture the README shows is one of those taken here.
TEST(ReadmeShows, OnlyPicturesTheseTestsTake) {
    const std::string readme = ReadBytes(QUILLORA_SOURCE_DIR "/README.md");
    ASSERT_FALSE(readme.empty());
    const std::regex image(R"(!\[[^\]]*\]\(doc/images/([^)]+)\))");
    int shown = 0;
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), image);
         it != std::sregex_iterator(); ++it, ++shown)
        EXPECT_TRUE(kTaken.count((*it)[1].str())) << "no test takes " << (*it)[1].str();
    EXPECT_GT(shown, 0);
    const std::string metainfo =
        ReadBytes(QUILLORA_SOURCE_DIR "/data/io.github.quillora.Quillora.metainfo.xml.in");
    const std::regex screenshot(R"(<image>[^<]*/doc/images/([^<]+)</image>)");
    for (auto it = std::sregex_iterator(metainfo.begin(), metainfo.end(), screenshot);
         it != std::sregex_iterator(); ++it)
        EXPECT_TRUE(kTaken.count((*it)[1].str())) << "no test takes " << (*it)[1].str();
}

// What the README says of the window's maximise: the window asks for none and
// refuses one, but title bars may still show the button.
TEST(ReadmeSays, AMaximiseIsRefusedWhateverTheTitleBarShows) {
    std::string readme = ReadBytes(QUILLORA_SOURCE_DIR "/README.md");
    for (char& c : readme)
        if (c == '\n') c = ' ';
    std::string flat;
    for (char c : readme)
        if (c != ' ' || flat.empty() || flat.back() != ' ') flat += c;
    EXPECT_EQ(flat.find("no maximise box"), std::string::npos);
    EXPECT_NE(flat.find("maximise asked of it all the same is refused"), std::string::npos);
    EXPECT_NE(flat.find("still show a maximise button"), std::string::npos);
}

}  // namespace
}  // namespace e2e
