// Drops the file system makes awkward: devices, names that fail to open for
// each reason the kernel gives, reads that fail, descriptors run out, and
// files of every length. The good files around them must load, nothing may
// hang, and no dropped file may change.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "odds/intake.h"
#include "tests/support/record_builder.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RecordBuilder;

constexpr std::size_t kRec = odds::kRecordSize;
constexpr auto kWatchdog = std::chrono::seconds(10);

RecordBuilder Rec(int id) { return testsupport::IdRecord(id); }
std::string Records(std::initializer_list<int> ids) { return testsupport::IdRecords(ids); }

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

using Store = odds::RaceRecord[odds::kStoreSlots];

int LoadInto(const std::vector<std::string>& names, Store& store) {
    std::memset(store, 0xEE, sizeof store);
    return odds::LoadDroppedFiles(
        unsigned(names.size()), [&](unsigned i) { return names.at(i); }, store);
}

bool StoreHolds(const Store& store, const std::vector<int>& ids) {
    for (std::size_t k = 0; k < ids.size(); ++k)
        if (std::memcmp(store[k].bytes, Rec(ids[k]).record().bytes, kRec) != 0) return false;
    return true;
}

// What a dropped file must still be after the drop.
struct FileState {
    std::string bytes;
    timespec mtime{};
};

std::optional<FileState> Snapshot(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileState{ReadAll(path), st.st_mtim};
}

class BadInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.Make("quillora-bad"));
        dir_ = scratch_.path();
    }
    void TearDown() override { scratch_.Remove(); }

    std::string Path(const std::string& name) const { return scratch_.Path(name); }
    std::string Write(const std::string& name, const std::string& bytes) {
        return scratch_.Write(name, bytes);
    }

    int Load(const std::vector<std::string>& names) { return LoadInto(names, store_); }

    // A load that has not come back after a long while ends the test process
    // with a message: the blocked thread still writes into the fixture.
    std::optional<int> LoadWithin(const std::vector<std::string>& names) {
        auto result = std::async(std::launch::async, [this, names] { return Load(names); });
        if (result.wait_for(kWatchdog) != std::future_status::ready) {
            std::fprintf(stderr, "the load blocked\n");
            std::fflush(stderr);
            std::_Exit(1);
        }
        return result.get();
    }

    void ExpectSlots(const std::vector<int>& ids) const {
        for (std::size_t k = 0; k < ids.size(); ++k)
            EXPECT_EQ(std::memcmp(store_[k].bytes, Rec(ids[k]).record().bytes, kRec), 0)
                << "slot " << k << " should hold record " << ids[k];
    }

    // Runs fn in a child process (as another user, with other limits) and
    // returns its exit code, or -1 when it crashed or did not end in time.
    static int InChild(const std::function<int()>& fn) {
        const pid_t pid = ::fork();
        if (pid < 0) return -1;
        if (pid == 0) ::_exit(fn());
        const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
        int st = 0;
        while (::waitpid(pid, &st, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the child blocked";
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &st, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!WIFEXITED(st)) {
            ADD_FAILURE() << "the child died by signal " << WTERMSIG(st);
            return -1;
        }
        return WEXITSTATUS(st);
    }

    testsupport::ScratchDir scratch_;
    std::string dir_;
    odds::RaceRecord store_[odds::kStoreSlots];
};

// How the name fails: its open gives the errno, or the open works and the
// first read gives it; 0 when both succeed (a device the loader must pass over).
enum class Probe { Open, Read, None };

struct BadNameCase {
    const char* name;
    std::function<std::string(const std::string& dir)> make;
    Probe probe;
    int error;
};

std::ostream& operator<<(std::ostream& os, const BadNameCase& c) { return os << c.name; }

int ErrnoOf(const std::string& path, Probe probe) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = 0;
    if (probe == Probe::Read) {
        char buf[16];
        if (::read(fd, buf, sizeof buf) < 0) err = errno;
    }
    ::close(fd);
    return err;
}

class BadNameTest : public BadInputTest, public ::testing::WithParamInterface<BadNameCase> {};

TEST_P(BadNameTest, IsPassedOverAndTheGoodFilesAroundItLoad) {
    const BadNameCase& c = GetParam();
    const std::string a = Write("a.dat", Records({1, 2}));
    const std::string b = Write("b.dat", Records({3}));
    const std::string odd = c.make(dir_);
    ASSERT_FALSE(odd.empty());
    if (c.probe != Probe::None) {
        ASSERT_EQ(ErrnoOf(odd, c.probe), c.error) << std::strerror(c.error);
    }

    // Only files of the test's own are compared; the system's are not ours.
    const auto state = [&] {
        std::vector<std::optional<FileState>> s{Snapshot(a), Snapshot(b)};
        if (odd.rfind(dir_, 0) == 0) s.push_back(Snapshot(odd));
        return s;
    };
    const auto before = state();
    EXPECT_EQ(LoadWithin({a, odd, b, odd}), 3);
    ExpectSlots({1, 2, 3});

    const auto after = state();
    for (std::size_t k = 0; k < before.size(); ++k) {
        ASSERT_EQ(before[k].has_value(), after[k].has_value());
        if (!before[k]) continue;
        EXPECT_EQ(after[k]->bytes, before[k]->bytes) << "file " << k << " changed";
        EXPECT_EQ(after[k]->mtime.tv_sec, before[k]->mtime.tv_sec);
        EXPECT_EQ(after[k]->mtime.tv_nsec, before[k]->mtime.tv_nsec);
    }
}

