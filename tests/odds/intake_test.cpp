/*
 * Drops lists of file names on the loader and checks which records land in which slots of the
 * store, how many are counted and which names were asked for. The fixture writes files of numbered
 * records into a scratch folder, runs the loader through a callback that logs each index, and
 * compares the slots with freshly built records of the same ids. Where the result alone can't show
 * how a file was treated, an inotify watch and the kernel's count of read bytes tell whether it
 * was opened, read or closed. Parameterized cases cover odd spellings of names and things that are
 * no regular files, the latter on a second thread so that a blocking open can be broken.
 */
#include "odds/intake.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/record_builder.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RecordBuilder;

// Counts the two terminator bytes too: a record cut by 2 and ended with a lone LF is kRec - 1
// long.
constexpr std::size_t kRec = odds::kRecordSize;

// Serves both as input and as expectation: files are written from it and slots compared against
// it, so an id is enough to tell records apart.
RecordBuilder Rec(int id) { return testsupport::IdRecord(id); }
std::string Records(std::initializer_list<int> ids) { return testsupport::IdRecords(ids); }

// Both ends are included, so 1 to 20 gives 20 records; a first above last gives an empty string.
std::string RecordRange(int first, int last) {
    std::string out;
    for (int id = first; id <= last; ++id) out += Rec(id).bytes();
    return out;
}

// The ids that match RecordRange with the same arguments, for building the expected slots.
std::vector<int> Range(int first, int last) {
    std::vector<int> ids;
    for (int id = first; id <= last; ++id) ids.push_back(id);
    return ids;
}

// Bytes this process has read through read() so far, when the kernel keeps
// the count.
std::optional<long long> BytesReadSoFar() {
    const int fd = ::open("/proc/self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buf[512];
    // Leaves one byte for the terminator that strstr needs. This read is itself added to the count
    // after the text was made, so a caller has to subtract its cost.
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    buf[n] = 0;
    const char* p = std::strstr(buf, "rchar:");
    if (!p) return std::nullopt;
    // Skips the 6 characters of the label; atoll passes over the blank and stops at the line's
    // end.
    return std::atoll(p + 6);
}

// Counts what was done to the files of a directory while it watched.
class DirectoryWatch {
public:
    struct Counts {
        int opened = 0;
        int accessed = 0;
        // Counts closes of descriptors not open for writing, so a file the test itself writes does
        // not show up here.
        int closed = 0;
    };

    // On failure of either step the descriptor ends as -1, which ok() reports. The watch covers
    // the entries directly in the folder, not those of its subfolders, and sees just what happens
    // after this point; create it once the files are written.
    explicit DirectoryWatch(const std::string& dir) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0 &&
            ::inotify_add_watch(fd_, dir.c_str(), IN_OPEN | IN_ACCESS | IN_CLOSE_NOWRITE) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~DirectoryWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;

    bool ok() const { return fd_ >= 0; }

    // Empties the queue of events and sums them by file name. Call it after the load has returned;
    // a second call would report just what came later.
    std::map<std::string, Counts> Drain() {
        std::map<std::string, Counts> counts;
        // The events are read in place through a cast, so the buffer needs their alignment.
        alignas(inotify_event) char buf[8192];
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            // The descriptor is non-blocking, so an empty queue ends the loop with an error
            // instead of waiting for another event.
            if (n <= 0) break;
            for (ssize_t off = 0; off < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
                // An event about the watched folder itself carries no name and is left out.
                if (ev->len > 0) {
                    Counts& c = counts[ev->name];
                    if (ev->mask & IN_OPEN) ++c.opened;
                    // The kernel may merge equal events that follow one another, so this tells
                    // whether a file was read rather than how many times.
                    if (ev->mask & IN_ACCESS) ++c.accessed;
                    if (ev->mask & IN_CLOSE_NOWRITE) ++c.closed;
                }
                // Events vary in size: len is the room taken by the name, padding included, and
                // zero when there is none.
                off += ssize_t(sizeof(inotify_event) + ev->len);
            }
        }
        return counts;
    }

private:
    int fd_ = -1;
};

class IntakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failure here is fatal in SetUp, so googletest does not run the test body without a
        // scratch folder.
        ASSERT_TRUE(scratch_.Make("quillora-intake"));
        dir_ = scratch_.path();
    }
    void TearDown() override {
        for (int fd : heldFds_) ::close(fd);
        scratch_.Remove();
    }

    std::string Path(const std::string& name) const { return scratch_.Path(name); }
    std::string Write(const std::string& name, const std::string& bytes) {
        return scratch_.Write(name, bytes);
    }

    // Runs one drop and returns the loader's count. Log and store are reset first, so several
    // loads in a test don't mix.
    int Load(const std::vector<std::string>& names) {
        fetched_.clear();
        // Without the fill, records left by an earlier load could satisfy ExpectSlots although the
        // loader wrote nothing.
        std::memset(store_, 0xEE, sizeof store_);
        return odds::LoadDroppedFiles(
            unsigned(names.size()),
            [&](unsigned i) {
                fetched_.push_back(i);
                // at() throws if the loader asks for an index beyond the drop.
                return names.at(i);
            },
            store_);
    }

    // Loads on another thread; if the load has not come back after a long
    // while, records the failure and calls unblock until it does, so a file
    // that blocks fails the test instead of hanging it.
    int LoadWatched(const std::vector<std::string>& names, const std::function<void()>& unblock) {
        // The captured references stay valid because this function does not return before the load
        // has ended.
        auto result = std::async(std::launch::async, [&] { return Load(names); });
        if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the load blocked";
            // Repeated, because a load let go once may block again at a later step.
            while (result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
                unblock();
        }
        return result.get();
    }

    // Compares just the leading slots listed in ids and says nothing of those after them; the
    // tests check the returned count for that.
    void ExpectSlots(const std::vector<int>& ids) const {
        for (std::size_t k = 0; k < ids.size(); ++k)
            EXPECT_EQ(std::memcmp(store_[k].bytes, Rec(ids[k]).record().bytes, kRec), 0)
                << "slot " << k << " should hold record " << ids[k];
    }

    // Demands the exact sequence 0 to n - 1: a name skipped, asked for twice or fetched out of
    // order fails.
    void ExpectEveryNameFetched(std::size_t n) const {
        std::vector<unsigned> all;
        for (unsigned i = 0; i < n; ++i) all.push_back(i);
        EXPECT_EQ(fetched_, all);
    }

    testsupport::ScratchDir scratch_;
    std::string dir_;
    // Descriptors that must stay open while the load runs, such as the one keeping a FIFO's data
    // alive. Whoever closes them early must clear the list, or TearDown closes them again.
    std::vector<int> heldFds_;
    std::vector<unsigned> fetched_;
    odds::RaceRecord store_[odds::kStoreSlots];
};

TEST_F(IntakeTest, ThreeRecordsInFileOrder) {
    const std::string a = Write("a.dat", Records({1, 2, 3}));
    EXPECT_EQ(Load({a}), 3);
    ExpectSlots({1, 2, 3});
}

TEST_F(IntakeTest, TwoFilesOfTwentyFillTheStoreWithTheFirstSixteenOfTheSecond) {
    const std::string a = Write("a.dat", RecordRange(1, 20));
    const std::string b = Write("b.dat", RecordRange(101, 120));
    // 20 records of the first file leave 16 of the 36 slots, so 101 to 116 fit and 117 to 120 are
    // dropped.
    EXPECT_EQ(Load({a, b}), 36);
    std::vector<int> ids = Range(1, 20);
    for (int id : Range(101, 116)) ids.push_back(id);
    ExpectSlots(ids);
}

// The last slot is filled by a file of its own as well as within a file.
TEST_F(IntakeTest, FilesOfThirtyFiveAndOneFillTheStoreToTheLastSlot) {
    const std::string a = Write("a.dat", RecordRange(1, 35));
    const std::string b = Write("b.dat", Records({101}));
    EXPECT_EQ(Load({a, b}), 36);
    std::vector<int> ids = Range(1, 35);
    ids.push_back(101);
    ExpectSlots(ids);
}

TEST_F(IntakeTest, LfCrEndsTheFileAndTheNextFileTakesTheSlot) {
    const std::string a =
        Write("a.dat", Rec(1).bytes() + Rec(2).terminator('\n', '\r').bytes() + Rec(3).bytes());
    const std::string b = Write("b.dat", Records({11, 12}));
    // Record 3 is well formed but lies behind the bad piece, so it is not reached; slot 1 goes to
    // record 11, giving 1 + 2 = 3.
    EXPECT_EQ(Load({a, b}), 3);
    ExpectSlots({1, 11, 12});
}

