// The read-ahead under the intake, on two cores, where its two readers and
// the taker run at once: every FILE's records handed on in the order given,
// none lost or mixed up, a FIFO among them opened in its turn, and the
// files held open ahead bounded.
#include "cli/intake/read_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/intake/input.h"
#include "tests/cli/archive_maker.h"
#include "tests/support/record_builder.h"
#include "tests/support/scratch_dir.h"

namespace {

// What a run handed on: each record as "file:id", and the messages.
struct Handed {
    std::vector<std::string> records;
    std::vector<std::string> messages;
    bool ok = false;
};

std::string Base(const std::string& path) { return path.substr(path.rfind('/') + 1); }

int IdOf(const odds::RaceRecord& r) {
    return std::atoi(std::string(reinterpret_cast<const char*>(r.bytes) + 2, 4).c_str());
}

std::string Records(int first, int count) {
    std::string out;
    for (int id = first; id < first + count; ++id) out += testsupport::IdRecord(id).bytes();
    return out;
}

// The calling thread, and the readers it starts, on two of the cores it may
// use; as it was again when done.
class TwoCores {
public:
    TwoCores() {
        CPU_ZERO(&before_);
        if (::sched_getaffinity(0, sizeof before_, &before_) != 0) return;
        cpu_set_t two;
        CPU_ZERO(&two);
        int chosen = 0;
        for (int c = 0; c < CPU_SETSIZE && chosen < 2; ++c)
            if (CPU_ISSET(c, &before_)) {
                CPU_SET(c, &two);
                ++chosen;
            }
        ok_ = chosen == 2 && ::sched_setaffinity(0, sizeof two, &two) == 0;
    }
    ~TwoCores() {
        if (ok_) ::sched_setaffinity(0, sizeof before_, &before_);
    }
    bool ok() const { return ok_; }

private:
    cpu_set_t before_;
    bool ok_ = false;
};

// Runs the reading on a thread of its own; a run that has not ended after
// a minute has hung, waiting for a wake that never comes, and the test
// program is ended with a message rather than left to hang.
template <typename F>
void WithinAMinute(const char* what, F&& body) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread t([&] {
        body();
        std::lock_guard<std::mutex> lock(m);
        done = true;
        cv.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, std::chrono::minutes(1), [&] { return done; })) {
            std::fprintf(stderr, "%s: the intake hung\n", what);
            std::fflush(stderr);
            std::_Exit(1);
        }
    }
    t.join();
}

int OpenDescriptors() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d)) ++n;
        ::closedir(d);
    }
    return n - 3;  // ".", ".." and the listing's own
}

class ReadAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.Make("quillora-read-ahead"));
        if (!cores_.ok()) GTEST_SKIP() << "fewer than two cores to run on";
    }

    Handed Read(const std::vector<std::string>& files,
                const std::function<void(const std::string&, int)>& seen = nullptr) {
        EXPECT_TRUE(qodds::ReadAhead::Worthwhile(files)) << "no read-ahead on two cores";
        Handed run;
        qodds::LoadOptions options;
        options.report = [&](const std::string& m) { run.messages.push_back(m); };
        WithinAMinute(::testing::UnitTest::GetInstance()->current_test_info()->name(), [&] {
            run.ok = qodds::ReadFiles(
                files,
                [&](const odds::RaceRecord& r, const qodds::Source& s) {
                    const std::string file = Base(s.file);
                    run.records.push_back(file + ":" + std::to_string(IdOf(r)));
                    if (seen) seen(file, IdOf(r));
                },
                options);
        });
        return run;
    }

    testsupport::ScratchDir dir_;
    TwoCores cores_;
};

// Whether the thread waits on a condition with nothing to time the wait
// out: in the futex call of a condition variable's wait, whose timeout is
// null. Read from the kernel's view of the thread.
bool WaitsUntimed(pid_t tid) {
    std::FILE* f = std::fopen(("/proc/self/task/" + std::to_string(tid) + "/syscall").c_str(), "r");
    if (!f) return false;
    long nr = -1;
    unsigned long addr = 0, op = 0, val = 0, timeout = 1;
    const int got = std::fscanf(f, "%ld %lx %lx %lx %lx", &nr, &addr, &op, &val, &timeout);
    std::fclose(f);
    constexpr unsigned long kWaitBitset = 9, kCommand = 0x7f;
    return got == 5 && nr == SYS_futex && (op & kCommand) == kWaitBitset && timeout == 0;
}

