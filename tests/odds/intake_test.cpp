// Records loaded into the store: in file order, up to its last slot, what
// ends a file early, and not a byte read past the store's end.
#include "odds/intake.h"

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/odds/intake_fixture.h"

namespace intaketest {
namespace {

namespace fs = std::filesystem;

// The base case for the checks below: Load gives the number of records stored, and ExpectSlots
// compares ids slot by slot, so a wrong order fails even when the count is right.
TEST_F(IntakeTest, ThreeRecordsInFileOrder) {
    const std::string a = Write("a.dat", Records({1, 2, 3}));
    EXPECT_EQ(Load({a}), 3);
    ExpectSlots({1, 2, 3});
}

TEST_F(IntakeTest, TwoFilesOfTwentyFillTheStoreWithTheFirstSixteenOfTheSecond) {
    // 20 + 20 records meet 36 slots: ids 101 to 116 go in, and 117 to 120 are left out.
    const std::string a = Write("a.dat", RecordRange(1, 20));
    const std::string b = Write("b.dat", RecordRange(101, 120));
    EXPECT_EQ(Load({a, b}), 36);
    std::vector<int> ids = Range(1, 20);
    for (int id : Range(101, 116)) ids.push_back(id);
    ExpectSlots(ids);
}

// The last slot is filled by a file of its own as well as within a file.
TEST_F(IntakeTest, FilesOfThirtyFiveAndOneFillTheStoreToTheLastSlot) {
    // The second file starts with exactly one slot free, so a capacity test that is off by one
    // shows here as 35.
    const std::string a = Write("a.dat", RecordRange(1, 35));
    const std::string b = Write("b.dat", Records({101}));
    EXPECT_EQ(Load({a, b}), 36);
    std::vector<int> ids = Range(1, 35);
    ids.push_back(101);
    ExpectSlots(ids);
}

TEST_F(IntakeTest, LfCrEndsTheFileAndTheNextFileTakesTheSlot) {
    // Record 2 ends in LF CR instead of CR LF. Record 3 behind it is intact but is lost too, since
    // the first bad record ends its file; id 11 then takes the second slot.
    const std::string a =
        Write("a.dat", Rec(1).bytes() + Rec(2).terminator('\n', '\r').bytes() + Rec(3).bytes());
    const std::string b = Write("b.dat", Records({11, 12}));
    EXPECT_EQ(Load({a, b}), 3);
    ExpectSlots({1, 11, 12});
}

TEST_F(IntakeTest, LfOnlyRecordsDoNotCount) {
    std::string lfOnly;
    // Each record loses its two end bytes and gets one LF, so it is one byte short. An item of
    // kRec bytes therefore ends with that LF and the first byte of the next record, not with CR
    // LF, and the file ends at its first item.
    for (int id : {1, 2, 3}) lfOnly += Rec(id).bytes().substr(0, kRec - 2) + "\n";
    ASSERT_EQ(lfOnly.size(), 3 * (kRec - 1));
    const std::string a = Write("lf.dat", lfOnly);
    const std::string b = Write("b.dat", Records({11}));
    EXPECT_EQ(Load({a}), 0);
    EXPECT_EQ(Load({a, b}), 1);
    ExpectSlots({11});
}

TEST_F(IntakeTest, ShortPieceAtTheEndIsIgnored) {
    // Neither tail is a whole record: 100 bytes here, and below a record that lacks just its final
    // byte. The expected 4 is 2 + 1 + 1.
    const std::string a = Write("a.dat", Records({1, 2}) + std::string(100, '7'));
    // All but the last byte of a good record.
    const std::string b = Write("b.dat", Records({11}) + Rec(12).bytes().substr(0, kRec - 1));
    const std::string c = Write("c.dat", Records({21}));
    EXPECT_EQ(Load({a, b, c}), 4);
    ExpectSlots({1, 2, 11, 21});
}

TEST_F(IntakeTest, EmptyFileGivesNoRecord) {
    const std::string e = Write("empty.dat", "");
    const std::string a = Write("a.dat", Records({1}));
    // The empty file stands both before and after the good one, so it must neither take a slot nor
    // stop the names that follow.
    EXPECT_EQ(Load({e, a, e}), 1);
    ExpectSlots({1});
}

TEST_F(IntakeTest, SameFileTwiceLoadsItsRecordsTwice) {
    const std::string a = Write("a.dat", Records({1, 2}));
    // Names are not checked for repeats: two records loaded twice fill four slots.
    EXPECT_EQ(Load({a, a}), 4);
    ExpectSlots({1, 2, 1, 2});
}

TEST_F(IntakeTest, UnopenableNameLeavesNoGap) {
    const std::string a = Write("a.dat", Records({1, 2}));
    const std::string b = Write("b.dat", Records({11}));
    // Bad names stand between and after the good ones. They use no slot, so id 11 follows id 2
    // directly, yet all five names must still be fetched.
    EXPECT_EQ(Load({a, Path("missing.dat"), b, Path("no-such-dir/x.dat"), ""}), 3);
    ExpectSlots({1, 2, 11});
    ExpectEveryNameFetched(5);
}

TEST_F(IntakeTest, DropOfOnlyBadFilesAfterAGoodOneEmptiesTheStore) {
    const std::string good = Write("good.dat", Records({1, 2, 3}));
    // The store must hold records first, or the 0 expected below would prove nothing about the
    // earlier drop being replaced.
    ASSERT_EQ(Load({good}), 3);
    const std::string lf = Write("lf.dat", Rec(4).terminator('\n', '\r').bytes());
    const std::string shortOne = Write("short.dat", Rec(5).bytes().substr(0, 600));
    fs::create_directory(Path("sub"));
    EXPECT_EQ(Load({lf, Path("missing.dat"), shortOne, Path("sub")}), 0);
}

TEST_F(IntakeTest, LaterNamesAreOpenedAndClosedUnreadOnceTheStoreIsFull) {
    const std::string a = Write("a.dat", RecordRange(1, 30));
    const std::string b = Write("b.dat", RecordRange(101, 110));
    const std::string c = Write("c.dat", RecordRange(201, 205));
    // The watch starts after the files are written, so that the opens and closes of Write are not
    // counted.
    DirectoryWatch watch(dir_);
    ASSERT_TRUE(watch.ok());
    const std::optional<long long> before = BytesReadSoFar();

    EXPECT_EQ(Load({a, b, Path("missing.dat"), c, a}), 36);

    const std::optional<long long> after = BytesReadSoFar();
    // Reading the counter itself adds to the counter. Two readings in a row, with no load between
    // them, give the cost of one, which is taken off below.
    const std::optional<long long> probe = BytesReadSoFar();
    std::vector<int> ids = Range(1, 30);
    // 30 records from a.dat leave six slots, so b.dat gives 101 to 106 and its last four records
    // stay out.
    for (int id : Range(101, 106)) ids.push_back(id);
    ExpectSlots(ids);
    ExpectEveryNameFetched(5);

    auto counts = watch.Drain();
    EXPECT_GE(counts["c.dat"].opened, 1);
    EXPECT_GE(counts["c.dat"].closed, 1);
    EXPECT_EQ(counts["c.dat"].accessed, 0) << "a file after the 36th record was read";
    // The file is named twice: opened once to be read, and once more after the store is full.
    EXPECT_EQ(counts["a.dat"].opened, 2);
    EXPECT_EQ(counts["a.dat"].closed, 2);
    EXPECT_EQ(counts["b.dat"].closed, 1);

    // Not a byte past the 36th record: the file it came from is left at once.
    if (before && after && probe) {
        const long long probeCost = *probe - *after;
        EXPECT_NEAR(double(*after - *before - probeCost), double(36 * kRec), 16.0);
    }
}

TEST_F(IntakeTest, SparseFileOfFourGibibytesLoadsItsTwoRecordsAndStops) {
    const std::string s = Write("sparse.dat", Records({1, 2}));
    // Extending the file leaves a hole that reads as zeros. The cast comes before the shift
    // because 4 << 30 does not fit a 32-bit int.
    ASSERT_EQ(::truncate(s.c_str(), off_t(4) << 30), 0);
    const std::string b = Write("b.dat", Records({11}));

    const std::optional<long long> before = BytesReadSoFar();
    EXPECT_EQ(Load({s}), 2);
    const std::optional<long long> after = BytesReadSoFar();
    const std::optional<long long> probe = BytesReadSoFar();
    ExpectSlots({1, 2});

    // Two records and the one item of zeros that ends the file.
    if (before && after && probe) {
        const long long probeCost = *probe - *after;
        EXPECT_NEAR(double(*after - *before - probeCost), double(3 * kRec), 16.0);
    }

    // The zeros end only their own file: the next name is still loaded, into the third slot.
    EXPECT_EQ(Load({s, b}), 3);
    ExpectSlots({1, 2, 11});
}

TEST_F(IntakeTest, SymlinkToAFileLoadsTheFile) {
    const std::string a = Write("a.dat", Records({1, 2}));
    fs::create_symlink(a, Path("link.dat"));
    EXPECT_EQ(Load({Path("link.dat")}), 2);
    ExpectSlots({1, 2});
}

}  // namespace
}  // namespace intaketest