TEST_F(IntakeTest, LfOnlyRecordsDoNotCount) {
    std::string lfOnly;
    // Each piece is one byte short, so the first kRec bytes end in LF and the first byte of the
    // next record, which is not CR LF.
    for (int id : {1, 2, 3}) lfOnly += Rec(id).bytes().substr(0, kRec - 2) + "\n";
    ASSERT_EQ(lfOnly.size(), 3 * (kRec - 1));
    const std::string a = Write("lf.dat", lfOnly);
    const std::string b = Write("b.dat", Records({11}));
    EXPECT_EQ(Load({a}), 0);
    EXPECT_EQ(Load({a, b}), 1);
    ExpectSlots({11});
}

TEST_F(IntakeTest, ShortPieceAtTheEndIsIgnored) {
    const std::string a = Write("a.dat", Records({1, 2}) + std::string(100, '7'));
    // All but the last byte of a good record.
    const std::string b = Write("b.dat", Records({11}) + Rec(12).bytes().substr(0, kRec - 1));
    const std::string c = Write("c.dat", Records({21}));
    // The leftovers of 100 and kRec - 1 bytes take no slot and don't spill into the next file: 2 +
    // 1 + 1 = 4.
    EXPECT_EQ(Load({a, b, c}), 4);
    ExpectSlots({1, 2, 11, 21});
}

TEST_F(IntakeTest, EmptyFileGivesNoRecord) {
    const std::string e = Write("empty.dat", "");
    const std::string a = Write("a.dat", Records({1}));
    // Placed before and after the good file, so it may neither shift the first slot nor add to the
    // count.
    EXPECT_EQ(Load({e, a, e}), 1);
    ExpectSlots({1});
}

TEST_F(IntakeTest, SameFileTwiceLoadsItsRecordsTwice) {
    const std::string a = Write("a.dat", Records({1, 2}));
    EXPECT_EQ(Load({a, a}), 4);
    ExpectSlots({1, 2, 1, 2});
}

TEST_F(IntakeTest, UnopenableNameLeavesNoGap) {
    const std::string a = Write("a.dat", Records({1, 2}));
    const std::string b = Write("b.dat", Records({11}));
    // The names that can't be opened stand between and after the good ones; record 11 must still
    // follow record 2 directly.
    EXPECT_EQ(Load({a, Path("missing.dat"), b, Path("no-such-dir/x.dat"), ""}), 3);
    ExpectSlots({1, 2, 11});
    ExpectEveryNameFetched(5);
}

TEST_F(IntakeTest, DropOfOnlyBadFilesAfterAGoodOneEmptiesTheStore) {
    const std::string good = Write("good.dat", Records({1, 2, 3}));
    // Fills the store first, so the count of 0 below shows that a drop starts over rather than
    // adding to the last one.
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
    // Started after the writes, whose own opens would otherwise be counted.
    DirectoryWatch watch(dir_);
    ASSERT_TRUE(watch.ok());
    const std::optional<long long> before = BytesReadSoFar();

    EXPECT_EQ(Load({a, b, Path("missing.dat"), c, a}), 36);

    const std::optional<long long> after = BytesReadSoFar();
    // A second reading straight after the first measures what one reading adds to the counter, so
    // that it can be taken off the load's figure.
    const std::optional<long long> probe = BytesReadSoFar();
    std::vector<int> ids = Range(1, 30);
    // The 30 records of the first file leave room for six of the second.
    for (int id : Range(101, 106)) ids.push_back(id);
    ExpectSlots(ids);
    ExpectEveryNameFetched(5);

    // Not const, because looking up a name without events inserts zero counts.
    auto counts = watch.Drain();
    EXPECT_GE(counts["c.dat"].opened, 1);
    EXPECT_GE(counts["c.dat"].closed, 1);
    EXPECT_EQ(counts["c.dat"].accessed, 0) << "a file after the 36th record was read";
    // Opened once to be loaded and once more as the last name, after the store was full.
    EXPECT_EQ(counts["a.dat"].opened, 2);
    EXPECT_EQ(counts["a.dat"].closed, 2);
    EXPECT_EQ(counts["b.dat"].closed, 1);

    // Not a byte past the 36th record: the file it came from is left at once.
    if (before && after && probe) {
        const long long probeCost = *probe - *after;
        // The margin of 16 allows for the kernel's text growing by some digits between readings.
        // With 1227-byte records the load should account for 36 * 1227 = 44172 bytes.
        EXPECT_NEAR(double(*after - *before - probeCost), double(36 * kRec), 16.0);
    }
}