// FIFOs between regular files, each opened by its writer only once the one
// before has been read: the taker waits for the first FIFO with nothing to
// time its wait out, and must be woken as soon as it is opened, though the
// second still waits for its writer.
TEST_F(ReadAheadTest, AFifoIsTakenAsSoonAsItIsOpened) {
    const std::string fifo1 = dir_.Path("fifo1"), fifo2 = dir_.Path("fifo2");
    ASSERT_EQ(::mkfifo(fifo1.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(fifo2.c_str(), 0600), 0);
    const std::vector<std::string> files = {
        dir_.Write("a", Records(1, 2)),
        fifo1,
        fifo2,
        dir_.Write("b", Records(100, 2)),
        dir_.Write("c.gz", testsupport::MakeArchive("raw", "gzip", {{"c", Records(200, 2)}})),
        dir_.Write("d", Records(300, 1))};

    std::mutex m;
    std::condition_variable cv;
    pid_t taker = 0;
    std::set<std::string> seen;
    const auto waitFor = [&](const std::string& file) {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(30), [&] { return seen.count(file) > 0; });
    };
    const auto write = [](const std::string& fifo, const std::string& bytes) {
        // Opened even when what it waited for never came, so that a late
        // taker ends.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << fifo;
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        ::close(fd);
    };
    bool secondWaitedInVain = false;
    std::thread first([&] {
        waitFor("a");
        // Opened once the taker is in its untimed wait for it.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!WaitsUntimed(taker) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        write(fifo1, Records(50, 2));
    });
    std::thread second([&] {
        secondWaitedInVain = !waitFor("fifo1");
        write(fifo2, Records(60, 1));
    });
    const Handed run = Read(files, [&](const std::string& file, int) {
        std::lock_guard<std::mutex> lock(m);
        taker = pid_t(::syscall(SYS_gettid));
        seen.insert(file);
        cv.notify_all();
    });
    first.join();
    second.join();
    EXPECT_FALSE(secondWaitedInVain)
        << "the first FIFO was taken only once the second had a writer";
    EXPECT_TRUE(run.ok);
    EXPECT_TRUE(run.messages.empty()) << run.messages.front();
    EXPECT_EQ(run.records,
              (std::vector<std::string>{"a:1", "a:2", "fifo1:50", "fifo1:51", "fifo2:60", "b:100",
                                        "b:101", "c.gz:200", "c.gz:201", "d:300"}));
}

// A season of small files of every kind the read-ahead meets: read whole
// (records), handed on open (compressed, larger than it reads whole), empty,
// and missing, each one's records in order and each failure named in its
// turn, however the two readers finish.
TEST_F(ReadAheadTest, ManySmallFilesComeInOrderAndWhole) {
    std::vector<std::string> files, expected, failures;
    const std::string big = Records(9000, int(qodds::ReadAhead::kMaxWhole / odds::kRecordSize) + 1);
    for (int k = 0; k < 1500; ++k) {
        const std::string name = "f" + std::to_string(k);
        const int first = k * 3 % 9000, count = 1 + k % 3;
        if (k % 97 == 13) {
            files.push_back(dir_.Path(name));  // missing
            failures.push_back(dir_.Path(name) + ": No such file or directory");
            continue;
        }
        if (k % 211 == 5) {
            files.push_back(dir_.Write(name, ""));
            failures.push_back(dir_.Path(name) + ": no race record in it");
            continue;
        }
        if (k % 401 == 7) {
            files.push_back(dir_.Write(name, big));
            for (int id = 9000; id < 9000 + int(big.size() / odds::kRecordSize); ++id)
                expected.push_back(name + ":" + std::to_string(id));
            continue;
        }
        const std::string records = Records(first, count);
        files.push_back(
            dir_.Write(name, k % 5 == 0 ? testsupport::MakeArchive("raw", "gzip", {{"r", records}})
                                        : records));
        for (int id = first; id < first + count; ++id)
            expected.push_back(name + ":" + std::to_string(id));
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Handed run = Read(files);
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.records, expected);
        EXPECT_EQ(run.messages, failures);
    }
}

// Files handed on open are held open ahead only so far: with the taker
// held on the first file, the readers open the next ones up to the bound
// and wait there (a process allowed a few more descriptors than that reads
// them all), and go on once the taker takes on.
TEST_F(ReadAheadTest, FilesHeldOpenAheadAreBounded) {
    std::vector<std::string> files, expected;
    for (int k = 0; k < 300; ++k) {
        const std::string name = "g" + std::to_string(k);
        files.push_back(
            dir_.Write(name, testsupport::MakeArchive("raw", "gzip", {{"r", Records(k, 1)}})));
        expected.push_back(name + ":" + std::to_string(k));
    }
    const int base = OpenDescriptors();
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    struct rlimit tight = before;
    tight.rlim_cur = rlim_t(base) + qodds::ReadAhead::kMaxOpen + 24;
    ASSERT_LE(tight.rlim_cur, before.rlim_max);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    bool readAhead = false;
    const Handed run = Read(files, [&](const std::string& file, int) {
        if (file != "g0") return;
        // The taker is in the first file; the readers open what follows.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!readAhead && std::chrono::steady_clock::now() < giveUp) {
            readAhead = OpenDescriptors() >= base + int(qodds::ReadAhead::kMaxOpen);
            if (!readAhead) std::this_thread::yield();
        }
    });
    ::setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_TRUE(readAhead) << "the readers did not open the files ahead";
    EXPECT_TRUE(run.ok);
    EXPECT_TRUE(run.messages.empty()) << run.messages.front();
    EXPECT_EQ(run.records, expected);
}

}  // namespace
