// Names as a drop gives them: long ones, broken ones, folders in turn, and
// names of things that are no regular file.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "odds/intake.h"
#include "tests/odds/intake_fixture.h"

namespace intaketest {
namespace {

namespace fs = std::filesystem;

// The name reaches the loader whole however long it is; cut to 1023 bytes it
// would name the decoy beside it.
TEST_F(IntakeTest, NameOfOverTenTwentyThreeBytesOpensTheFileItself) {
    std::string deep = dir_;
    while (deep.size() < 900) deep += "/" + std::string(40, 'd');
    ASSERT_TRUE(fs::create_directories(deep));
    const std::string fileName = "race-" + std::string(1100 - deep.size(), 'r');
    const std::string full = deep + "/" + fileName;
    ASSERT_GT(full.size(), 1023u);
    const std::string cut = full.substr(0, 1023);
    ASSERT_EQ(cut.rfind('/'), deep.size()) << "the cut name lies beside the real file";

    ASSERT_TRUE(testsupport::WriteFile(full, Records({1, 2, 3})));
    ASSERT_TRUE(testsupport::WriteFile(cut, Records({9})));

    EXPECT_EQ(Load({full}), 3);
    ExpectSlots({1, 2, 3});
}

// A zero byte inside a name would make the system open the file named by the
// part before it.
TEST_F(IntakeTest, NameWithAZeroByteIsSkipped) {
    const std::string a = Write("a.dat", Records({1, 2}));
    const std::string b = Write("b.dat", Records({11}));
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
    std::vector<int> ids;
};

std::ostream& operator<<(std::ostream& os, const NameShapeCase& c) { return os << c.name; }

class NameShapeTest : public IntakeTest, public ::testing::WithParamInterface<NameShapeCase> {
protected:
    // Folders a and b with files 1.dat (records 1, 2 or 11, 12) and 3.dat
    // (record 3 or 13), and a link to folder a.
    void SetUp() override {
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
         return std::vector<std::string>{d + "/a/1.dat", d + "/b/1.dat", d + "/a/3.dat",
                                         d + "/b/3.dat"};
     },
     {1, 2, 11, 12, 3, 13}},
    {"RunsAndAlternations",
     [](const std::string& d) {
         return std::vector<std::string>{d + "/a/1.dat", d + "/a/3.dat", d + "/b/1.dat",
                                         d + "/a/3.dat", d + "/b/3.dat", d + "/b/3.dat",
                                         d + "/a/3.dat", d + "/b/3.dat"};
     },
     {1, 2, 3, 11, 12, 3, 13, 13, 3, 13}},
    {"MissingFolderBetweenGoodOnes",
     [](const std::string& d) {
         return std::vector<std::string>{d + "/a/1.dat", d + "/gone/1.dat", d + "/gone/3.dat",
                                         d + "/a/3.dat"};
     },
     {1, 2, 3}},
    {"SameFolderSpelledOtherwise",
     [](const std::string& d) {
         return std::vector<std::string>{d + "/a/1.dat", d + "/a/./3.dat", d + "/b/../a/1.dat",
                                         d + "//a//3.dat", d + "/link-to-a/3.dat"};
     },
     {1, 2, 3, 1, 2, 3, 3}},
    {"LastPartNoFileName",
     [](const std::string& d) {
         return std::vector<std::string>{d + "/a/", d + "/a/1.dat/", d + "/a/.", d + "/a/..",
                                         d + "/b/3.dat"};
     },
     {13}},
    {"FileWhereAFolderShouldBe",
     [](const std::string& d) {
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
    fs::rename(Path("a"), Path("old"));
    fs::create_directory(Path("a"));
    Write("a/1.dat", Records({5, 6}));
    EXPECT_EQ(Load({Path("a/1.dat")}), 2);
    ExpectSlots({5, 6});
}

// A name without a folder is taken from the working folder.
TEST_F(IntakeTest, NameWithoutAFolderIsTakenFromTheWorkingFolder) {
    Write("here.dat", Records({7}));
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
    ASSERT_FALSE(odd.empty());

    const int n = LoadWatched({a, odd, b}, [&] {
        for (int fd : heldFds_) ::close(fd);
        heldFds_.clear();
        const int w = ::open(odd.c_str(), O_WRONLY | O_NONBLOCK);
        if (w >= 0) ::close(w);
    });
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
         if (path.size() >= sizeof addr.sun_path) return std::string();
         std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
         const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         if (fd < 0) return std::string();
         fds.push_back(fd);
         if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
             return std::string();
         return path;
     }},
    {"SymlinkToFifo",
     [](const std::string& dir, std::vector<int>&) {
         const std::string fifo = MakeFifo(dir);
         const std::string path = dir + "/fifo-link";
         if (fifo.empty() || ::symlink(fifo.c_str(), path.c_str()) != 0) return std::string();
         return path;
     }},
};

INSTANTIATE_TEST_SUITE_P(Kinds, NonRegularTest, ::testing::ValuesIn(kNonRegular),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace intaketest