TEST_F(IntakeTest, SparseFileOfFourGibibytesLoadsItsTwoRecordsAndStops) {
    const std::string s = Write("sparse.dat", Records({1, 2}));
    // Extends the file with a hole, which reads as zeros and takes no disk space. The cast comes
    // before the shift because 4 << 30 does not fit a 32-bit int.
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
        // The third piece is zeros without CR LF and ends the file, so about 3 * 1227 = 3681 bytes
        // are read instead of four gibibytes.
        EXPECT_NEAR(double(*after - *before - probeCost), double(3 * kRec), 16.0);
    }

    EXPECT_EQ(Load({s, b}), 3);
    ExpectSlots({1, 2, 11});
}

TEST_F(IntakeTest, SymlinkToAFileLoadsTheFile) {
    const std::string a = Write("a.dat", Records({1, 2}));
    fs::create_symlink(a, Path("link.dat"));
    EXPECT_EQ(Load({Path("link.dat")}), 2);
    ExpectSlots({1, 2});
}

// The name reaches the loader whole however long it is; cut to 1023 bytes it
// would name the decoy beside it.
TEST_F(IntakeTest, NameOfOverTenTwentyThreeBytesOpensTheFileItself) {
    std::string deep = dir_;
    while (deep.size() < 900) deep += "/" + std::string(40, 'd');
    // The length comes from many folders of 40 characters, as a single part of a path may have at
    // most 255 bytes.
    ASSERT_TRUE(fs::create_directories(deep));
    // Makes the full name 1106 bytes whatever the scratch folder's length: with a folder part of
    // 920, the file name has 5 + 180 characters and the slash adds one.
    const std::string fileName = "race-" + std::string(1100 - deep.size(), 'r');
    const std::string full = deep + "/" + fileName;
    ASSERT_GT(full.size(), 1023u);
    const std::string cut = full.substr(0, 1023);
    // The last slash must survive the cut at the same place, or the decoy would fall in another
    // folder.
    ASSERT_EQ(cut.rfind('/'), deep.size()) << "the cut name lies beside the real file";

    ASSERT_TRUE(testsupport::WriteFile(full, Records({1, 2, 3})));
    // One record instead of three, so opening the decoy changes the count as well as the slots.
    ASSERT_TRUE(testsupport::WriteFile(cut, Records({9})));

    EXPECT_EQ(Load({full}), 3);
    ExpectSlots({1, 2, 3});
}

// A zero byte inside a name would make the system open the file named by the
// part before it.
TEST_F(IntakeTest, NameWithAZeroByteIsSkipped) {
    const std::string a = Write("a.dat", Records({1, 2}));
    const std::string b = Write("b.dat", Records({11}));
    // Cut at the zero byte, the first name would be a.dat and add records 1 and 2, giving 3
    // instead of 1.
    EXPECT_EQ(Load({a + std::string(1, '\0') + "x", b}), 1);
    ExpectSlots({11});
}

// Names are looked up within their folder, kept open from one name to the
// next: names of several folders in turn, folders that come and go, and names
// whose last part is no file name must still load exactly what they name.
struct NameShapeCase {
    const char* name;
    // The names to drop, made under dir, and the ids the store must then hold.
    std::function<std::vector<std::string>(const std::string& dir)> names;
    // Its size is also the count the load must return.
    std::vector<int> ids;
};

std::ostream& operator<<(std::ostream& os, const NameShapeCase& c) { return os << c.name; }

class NameShapeTest : public IntakeTest, public ::testing::WithParamInterface<NameShapeCase> {
protected:
    // Folders a and b with files 1.dat (records 1, 2 or 11, 12) and 3.dat
    // (record 3 or 13), and a link to folder a.
    void SetUp() override {
        // The base has to run first, since it makes the scratch folder that the paths below lie
        // in.
        IntakeTest::SetUp();
        fs::create_directory(Path("a"));
        fs::create_directory(Path("b"));
        Write("a/1.dat", Records({1, 2}));
        Write("a/3.dat", Records({3}));
        Write("b/1.dat", Records({11, 12}));
        Write("b/3.dat", Records({13}));
        fs::create_directory_symlink(Path("a"), Path("link-to-a"));
    }
};

