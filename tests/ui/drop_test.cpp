// Drops as other programs send them: a text/uri-list of raw bytes, read by
// the window into the names the intake opens.
#include <gtest/gtest.h>

#include <QDragLeaveEvent>
#include <QTemporaryDir>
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

// The reading of the list itself is tested on its own; these cases take
// names a toolkit would re-encode all the way to the files they open.
struct UriListCase {
    const char* name;
    // "@" stands for the test folder's path.
    std::string list;
    // Names are raw bytes, not necessarily UTF-8; the number is written into the file's single
    // record and identifies it once loaded.
    std::vector<std::pair<std::string, int>> files;  // raw name, race number
    // Follows the order of the list, not of files: the second case names b.dat before a.dat and so
    // expects 2, then 1.
    std::vector<int> races;                          // race numbers of the store, in order
};

void PrintTo(const UriListCase& c, std::ostream* os) { *os << c.name; }

// The first case spells one name in percent escapes and one in raw bytes; %93%8c%8b%9e must decode
// to the four bytes of the file holding race 3. In the C++ literals a \x escape takes in every hex
// digit after it, so a name's last escape must be followed by something else, here the dot.
const UriListCase kUriLists[] = {
    {"ShiftJisNameInLowercaseHex",
     "file://@/%93%8c%8b%9e.dat\r\nfile://@/\x93\xfa.dat\r\n",
     {{"\x93\x8c\x8b\x9e.dat", 3}, {"\x93\xfa.dat", 4}},
     {3, 4}},
    {"LineFeedsAloneAndLastLineWithoutOne",
     "file://@/b.dat\nfile://@/a.dat",
     {{"a.dat", 1}, {"b.dat", 2}},
     {2, 1}},
};

// Gives each test a real main window and its own temporary folder, with helpers to write one-race
// files and read back which races were loaded.
class DropFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(dlg.Create(IDD_MAIN));
        QApplication::processEvents();
    }

    // Kept as bytes so that raw file names can be appended without passing through QString, which
    // would not preserve bytes that are invalid in the file name encoding.
    std::string Folder() const { return QFile::encodeName(dir.path()).toStdString(); }

    // A failed ASSERT in here returns only from this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void WriteRace(const std::string& name, int race) {
        testsupport::RecordBuilder r;
        r.race(race);
        ASSERT_TRUE(testsupport::WriteFile(Folder() + "/" + name, r.bytes())) << name;
    }

    QByteArray Expand(const std::string& list) const {
        std::string out;
        for (char c : list) out += c == '@' ? Folder() : std::string(1, c);
        return QByteArray(out.data(), qsizetype(out.size()));
    }

    std::vector<int> StoreRaces() const {
        std::vector<int> races;
        // Only the first m_nRaceCount slots are read; whatever lies beyond them is not part of the
        // loaded set.
        for (int k = 0; k < dlg.m_nRaceCount; ++k)
            races.push_back(odds::ReadNumField(dlg.m_aRecords[k].at(odds::field::kRaceNo), 2));
        return races;
    }

    // Declared before dlg and so destroyed after it: the folder outlasts the window that opened
    // files in it.
    QTemporaryDir dir;
    CQuilloraDlg dlg;
};

// DropFixture is already a Test, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second Test base.
class UriListDrop : public DropFixture, public ::testing::WithParamInterface<UriListCase> {};

TEST_P(UriListDrop, LoadsTheFilesTheListNames) {
    const UriListCase& c = GetParam();
    for (const auto& [name, race] : c.files) ASSERT_NO_FATAL_FAILURE(WriteRace(name, race));
    // The drop replaces the race already shown.
    ASSERT_NO_FATAL_FAILURE(WriteRace("shown.dat", 9));
    ASSERT_TRUE(testdrive::DropUriList(Widget(dlg), Expand("file://@/shown.dat\r\n")));
    // Proves that race 9 was really loaded, so that its absence after the next drop shows a
    // replacement and not an append.
    ASSERT_EQ(StoreRaces(), std::vector<int>{9});

    EXPECT_TRUE(testdrive::DropUriList(Widget(dlg), Expand(c.list)));
    EXPECT_EQ(StoreRaces(), c.races);
}

INSTANTIATE_TEST_SUITE_P(Lists, UriListDrop, ::testing::ValuesIn(kUriLists),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts every fetch of the drag's data, as each one is a round trip to the
// drag's source under X.
class CountingMimeData : public QMimeData {
public:
    // Mutable because retrieveData, which counts, is const.
    mutable int fetches = 0;

protected:
    // QMimeData's readers, such as data() and urls(), get their data through this virtual
    // function, so a fetch is counted whichever of them the window uses.
    QVariant retrieveData(const QString& type, QMetaType metaType) const override {
        ++fetches;
        return QMimeData::retrieveData(type, metaType);
    }
};

class DragOverTheWindow : public DropFixture {};

TEST_F(DragOverTheWindow, MovesDoNotReadTheDragsDataAndTheDropReadsItOnce) {
    ASSERT_NO_FATAL_FAILURE(WriteRace("a.dat", 1));
    CountingMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"), Expand("file://@/a.dat\r\n"));
    QWidget* target = Widget(dlg);
    QPoint at(10, 10);
    // The events are sent one by one, not through the driver, so that the count can be checked
    // between them.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    EXPECT_EQ(mime.fetches, 1);
    for (int k = 0; k < 20; ++k) {
        // Every move goes to a new point, from (30, 20) to (410, 210), so the window has a changed
        // position to answer each time.
        at += QPoint(20, 10);
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        EXPECT_TRUE(move.isAccepted()) << "move " << k;
        EXPECT_EQ(move.dropAction(), Qt::CopyAction);
    }
    EXPECT_EQ(mime.fetches, 1) << "the moves read the drag's data";
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // One fetch on entering and one for the drop, with none for the twenty moves between.
    EXPECT_EQ(mime.fetches, 2);
    EXPECT_EQ(StoreRaces(), std::vector<int>{1});
}

TEST_F(DragOverTheWindow, RefusedOnEnteringStaysRefusedWhileMoving) {
    CountingMimeData mime;
    // A web address names no local file, so the window has nothing it could open.
    mime.setData(QStringLiteral("text/uri-list"), "https://example.org/a.dat\r\n");
    QWidget* target = Widget(dlg);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDragMoveEvent move(QPoint(30, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    EXPECT_FALSE(move.isAccepted());
    // The move is refused from what was learned on entering, without a second fetch.
    EXPECT_EQ(mime.fetches, 1);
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
    // Leaving must undo the acceptance given on entering; the drop that follows has no new enter
    // event before it and is therefore refused, although its data names a loadable file.
    QApplication::sendEvent(target, &leave);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(dlg.m_nRaceCount, 0);
}

}  // namespace