std::string Symlink(const std::string& target, const std::string& path) {
    return ::symlink(target.c_str(), path.c_str()) == 0 ? path : std::string();
}

const BadNameCase kBadNames[] = {
    {"DevNull", [](const std::string&) { return std::string("/dev/null"); }, Probe::None, 0},
    {"DevZero", [](const std::string&) { return std::string("/dev/zero"); }, Probe::None, 0},
    {"SymlinkLoop",
     [](const std::string& dir) {
         Symlink(dir + "/loop-b", dir + "/loop-a");
         return Symlink(dir + "/loop-a", dir + "/loop-b");
     },
     Probe::Open, ELOOP},
    {"DanglingSymlink",
     [](const std::string& dir) { return Symlink(dir + "/gone.dat", dir + "/dangling"); },
     Probe::Open, ENOENT},
    {"NamePartOver255Bytes",
     [](const std::string& dir) { return dir + "/" + std::string(256, 'n'); }, Probe::Open,
     ENAMETOOLONG},
    {"NameOver4095Bytes",
     [](const std::string& dir) {
         std::string p = dir;
         while (p.size() < 4200) p += "/" + std::string(200, 'd');
         return p;
     },
     Probe::Open, ENAMETOOLONG},
    {"FileInPlaceOfAFolder", [](const std::string& dir) { return dir + "/a.dat/x.dat"; },
     Probe::Open, ENOTDIR},
    // A regular file to stat whose reads fail at once: the process's own
    // memory at address 0, which is never mapped.
    {"ReadFailsWithEio", [](const std::string&) { return std::string("/proc/self/mem"); },
     Probe::Read, EIO},
};

INSTANTIATE_TEST_SUITE_P(Names, BadNameTest, ::testing::ValuesIn(kBadNames),
                         [](const auto& info) { return std::string(info.param.name); });

// A file the user may not read. Root reads everything, so there the drop is
// made by an unprivileged user in a child process.
TEST_F(BadInputTest, FileWithoutReadPermissionIsSkipped) {
    const std::string a = Write("a.dat", Records({1, 2}));
    const std::string locked = Write("locked.dat", Records({9}));
    const std::string b = Write("b.dat", Records({3}));
    for (const std::string& p : {a, b}) ASSERT_EQ(::chmod(p.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0200), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    const auto lockedBefore = Snapshot(locked);
    ASSERT_TRUE(lockedBefore);

    constexpr uid_t kNobody = 65534;
    // Exit codes of the child: what it found.
    enum { kLoaded = 0, kNoSetuid = 10, kStillReadable = 11, kWrongErrno = 12, kWrongLoad = 13 };
    const bool asRoot = ::geteuid() == 0;
    auto drop = [&]() -> int {
        if (asRoot && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) return kNoSetuid;
        if (ErrnoOf(locked, Probe::Open) != EACCES) return kStillReadable;
        if (Load({a, locked, b}) != 3 || !StoreHolds(store_, {1, 2, 3})) return kWrongLoad;
        return kLoaded;
    };
    const int code = asRoot ? InChild(drop) : drop();
    if (code == kNoSetuid) GTEST_SKIP() << "running as root and cannot become user 65534";
    if (code == kStillReadable)
        GTEST_SKIP() << "this user reads files of mode 0200 (a capability overrides the mode)";
    EXPECT_EQ(code, kLoaded);

    const auto lockedAfter = Snapshot(locked);
    ASSERT_TRUE(lockedAfter);
    EXPECT_EQ(lockedAfter->bytes, lockedBefore->bytes);
    EXPECT_EQ(lockedAfter->mtime.tv_sec, lockedBefore->mtime.tv_sec);
    EXPECT_EQ(lockedAfter->mtime.tv_nsec, lockedBefore->mtime.tv_nsec);
}

// With no descriptor left no file opens and nothing loads; as soon as one is
// free again the same drop loads whole, so the failed drop kept none. Nothing
// in the child calls through the fixture: a sanitized build checks such calls
// with the help of descriptors, which are gone there.
TEST_F(BadInputTest, OpenFileLimitExhaustedLoadsNothingAndLeaksNothing) {
    const std::string a = Write("a.dat", Records({1, 2}));
    const std::string b = Write("b.dat", Records({3}));
    enum { kOk = 0, kNoLimit = 10, kLoadedWhileFull = 11, kWrongLoad = 12, kLeaked = 13 };
    static Store store;
    const int code = InChild([&]() -> int {
        rlimit lim{64, 64};
        if (::setrlimit(RLIMIT_NOFILE, &lim) != 0) return kNoLimit;
        std::vector<int> held;
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) break;
            held.push_back(fd);
        }
        if (errno != EMFILE) return kNoLimit;
        for (int round = 0; round < 3; ++round)
            if (LoadInto({a, b, a}, store) != 0) return kLoadedWhileFull;
        ::close(held.back());
        held.pop_back();
        if (LoadInto({a, b, a}, store) != 5 || !StoreHolds(store, {1, 2, 3, 1, 2}))
            return kWrongLoad;
        // The one free descriptor is free again after the load.
        const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (probe < 0) return kLeaked;
        ::close(probe);
        for (int fd : held) ::close(fd);
        return kOk;
    });
    EXPECT_EQ(code, kOk);
}

