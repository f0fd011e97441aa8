// Drops as other programs send them: a text/uri-list of raw bytes, read by
// the window into the names the intake opens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDragLeaveEvent>
#include <QTemporaryDir>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "odds/record.h"
#include "res/quillora_res.h"
#include "tests/support/record_builder.h"
#include "tests/ui/dialog_driver.h"
#include "ui/QuilloraDlg.h"

using testdrive::Widget;

namespace {

struct UriListCase {
    const char* name;
    // "@" stands for the test folder's path, "^" for this machine's name.
    std::string list;
    std::vector<std::pair<std::string, int>> files;  // raw name, race number
    bool taken;
    std::vector<int> races;  // race numbers of the store, in order
};

void PrintTo(const UriListCase& c, std::ostream* os) { *os << c.name; }

std::string HostName() {
    char name[HOST_NAME_MAX + 1] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

const std::vector<std::pair<std::string, int>> kAB = {{"a.dat", 1}, {"b.dat", 2}};

const UriListCase kUriLists[] = {
    {"ShiftJisNameInLowercaseHex",
     "file://@/%93%8c%8b%9e.dat\r\n",
     {{"\x93\x8c\x8b\x9e.dat", 3}},
     true,
     {3}},
    {"Latin1NameInUppercaseHex", "file://@/caf%E9.dat\r\n", {{"caf\xe9.dat", 4}}, true, {4}},
    {"Utf8Name",
     "file://@/%E6%9D%B1%E4%BA%AC.dat\r\n",
     {{"\xe6\x9d\xb1\xe4\xba\xac.dat", 5}},
     true,
     {5}},
    {"EncodedBlankQuoteHashQueryBackslashTabCrLf",
     "file://@/a%20%22b%22%27%23%3F%5C%09%0D%0A.dat\r\n",
     {{"a \"b\"'#?\\\t\r\n.dat", 6}},
     true,
     {6}},
    {"EncodedPercentIsDecodedOnce",
     "file://@/%2541.dat\r\n",
     {{"%41.dat", 1}, {"A.dat", 2}},
     true,
     {1}},
    {"PercentWithoutHexStandsForItself",
     "file://@/100%.dat\r\nfile://@/%zz.dat\r\n",
     {{"100%.dat", 1}, {"%zz.dat", 2}},
     true,
     {1, 2}},
    {"ZeroByteNamesNoFileNotItsPrefix",
     "file://@/a.dat%00.txt\r\nfile://@/b.dat\r\n",
     kAB,
     true,
     {2}},
    {"LocalhostAndNoAuthorityAndThisMachine",
     "FILE://LocalHost@/a.dat\r\nfile:@/b.dat\r\nfile://^@/a.dat\r\n",
     kAB,
     true,
     {1, 2, 1}},
    {"OtherHostsAndOtherSchemesIgnored",
     "file://elsewhere.example@/a.dat\r\nhttps://example.org@/a.dat\r\nsmb://^@/a.dat\r\n"
     "file://@/b.dat\r\n",
     kAB,
     true,
     {2}},
    {"CommentsAndBlankLinesSkipped", "# file://@/a.dat\r\n\r\nfile://@/b.dat\r\n", kAB, true, {2}},
    {"LastLineWithoutCrLf", "file://@/b.dat\r\nfile://@/a.dat", kAB, true, {2, 1}},
    {"LineFeedsAlone", "file://@/a.dat\nfile://@/b.dat\n", kAB, true, {1, 2}},
    {"QueryAndFragmentEndThePath",
     "file://@/a.dat?x=1\r\nfile://@/b.dat#top\r\n",
     kAB,
     true,
     {1, 2}},
    {"OnlyCommentsAndForeignNamesRefused",
     "# file://@/a.dat\r\nhttps://example.org/a.dat\r\nfile:a.dat\r\n",
     kAB,
     false,
     {}},
    {"OnlyAZeroByteNameRefused", "file://@/a.dat%00\r\n", kAB, false, {}},
};

class DropFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(dlg.Create(IDD_MAIN));
        QApplication::processEvents();
    }

    std::string Folder() const { return QFile::encodeName(dir.path()).toStdString(); }

    void WriteRace(const std::string& name, int race) {
        testsupport::RecordBuilder r;
        r.race(race);
        ASSERT_TRUE(testsupport::WriteFile(Folder() + "/" + name, r.bytes())) << name;
    }

