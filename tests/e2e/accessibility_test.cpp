// The real program on a real X desktop with an accessibility bus: after a
// drop, what a screen reader reads of the grid through AT-SPI is what the
// screen shows, and the bet-kind buttons read as radio buttons.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "odds/cell.h"
#include "quillora_desktop.h"
#include "race_fixtures.h"
#include "window_class.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// What AT-SPI gave of the window.
struct Reading {
    std::string tableName;
    int rows = 0, columns = 0;
    std::map<std::pair<int, int>, std::pair<std::string, std::string>> cells;  // role, name
    std::map<int, std::string> rowDesc, columnDesc;
    std::map<std::string, std::pair<std::string, bool>> radios;  // name: role, checked

    // The name of the cell at the row described as rowLabel and the column
    // described as columnLabel ("" for the first data column of the row).
    std::optional<std::string> Cell(const std::string& rowLabel,
                                    const std::string& columnLabel) const {
        for (const auto& [r, d] : rowDesc) {
            if (d != rowLabel) continue;
            for (int c = 0; c < columns; ++c) {
                auto it = cells.find({r, c});
                if (it == cells.end()) continue;
                if (columnLabel.empty() ? it->second.first == "table cell"
                                        : columnDesc.count(c) && columnDesc.at(c) == columnLabel)
                    return it->second.second;
            }
        }
        return std::nullopt;
    }
};

Reading Parse(const std::string& text) {
    Reading r;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::string::size_type at = 0, tab;
        while ((tab = line.find('\t', at)) != std::string::npos) {
            f.push_back(line.substr(at, tab - at));
            at = tab + 1;
        }
        f.push_back(line.substr(at));
        if (f[0] == "T" && f.size() == 4) {
            r.tableName = f[1];
            r.rows = std::stoi(f[2]);
            r.columns = std::stoi(f[3]);
        } else if (f[0] == "C" && f.size() == 5) {
            r.cells[{std::stoi(f[1]), std::stoi(f[2])}] = {f[3], f[4]};
        } else if (f[0] == "R" && f.size() == 3) {
            r.rowDesc[std::stoi(f[1])] = f[2];
        } else if (f[0] == "K" && f.size() == 3) {
            r.columnDesc[std::stoi(f[1])] = f[2];
        } else if (f[0] == "B" && f.size() == 4) {
            r.radios[f[1]] = {f[2], f[3] == "1"};
        }
    }
    return r;
}

