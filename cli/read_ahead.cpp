#include "cli/read_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qodds {
namespace {

// The whole of a regular file, or nothing. The name is looked at before it
// is opened, since opening a FIFO or a device can itself do something (a
// writer waiting on a FIFO would go on and then find no reader); those are
// left to the caller, who opens them in their turn.
std::optional<std::string> ReadWhole(const std::string& file) {
    struct stat st {};
    if (file == "-" || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        std::size_t(st.st_size) > ReadAhead::kMaxAhead)
        return std::nullopt;
    // Non-blocking, should the name have become a FIFO since.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        std::size_t(st.st_size) <= ReadAhead::kMaxAhead) {
        std::string b(std::size_t(st.st_size), '\0');
        std::size_t got = 0;
        while (got < b.size()) {
            const ssize_t n = ::read(fd, b.data() + got, b.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += std::size_t(n);
        }
        if (got == b.size()) bytes = std::move(b);
    }
    ::close(fd);
    return bytes;
}

}  // namespace

bool ReadAhead::Worthwhile(const std::vector<std::string>& files) {
    return files.size() > 1 && std::thread::hardware_concurrency() > 1;
}

ReadAhead::ReadAhead(const std::vector<std::string>& files)
    : files_(files), read_(files.size()), thread_([this] { Run(); }) {}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    readerWakes_.notify_one();
    thread_.join();
}

// Each side wakes the other only when it waits: a futex call a file
// would cost about what reading it does.
void ReadAhead::Run() {
    for (std::size_t k = 0; k < files_.size(); ++k) {
        {
            // At least the next file to be taken is always read.
            std::unique_lock<std::mutex> lock(mutex_);
            readerWaits_ = true;
            readerWakes_.wait(lock, [&] { return stop_ || k == taken_ || held_ < kMaxAhead; });
            readerWaits_ = false;
            if (stop_) return;
        }
        std::optional<std::string> bytes = ReadWhole(files_[k]);
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (bytes) held_ += bytes->size();
            read_[k] = std::move(bytes);
            done_ = k + 1;
            wake = takerWaits_ && (done_ >= takerWants_ || done_ == files_.size());
        }
        if (wake) takerWakes_.notify_one();
    }
}

std::optional<std::string> ReadAhead::Take(std::size_t k) {
    std::optional<std::string> bytes;
    bool wake = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Woken for a run of files rather than for each: a caller quicker
        // than the reader would otherwise sleep and wake once a file.
        if (done_ <= k) {
            takerWaits_ = true;
            takerWants_ = std::min(files_.size(), k + kRun);
            takerWakes_.wait(lock, [&] { return done_ >= takerWants_; });
            takerWaits_ = false;
        }
        bytes = std::move(read_[k]);
        read_[k].reset();
        if (bytes) held_ -= bytes->size();
        taken_ = k + 1;
        wake = readerWaits_;
    }
    if (wake) readerWakes_.notify_one();
    return bytes;
}

}  // namespace qodds