TEST_P(NameShapeTest, LoadsWhatTheNamesName) {
    const std::vector<std::string> names = GetParam().names(dir_);
    EXPECT_EQ(Load(names), int(GetParam().ids.size()));
    ExpectSlots(GetParam().ids);
    ExpectEveryNameFetched(names.size());
}

const NameShapeCase kNameShapes[] = {
    {"FoldersInTurn",
     [](const std::string& d) {
         // Both folders use the same file names, so a lookup in the folder of the previous name
         // would give the wrong ids rather than fail.
         return std::vector<std::string>{d + "/a/1.dat", d + "/b/1.dat", d + "/a/3.dat",
                                         d + "/b/3.dat"};
     },
     {1, 2, 11, 12, 3, 13}},
    {"RunsAndAlternations",
     [](const std::string& d) {
         // Mixes staying in a folder with changing it, and repeats a file: eight names give ten
         // records, as the two 1.dat files hold two each.
         return std::vector<std::string>{d + "/a/1.dat", d + "/a/3.dat", d + "/b/1.dat",
                                         d + "/a/3.dat", d + "/b/3.dat", d + "/b/3.dat",
                                         d + "/a/3.dat", d + "/b/3.dat"};
     },
     {1, 2, 3, 11, 12, 3, 13, 13, 3, 13}},
    {"MissingFolderBetweenGoodOnes",
     [](const std::string& d) {
         // Two names in a row lie in the missing folder. Neither may be looked up in folder a,
         // which was in use just before and has files of both names.
         return std::vector<std::string>{d + "/a/1.dat", d + "/gone/1.dat", d + "/gone/3.dat",
                                         d + "/a/3.dat"};
     },
     {1, 2, 3}},
    {"SameFolderSpelledOtherwise",
     [](const std::string& d) {
         // Five spellings that all lead to folder a, giving 2 + 1 + 2 + 1 + 1 = 7 records.
         return std::vector<std::string>{d + "/a/1.dat", d + "/a/./3.dat", d + "/b/../a/1.dat",
                                         d + "//a//3.dat", d + "/link-to-a/3.dat"};
     },
     {1, 2, 3, 1, 2, 3, 3}},
    {"LastPartNoFileName",
     [](const std::string& d) {
         // The second name is a file with a slash after it; dropping the slash would load records
         // 1 and 2.
         return std::vector<std::string>{d + "/a/", d + "/a/1.dat/", d + "/a/.", d + "/a/..",
                                         d + "/b/3.dat"};
     },
     {13}},
    {"FileWhereAFolderShouldBe",
     [](const std::string& d) {
         // 3.dat does exist beside 1.dat, so falling back to the parent folder would wrongly add
         // record 3.
         return std::vector<std::string>{d + "/a/1.dat/3.dat", d + "/b/3.dat"};
     },
     {13}},
};

