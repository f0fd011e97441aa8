// The png command against the viewer's own window showing the same race.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include "res/resource.h"
#include "tests/cli/tool_runner.h"
#include "tests/ui/dialog_driver.h"
#include "ui/QuilloraDlg.h"

namespace {

// Compares what the command line tool produces with the viewer's dialog, which runs in this
// process and is driven by dropped files, list choices and button clicks. Both get the same sample
// files, and a race is named on both sides by its store index. The pictures must agree pixel for
// pixel, and the tool's list must follow the order of the window's. Further tests load the samples
// from a zip and check the exit codes of requests that fail.
const QString kSamples = QStringLiteral(QUILLORA_SAMPLES_DIR);

// The index goes to the tool as --race and is looked up in the item data of the viewer's list; the
// flag picks both --kind and the button to click.
struct PngCase {
    const char* name;
    int race;  // store index
    bool quinella;
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }

// Indexes count from 0 and do not follow the order of the files: Tokyo is passed first, yet its
// first race is 12, after Kyoto's 0 to 11.
const PngCase kCases[] = {
    {"KyotoRaceFourQuinella", 3, true},
    {"TokyoRaceOneBracket", 12, false},
    {"TokyoRaceNineQuinella", 20, true},
};

class PngOfTheWindow : public ::testing::TestWithParam<PngCase> {
protected:
    // The viewer after a drop of the two Saturday samples, showing the case's race.
    QImage ViewerShot(const PngCase& c, QRect& grid) {
        // EXPECT rather than ASSERT, which can only be used in a function returning void.
        EXPECT_TRUE(dlg.Create(IDD_MAIN));
        QWidget* window = testdrive::Widget(dlg);
        window->show();
        QApplication::processEvents();
        EXPECT_TRUE(testdrive::DropFiles(
            window, {kSamples + "/tokyo-20261107.odds", kSamples + "/kyoto-20261107.odds"}));
        auto* combo = static_cast<QComboBox*>(testdrive::Control(dlg, IDC_RACE_LIST));
        for (int p = 0; p < dlg.m_cbRace.GetCount(); ++p) {
            // A position in the list is not the store index, which the item data holds.
            if (int(dlg.m_cbRace.GetItemData(p)) != c.race) continue;
            combo->setCurrentIndex(p);
            // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the
            // user, so it is emitted by hand.
            emit combo->activated(p);
        }
        // Also catches an index that no list entry had, as the loop then selects nothing.
        EXPECT_EQ(dlg.m_nCurRace, c.race);
        static_cast<QPushButton*>(testdrive::Control(dlg, c.quinella ? IDC_HORSE : IDC_BRACKET))
            ->click();
        QApplication::processEvents();
        QWidget* g = testdrive::Control(dlg, IDC_ODDS_GRID);
        const QMargins in = winplat::clientInset(dlg.m_stGrid);
        // The grid's rectangle in window coordinates, less its frame, so that it can be cut out of
        // either picture.
        grid = QRect(g->mapTo(window, QPoint(0, 0)), g->size()).marginsRemoved(in);
        // Both pictures are brought to one format, so that a different pixel layout or alpha
        // channel cannot count as a difference.
        return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    CQuilloraDlg dlg;
};

TEST_P(PngOfTheWindow, GridPixelsEqualTheViewersAndTheSizeIsTheWindows) {
    const PngCase& c = GetParam();
    QTemporaryDir dir;
    const QString out = dir.filePath("grid.png");
    const clitest::ToolRun run =
        clitest::RunTool({"png", "-o", out, "--race", QString::number(c.race), "--kind",
                          c.quinella ? "quinella" : "bracket", kSamples + "/tokyo-20261107.odds",
                          kSamples + "/kyoto-20261107.odds"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // With -o the picture goes to the file and standard output stays empty.
    EXPECT_TRUE(run.out.isEmpty());
    const QImage png = QImage(out).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(png.isNull());

    QRect grid;
    const QImage viewer = ViewerShot(c, grid);
    // Must hold before the grid is cut out, because one rectangle serves both pictures.
    ASSERT_EQ(png.size(), viewer.size());
    const QImage a = png.copy(grid);
    const QImage b = viewer.copy(grid);
    int differing = 0;
    int notWhite = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // The comparison adds 1 for each pixel that differs, so a failure shows how many do.
            differing += a.pixel(x, y) != b.pixel(x, y);
            notWhite += a.pixel(x, y) != qRgb(255, 255, 255);
        }
    EXPECT_EQ(differing, 0);
    // Two blank grids would be equal as well.
    EXPECT_GT(notWhite, 1000) << "the grid holds no drawing";
    // The rest of the window too: the list, the summary and the buttons.
    EXPECT_TRUE(png == viewer) << "the window around the grid differs";
}

INSTANTIATE_TEST_SUITE_P(Races, PngOfTheWindow, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The tool's list order is the order of the window's race list after a drop
// of the same files, with equal labels (the same file twice) included.
TEST(ListOrder, IsTheWindowsRaceList) {
    const QStringList files = {kSamples + "/tokyo-20261107.odds", kSamples + "/kyoto-20261107.odds",
                               kSamples + "/tokyo-20261107.odds"};
    CQuilloraDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_MAIN));
    QApplication::processEvents();
    ASSERT_TRUE(testdrive::DropFiles(testdrive::Widget(dlg), files));
    std::vector<int> window;
    for (int p = 0; p < dlg.m_cbRace.GetCount(); ++p)
        window.push_back(int(dlg.m_cbRace.GetItemData(p)));
    // Three files of 12 races each: the file given twice is not merged.
    ASSERT_EQ(window.size(), 36u);

    const clitest::ToolRun run = clitest::RunTool(QStringList{"list", "--format", "json"} + files);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    std::vector<int> tool;
    // A missing index becomes -1, which cannot be mistaken for race 0.
    for (const QJsonValue& v : QJsonDocument::fromJson(run.out).object().value("races").toArray())
        tool.push_back(v.toObject().value("index").toInt(-1));
    EXPECT_EQ(tool, window);
}

TEST(PngFromArchive, ZipMembersGiveTheSamePictureAsTheFiles) {
    QTemporaryDir dir;
    const QString zip = dir.filePath("s.zip");
    QProcess z;
    z.setWorkingDirectory(kSamples);
    // Needs a zip program in PATH; without one waitForFinished() returns false and the test stops
    // here.
    z.start("zip", {"-q", zip, "tokyo-20261107.odds", "kyoto-20261107.odds"});
    ASSERT_TRUE(z.waitForFinished());
    ASSERT_EQ(z.exitCode(), 0);
    const QString fromFiles = dir.filePath("files.png");
    const QString fromZip = dir.filePath("zip.png");
    ASSERT_EQ(
        clitest::RunTool({"png", "-o", fromFiles, "--race", "5", kSamples + "/tokyo-20261107.odds",
                          kSamples + "/kyoto-20261107.odds"})
            .code,
        0);
    // Neither run passes --kind, so both draw the default table.
    const clitest::ToolRun run = clitest::RunTool({"png", "-o", fromZip, "--race", "5", zip});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(QImage(fromFiles), QImage(fromZip));
}

TEST(PngErrors, NoRaceAndARaceNotLoaded) {
    QTemporaryDir dir;
    const QString out = dir.filePath("x.png");
    const clitest::ToolRun none = clitest::RunTool({"png", "-o", out, dir.filePath("missing")});
    // No race could be loaded at all, which gives 1; a race outside those loaded gives 2 below.
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.err.contains("missing"));
    const clitest::ToolRun far =
        clitest::RunTool({"png", "-o", out, "--race", "12", kSamples + "/tokyo-20261107.odds"});
    // One sample holds indexes 0 to 11, so 12 is the first that is out of range.
    EXPECT_EQ(far.code, 2);
    EXPECT_FALSE(QFile::exists(out)) << "nothing is written when the request fails";
}

}  // namespace
