// Drops the real main window must take in its stride: a great many names at
// once, a drop while the about box holds the window, and a file rewritten
// between two drops.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/QuilloraApp.h"
#include "odds/race_text.h"
#include "res/quillora_res.h"
#include "tests/support/record_builder.h"
#include "tests/ui/dialog_driver.h"
#include "ui/QuilloraDlg.h"

using testdrive::Widget;
using testsupport::RecordBuilder;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int OpenDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// What the window shows: the list, the five labels and the grid.
struct Shown {
    std::vector<std::string> entries;
    std::vector<std::string> labels;
    QImage grid;
    bool operator==(const Shown&) const = default;
};

class AwkwardDrop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dlg.Create(IDD_MAIN));
        AfxGetApp()->m_pMainWnd = &dlg;
        QApplication::processEvents();
    }
    void TearDown() override { AfxGetApp()->m_pMainWnd = nullptr; }

    std::string Write(const std::string& name, const std::vector<RecordBuilder>& recs) {
        std::string bytes;
        for (const auto& r : recs) bytes += r.bytes();
        const std::string path = Path(name);
        EXPECT_TRUE(testsupport::WriteFile(path, bytes));
        return path;
    }
    std::string Path(const std::string& name) const {
        return QFile::encodeName(dir.filePath(QString::fromStdString(name))).toStdString();
    }

    bool Drop(const std::vector<std::string>& paths) {
        QStringList list;
        for (const auto& p : paths) list << QFile::decodeName(QByteArray::fromStdString(p));
        return testdrive::DropFiles(Widget(dlg), list);
    }

    Shown Now() {
        Shown s;
        for (int k = 0; k < dlg.m_cbRace.GetCount(); ++k) {
            CString text;
            dlg.m_cbRace.GetLBText(k, text);
            s.entries.push_back(text.str());
        }
        for (CStatic* label : {&dlg.m_stOddsKind, &dlg.m_stOddsTime, &dlg.m_stEntries,
                               &dlg.m_stScratched, &dlg.m_stCreated}) {
            CString text;
            label->GetWindowText(text);
            s.labels.push_back(text.str());
        }
        QApplication::processEvents();
        s.grid = testdrive::Control(dlg, IDC_ODDS_GRID)->grab().toImage();
        return s;
    }

    QTemporaryDir dir;
    CQuilloraDlg dlg;
};

// Ten thousand names, all but the last unusable: a missing name or a file of
// half a record, in turn. Every one is passed over, the last loads, and no
// descriptor stays open.
TEST_F(AwkwardDrop, TenThousandNamesInOneDrop) {
    const std::string half = Path("half.odds");
    ASSERT_TRUE(testsupport::WriteFile(half, RecordBuilder{}.bytes().substr(0, 600)));
    RecordBuilder one, two, three;
    one.race(1);
    two.race(2);
    three.race(3);
    const std::string good = Write("good.odds", {one, two, three});
    const std::string goodBytes = ReadAll(good);
    std::vector<std::string> names;
    for (int k = 0; k < 9999; ++k)
        names.push_back(k % 2 ? Path("missing-" + std::to_string(k) + ".odds") : half);
    names.push_back(good);
    const int fds = OpenDescriptors();

    ASSERT_TRUE(Drop(names));
    EXPECT_EQ(dlg.m_nRaceCount, 3);
    EXPECT_EQ(dlg.m_cbRace.GetCount(), 3);
    EXPECT_EQ(dlg.m_cbRace.GetCurSel(), 0);
    EXPECT_EQ(OpenDescriptors(), fds);
    EXPECT_EQ(ReadAll(good), goodBytes);
}

// The about box holds the window: a drop on it then is refused and the list,
// the labels and the grid stay as they were.
TEST_F(AwkwardDrop, DropWhileTheAboutBoxIsOpenIsRefused) {
    RecordBuilder tokyo;
    tokyo.course(4).race(11);
    ASSERT_TRUE(Drop({Write("tokyo.odds", {tokyo})}));
    ASSERT_EQ(dlg.m_nRaceCount, 1);
    RecordBuilder kyoto, hanshin;
    kyoto.course(0).race(1);
    hanshin.course(1).race(2);
    const std::string other = Write("other.odds", {kyoto, hanshin});
    const Shown before = Now();
    const std::string storeBefore(reinterpret_cast<const char*>(dlg.m_aRecords[0].bytes),
                                  odds::kRecordSize);

    bool boxOpen = false;
    bool accepted = true;
    QTimer::singleShot(0, [&] {
        QWidget* box = testdrive::ModalWindow();
        boxOpen = box != nullptr;
        accepted = Drop({other});
        if (box) QTest::keyClick(box, Qt::Key_Return);
    });
    dlg.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);

    ASSERT_TRUE(boxOpen);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(dlg.m_nRaceCount, 1);
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(dlg.m_aRecords[0].bytes), odds::kRecordSize),
        storeBefore);
    EXPECT_TRUE(Now() == before) << "the list, a label or the grid changed";

    // Once the box is closed the same drop is taken.
    ASSERT_TRUE(Drop({other}));
    EXPECT_EQ(dlg.m_nRaceCount, 2);
}

// The same name dropped again after the file was cut to nothing and then
// written anew shows what the file holds at each drop.
TEST_F(AwkwardDrop, FileTruncatedAndRewrittenBetweenDrops) {
    RecordBuilder first, second;
    first.course(4).race(5).created(19980530);
    second.course(4).race(6).created(19980530);
    const std::string path = Write("day.odds", {first, second});
    ASSERT_TRUE(Drop({path}));
    ASSERT_EQ(dlg.m_nRaceCount, 2);

    ASSERT_EQ(::truncate(path.c_str(), 0), 0);
    ASSERT_TRUE(Drop({path}));
    EXPECT_EQ(dlg.m_nRaceCount, 0);
    EXPECT_EQ(dlg.m_cbRace.GetCount(), 0);

    RecordBuilder rewritten;
    rewritten.course(0).race(9).created(19981105);
    ASSERT_TRUE(testsupport::WriteFile(path, rewritten.bytes()));
    ASSERT_TRUE(Drop({path}));
    ASSERT_EQ(dlg.m_nRaceCount, 1);
    EXPECT_EQ(std::memcmp(dlg.m_aRecords[0].bytes, rewritten.record().bytes, odds::kRecordSize), 0);
    const Shown now = Now();
    ASSERT_EQ(now.entries.size(), 1u);
    EXPECT_EQ(now.entries[0], RaceLabel(rewritten.record()).str());
    EXPECT_EQ(now.labels[4], "1998/11/ 5");
}

}  // namespace