INSTANTIATE_TEST_SUITE_P(Names, NameShapeTest, ::testing::ValuesIn(kNameShapes),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder swapped for another between two drops: each drop looks afresh.
TEST_F(IntakeTest, FolderReplacedBetweenDropsIsLookedUpAfresh) {
    fs::create_directory(Path("a"));
    Write("a/1.dat", Records({1}));
    EXPECT_EQ(Load({Path("a/1.dat")}), 1);
    // The old folder lives on under another name, so a descriptor kept from the first drop would
    // still lead to record 1.
    fs::rename(Path("a"), Path("old"));
    fs::create_directory(Path("a"));
    Write("a/1.dat", Records({5, 6}));
    EXPECT_EQ(Load({Path("a/1.dat")}), 2);
    ExpectSlots({5, 6});
}

// A name without a folder is taken from the working folder.
TEST_F(IntakeTest, NameWithoutAFolderIsTakenFromTheWorkingFolder) {
    Write("here.dat", Records({7}));
    // The working folder belongs to the whole process, so it is put back before the checks and
    // before the scratch folder is removed.
    const std::string before = fs::current_path();
    fs::current_path(dir_);
    const int n = Load({"here.dat"});
    fs::current_path(before);
    EXPECT_EQ(n, 1);
    ExpectSlots({7});
}

struct NonRegularCase {
    const char* name;
    // Makes the thing to drop in dir; may leave descriptors to close in fds.
    std::function<std::string(const std::string& dir, std::vector<int>& fds)> make;
};

std::ostream& operator<<(std::ostream& os, const NonRegularCase& c) { return os << c.name; }

class NonRegularTest : public IntakeTest, public ::testing::WithParamInterface<NonRegularCase> {};

// Dropped between two good files, the name is passed over without blocking
// and without being read.
TEST_P(NonRegularTest, IsSkippedBetweenGoodFiles) {
    const std::string a = Write("a.dat", Records({1}));
    const std::string b = Write("b.dat", Records({2}));
    const std::string odd = GetParam().make(dir_, heldFds_);
    // An empty string means the case could not be set up, which is a failure and not a pass.
    ASSERT_FALSE(odd.empty());

    // Frees a blocked load from either side: closing the held descriptors gives a waiting read its
    // end of file, and opening for writing releases an open that waits for a writer.
    const int n = LoadWatched({a, odd, b}, [&] {
        for (int fd : heldFds_) ::close(fd);
        heldFds_.clear();
        // O_NONBLOCK makes this open fail at once when the FIFO has no reader, so the rescue can't
        // hang itself.
        const int w = ::open(odd.c_str(), O_WRONLY | O_NONBLOCK);
        if (w >= 0) ::close(w);
    });
    // Had the FIFO holding record 50 been read, the count would be 3.
    EXPECT_EQ(n, 2);
    ExpectSlots({1, 2});
}

// After the store is full a later name is still looked at, but one that is no
// regular file is not opened either: opening a device or a FIFO could block or
// have effects of its own.
TEST_P(NonRegularTest, IsNotOpenedOnceTheStoreIsFull) {
    const std::string full = Write("full.dat", RecordRange(1, 36));
    const std::string odd = GetParam().make(dir_, heldFds_);
    ASSERT_FALSE(odd.empty());
    DirectoryWatch watch(dir_);
    ASSERT_TRUE(watch.ok());

    const int n = LoadWatched({full, odd}, [&] {
        for (int fd : heldFds_) ::close(fd);
        heldFds_.clear();
        const int w = ::open(odd.c_str(), O_WRONLY | O_NONBLOCK);
        if (w >= 0) ::close(w);
    });
    EXPECT_EQ(n, 36);
    // Checks all names but the full file, not just the dropped one: opening the link to a FIFO is
    // reported under the FIFO's own name.
    for (const auto& [name, counts] : watch.Drain()) {
        if (name == "full.dat") continue;
        EXPECT_EQ(counts.opened, 0) << name << " was opened";
    }
}

std::string MakeFifo(const std::string& dir) {
    const std::string path = dir + "/pipe";
    return ::mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
}

const NonRegularCase kNonRegular[] = {
    {"FifoWithoutWriter", [](const std::string& dir, std::vector<int>&) { return MakeFifo(dir); }},
    {"FifoHoldingARecord",
     [](const std::string& dir, std::vector<int>& fds) {
         const std::string path = MakeFifo(dir);
         if (path.empty()) return path;
         // Read-write so that opening does not wait for a reader.
         const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
         if (fd < 0) return std::string();
         fds.push_back(fd);
         const std::string rec = Rec(50).bytes();
         // One record fits in a FIFO's buffer, so this write completes without a reader; a short
         // write makes the setup fail.
         if (::write(fd, rec.data(), rec.size()) != ssize_t(rec.size())) return std::string();
         return path;
     }},
    {"Directory",
     [](const std::string& dir, std::vector<int>&) {
         const std::string path = dir + "/sub";
         return ::mkdir(path.c_str(), 0700) == 0 ? path : std::string();
     }},
    {"UnixSocket",
     [](const std::string& dir, std::vector<int>& fds) {
         const std::string path = dir + "/sock";
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         // The terminator must fit too, so a path exactly as long as the field is refused as well.
         if (path.size() >= sizeof addr.sun_path) return std::string();
         std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
         const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         if (fd < 0) return std::string();
         // Handed over before bind, so that TearDown closes the socket even if bind fails.
         fds.push_back(fd);
         // bind is what creates the socket's entry in the folder.
         if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
             return std::string();
         return path;
     }},
    {"SymlinkToFifo",
     [](const std::string& dir, std::vector<int>&) {
         const std::string fifo = MakeFifo(dir);
         // The link's target decides: a link to a regular file loads, as another test shows, while
         // this one must be passed over.
         const std::string path = dir + "/fifo-link";
         if (fifo.empty() || ::symlink(fifo.c_str(), path.c_str()) != 0) return std::string();
         return path;
     }},
};

INSTANTIATE_TEST_SUITE_P(Kinds, NonRegularTest, ::testing::ValuesIn(kNonRegular),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