// The text the grid shows for a field: the cell's text without its blanks.
std::string Shown(std::string_view field, odds::OddsTable table) {
    const odds::OddsCell c =
        odds::DecodeOddsCell(reinterpret_cast<const unsigned char*>(field.data()), table);
    std::string s(c.text, std::size_t(c.length));
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The test desktop with a session bus of the test's own; the accessibility
// bus is started on it by activation, and the program is told to speak to it.
class Accessibility : public QuilloraDesktop {
protected:
    void BeforeProgram() override {
        // The bus's socket lives in a short folder of its own, as a socket's
        // name may not exceed 107 bytes and the build tree's path can be long.
        std::string busTmpl = (fs::temp_directory_path() / "quillora-bus-XXXXXX").string();
        ASSERT_NE(mkdtemp(busTmpl.data()), nullptr);
        busDir_ = busTmpl;
        bus_ = "unix:path=" + busDir_ + "/bus";
        dbus_ = desktop_->Start({"dbus-daemon", "--session", "--nofork", "--address=" + bus_},
                                "dbus.log");
        ASSERT_TRUE(WaitUntil(kWindowTimeout, [&] { return fs::exists(busDir_ + "/bus"); }))
            << "no session bus";
        args_ = {"env", "DBUS_SESSION_BUS_ADDRESS=" + bus_, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1",
                 QUILLORA_BIN};
    }

    void AfterProgram() override {
        dbus_.Stop();
        if (!busDir_.empty()) fs::remove_all(busDir_);
    }

    // Waits until the screen shows race 1 with the triangle.
    void ExpectScreen(Triangle triangle) {
        ExpectGrid(1, triangle, kWindowTimeout);
        ASSERT_FALSE(HasFailure()) << "the screen does not show race 1";
    }

    // Reads the window through AT-SPI until the table carries the name.
    Reading Read(const std::string& tableName) {
        Reading reading;
        std::string err;
        WaitUntil(kWindowTimeout, [&] {
            const RunResult r =
                desktop_->Run({"env", "DBUS_SESSION_BUS_ADDRESS=" + bus_, QUILLORA_SYSTEM_PYTHON,
                               QUILLORA_ATSPI_READ, std::to_string(app_.pid())},
                              milliseconds(30000));
            err = r.err;
            reading = Parse(r.out);
            return r.exitCode == 0 && reading.tableName == tableName;
        });
        EXPECT_EQ(reading.tableName, tableName) << err;
        return reading;
    }

    std::string busDir_, bus_;
    Child dbus_;
};

TEST_F(Accessibility, AfterADropTheGridReadsAsTheTableItShows) {
    ASSERT_NO_FATAL_FAILURE(DropFiles(WriteRaceFiles()));
    ASSERT_NO_FATAL_FAILURE(ExpectScreen(Triangle::kBracket));
    Reading r = Read("単勝ｵｯｽﾞ / 枠連ｵｯｽﾞ");
    for (int h = 1; h <= 18; ++h)
        EXPECT_EQ(r.Cell(std::to_string(h), ""), Shown(WinSample(1, h).win, odds::OddsTable::Win))
            << "win of horse " << h;
    for (int a = 1; a <= 8; ++a)
        for (int b = a; b <= 8; ++b)
            EXPECT_EQ(r.Cell(std::to_string(b), std::to_string(a)),
                      Shown(BracketSample(1, a, b).bracket, odds::OddsTable::BracketQuinella))
                << "bracket " << a << "-" << b;
    ASSERT_EQ(r.radios.size(), 2u);
    EXPECT_EQ(r.radios["枠連"], std::make_pair(std::string("radio button"), true));
    EXPECT_EQ(r.radios["馬連"], std::make_pair(std::string("radio button"), false));

    ASSERT_NO_FATAL_FAILURE(Click(kHorseX, kKindY));
    ASSERT_NO_FATAL_FAILURE(ExpectScreen(Triangle::kQuinella));
    r = Read("単勝ｵｯｽﾞ / 馬連ｵｯｽﾞ");
    for (int i = 1; i <= 17; ++i)
        for (int j = i + 1; j <= 18; ++j)
            EXPECT_EQ(r.Cell(std::to_string(j), std::to_string(i)),
                      Shown(QuinellaSample(1, i, j).quinella, odds::OddsTable::Quinella))
                << "quinella " << i << "-" << j;
    EXPECT_EQ(r.radios["枠連"].second, false);
    EXPECT_EQ(r.radios["馬連"].second, true);
}

// The menu entry finds the window by its class; the title stays the program's.
TEST_F(Accessibility, WindowClassIsTheOneTheDesktopEntryNames) {
    std::ifstream entry(QUILLORA_DESKTOP_ENTRY);
    ASSERT_TRUE(entry) << QUILLORA_DESKTOP_ENTRY;
    std::string line, startupClass;
    while (std::getline(entry, line))
        if (line.rfind("StartupWMClass=", 0) == 0) startupClass = line.substr(15);
    ASSERT_FALSE(startupClass.empty());

    const auto [name, cls] = WindowClass(desktop_->display(), mainWindow_);
    EXPECT_EQ(cls, startupClass);
    EXPECT_EQ(name, "quillora");
    EXPECT_EQ(desktop_->WindowName(mainWindow_), kMainTitle);
}

}  // namespace
}  // namespace e2e