// A file's bytes and the records the loader must take from them: every whole
// 1227-byte piece from the start that ends in CR LF, up to the first that
// does not.
struct Expected {
    int count = 0;
    std::vector<std::string> records;
};

Expected Model(const std::string& bytes) {
    Expected e;
    for (std::size_t off = 0; off + kRec <= bytes.size() && e.count < int(odds::kStoreSlots);
         off += kRec) {
        if (bytes[off + kRec - 2] != '\r' || bytes[off + kRec - 1] != '\n') break;
        e.records.push_back(bytes.substr(off, kRec));
        ++e.count;
    }
    return e;
}

// How a generated piece ends after its body of 1225 arbitrary bytes.
enum class Ending { CrLf, CrThenOther, OtherThenLf, LfAlone, Nothing };

std::string Piece(std::mt19937& rng, Ending ending) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::string piece(kRec - 2, '\0');
    for (char& ch : piece) ch = char(byte(rng));
    const auto other = [&](char unlike) {
        char ch;
        do ch = char(byte(rng));
        while (ch == unlike);
        return ch;
    };
    switch (ending) {
        case Ending::CrLf:
            return piece + "\r\n";
        case Ending::CrThenOther:
            return piece + '\r' + other('\n');
        case Ending::OtherThenLf:
            return piece + other('\r') + '\n';
        case Ending::LfAlone:
            return piece + '\n';
        case Ending::Nothing:
            break;
    }
    return piece;
}

// Two good pieces of arbitrary bodies, then a piece with each ending in turn
// and a good one after it, cut at every length from nothing to a little over
// three records; a good file after the cut file must always take the next
// slot. The cuts shorter than the third piece are the same for every ending
// and are made once.
TEST_F(BadInputTest, ArbitraryBytesOfEveryLengthLoadWhatTheModelSays) {
    std::mt19937 rng(20261218);
    const std::string head = Piece(rng, Ending::CrLf) + Piece(rng, Ending::CrLf);
    const std::string tail = Write("tail.dat", Records({77}));
    const std::string path = Path("cut.dat");
    int withRecords = 0;
    for (Ending ending : {Ending::CrLf, Ending::CrThenOther, Ending::OtherThenLf, Ending::LfAlone,
                          Ending::Nothing}) {
        const std::string pool = head + Piece(rng, ending) + Piece(rng, Ending::CrLf);
        const int wholeThird = ending == Ending::CrLf ? 3 : 2;
        ASSERT_EQ(Model(pool.substr(0, 3 * kRec)).count, wholeThird)
            << "ending " << int(ending) << " does not end the third record as it should";
        const std::size_t first = ending == Ending::CrLf ? 0 : head.size() + 1;
        for (std::size_t len = first; len <= 3 * kRec + 5; ++len) {
            const std::string bytes = pool.substr(0, len);
            ASSERT_TRUE(testsupport::WriteFile(path, bytes));
            const Expected e = Model(bytes);
            withRecords += e.count > 0;
            const auto before = Snapshot(path);
            ASSERT_TRUE(before);
            const int n = Load({path, tail});
            const auto where = [&] {
                return ::testing::Message() << "ending " << int(ending) << " length " << len;
            };
            ASSERT_EQ(n, e.count + 1) << where();
            for (int k = 0; k < e.count; ++k)
                ASSERT_EQ(std::memcmp(store_[k].bytes, e.records[std::size_t(k)].data(), kRec), 0)
                    << where() << " slot " << k;
            ASSERT_EQ(std::memcmp(store_[e.count].bytes, Rec(77).record().bytes, kRec), 0)
                << where();
            const auto after = Snapshot(path);
            ASSERT_TRUE(after);
            ASSERT_EQ(after->bytes, bytes) << where();
            ASSERT_EQ(after->mtime.tv_sec, before->mtime.tv_sec) << where();
            ASSERT_EQ(after->mtime.tv_nsec, before->mtime.tv_nsec) << where();
        }
    }
    EXPECT_GT(withRecords, int(2 * kRec)) << "the cuts never reached a whole record";
}

}  // namespace