    QByteArray Expand(const std::string& list) const {
        std::string out;
        for (char c : list) {
            if (c == '@')
                out += Folder();
            else if (c == '^')
                out += HostName();
            else
                out += c;
        }
        return QByteArray(out.data(), qsizetype(out.size()));
    }

    std::vector<int> StoreRaces() const {
        std::vector<int> races;
        for (int k = 0; k < dlg.m_nRaceCount; ++k)
            races.push_back(odds::ReadNumField(dlg.m_aRecords[k].at(odds::field::kRaceNo), 2));
        return races;
    }

    QTemporaryDir dir;
    CQuilloraDlg dlg;
};

class UriListDrop : public DropFixture, public ::testing::WithParamInterface<UriListCase> {};

TEST_P(UriListDrop, LoadsTheFilesTheListNames) {
    const UriListCase& c = GetParam();
    for (const auto& [name, race] : c.files) ASSERT_NO_FATAL_FAILURE(WriteRace(name, race));
    // A race already shown tells a refused drag from a drop that loaded nothing.
    ASSERT_NO_FATAL_FAILURE(WriteRace("shown.dat", 9));
    ASSERT_TRUE(testdrive::DropUriList(Widget(dlg), Expand("file://@/shown.dat\r\n")));
    ASSERT_EQ(StoreRaces(), std::vector<int>{9});

    EXPECT_EQ(testdrive::DropUriList(Widget(dlg), Expand(c.list)), c.taken);
    EXPECT_EQ(StoreRaces(), c.taken ? c.races : std::vector<int>{9});
}

INSTANTIATE_TEST_SUITE_P(Lists, UriListDrop, ::testing::ValuesIn(kUriLists),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts every fetch of the drag's data, as each one is a round trip to the
// drag's source under X.
class CountingMimeData : public QMimeData {
public:
    mutable int fetches = 0;

protected:
    QVariant retrieveData(const QString& type, QMetaType metaType) const override {
        ++fetches;
        return QMimeData::retrieveData(type, metaType);
    }
};

class DragOverTheWindow : public DropFixture {};

// The drag is taken by the types it offers: its data, a question to the
// source that may never be answered, is read once, at the drop.
TEST_F(DragOverTheWindow, OnlyTheDropReadsTheDragsData) {
    ASSERT_NO_FATAL_FAILURE(WriteRace("a.dat", 1));
    CountingMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"), Expand("file://@/a.dat\r\n"));
    QWidget* target = Widget(dlg);
    QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    EXPECT_EQ(mime.fetches, 0) << "entering read the drag's data";
    for (int k = 0; k < 20; ++k) {
        at += QPoint(20, 10);
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        EXPECT_TRUE(move.isAccepted()) << "move " << k;
        EXPECT_EQ(move.dropAction(), Qt::CopyAction);
    }
    EXPECT_EQ(mime.fetches, 0) << "the moves read the drag's data";
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(mime.fetches, 1);
    EXPECT_EQ(StoreRaces(), std::vector<int>{1});
}

// A drag that offers no list of files is refused on entering and stays so,
// its data never read.
TEST_F(DragOverTheWindow, RefusedOnEnteringStaysRefusedWhileMoving) {
    CountingMimeData mime;
    mime.setData(QStringLiteral("text/plain"), "/tmp/a.dat\n");
    QWidget* target = Widget(dlg);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDragMoveEvent move(QPoint(30, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    EXPECT_FALSE(move.isAccepted());
    EXPECT_EQ(mime.fetches, 0);
}

// A list that names no local file is taken by its type and, at the drop,
// gives nothing: the drop is not taken and what was loaded stays.
TEST_F(DragOverTheWindow, AListOfNoLocalFileIsNotTakenAtTheDrop) {
    ASSERT_NO_FATAL_FAILURE(WriteRace("shown.dat", 9));
    ASSERT_TRUE(testdrive::DropUriList(Widget(dlg), Expand("file://@/shown.dat\r\n")));
    CountingMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"), "https://example.org/a.dat\r\n");
    QWidget* target = Widget(dlg);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(mime.fetches, 1);
    EXPECT_EQ(StoreRaces(), std::vector<int>{9});
}

TEST_F(DragOverTheWindow, ADragThatLeftDropsNothing) {
    ASSERT_NO_FATAL_FAILURE(WriteRace("a.dat", 1));
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"), Expand("file://@/a.dat\r\n"));
    QWidget* target = Widget(dlg);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(dlg.m_nRaceCount, 0);
}

}  // namespace
