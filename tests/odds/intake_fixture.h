// The fixture of the intake's tests: records by id in files of a folder of
// the test's own, a drop of their names loaded into a store, and what the
// load did to the files (bytes read, files opened).
#pragma once

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "odds/intake.h"
#include "tests/support/record_builder.h"
#include "tests/support/scratch_dir.h"

namespace intaketest {

using testsupport::RecordBuilder;

inline constexpr std::size_t kRec = odds::kRecordSize;

inline RecordBuilder Rec(int id) { return testsupport::IdRecord(id); }
inline std::string Records(std::initializer_list<int> ids) { return testsupport::IdRecords(ids); }

inline std::string RecordRange(int first, int last) {
    std::string out;
    for (int id = first; id <= last; ++id) out += Rec(id).bytes();
    return out;
}

inline std::vector<int> Range(int first, int last) {
    std::vector<int> ids;
    for (int id = first; id <= last; ++id) ids.push_back(id);
    return ids;
}

// Bytes this process has read through read() so far, when the kernel keeps
// the count.
inline std::optional<long long> BytesReadSoFar() {
    const int fd = ::open("/proc/self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    buf[n] = 0;
    const char* p = std::strstr(buf, "rchar:");
    if (!p) return std::nullopt;
    return std::atoll(p + 6);
}

// Counts what was done to the files of a directory while it watched.
class DirectoryWatch {
public:
    struct Counts {
        int opened = 0;
        int accessed = 0;
        int closed = 0;
    };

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
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;

    bool ok() const { return fd_ >= 0; }

    std::map<std::string, Counts> Drain() {
        std::map<std::string, Counts> counts;
        alignas(inotify_event) char buf[8192];
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) break;
            for (ssize_t off = 0; off < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
                if (ev->len > 0) {
                    Counts& c = counts[ev->name];
                    if (ev->mask & IN_OPEN) ++c.opened;
                    if (ev->mask & IN_ACCESS) ++c.accessed;
                    if (ev->mask & IN_CLOSE_NOWRITE) ++c.closed;
                }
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

    int Load(const std::vector<std::string>& names) {
        fetched_.clear();
        std::memset(store_, 0xEE, sizeof store_);
        return odds::LoadDroppedFiles(
            unsigned(names.size()),
            [&](unsigned i) {
                fetched_.push_back(i);
                return names.at(i);
            },
            store_);
    }

    // Loads on another thread; if the load has not come back after a long
    // while, records the failure and calls unblock until it does, so a file
    // that blocks fails the test instead of hanging it.
    int LoadWatched(const std::vector<std::string>& names, const std::function<void()>& unblock) {
        auto result = std::async(std::launch::async, [&] { return Load(names); });
        if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the load blocked";
            while (result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
                unblock();
        }
        return result.get();
    }

    void ExpectSlots(const std::vector<int>& ids) const {
        for (std::size_t k = 0; k < ids.size(); ++k)
            EXPECT_EQ(std::memcmp(store_[k].bytes, Rec(ids[k]).record().bytes, kRec), 0)
                << "slot " << k << " should hold record " << ids[k];
    }

    void ExpectEveryNameFetched(std::size_t n) const {
        std::vector<unsigned> all;
        for (unsigned i = 0; i < n; ++i) all.push_back(i);
        EXPECT_EQ(fetched_, all);
    }

    testsupport::ScratchDir scratch_;
    std::string dir_;
    std::vector<int> heldFds_;
    std::vector<unsigned> fetched_;
    odds::RaceRecord store_[odds::kStoreSlots];
};

}  // namespace intaketest
