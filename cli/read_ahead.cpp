#include "cli/read_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "odds/record.h"

namespace qodds {
namespace {

// Opened as the intake opens a FILE, so that opening it ahead is opening it
// once, only sooner: a FIFO waits for its writer here as it would there.
Opened Open(const std::string& file) {
    Opened o;
    if (file == "-") return o;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        o.kind = Opened::Failed;
        o.error = errno;
        return o;
    }
    o.kind = Opened::Descriptor;
    o.fd = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        std::size_t(st.st_size) > ReadAhead::kMaxAhead)
        return o;
    std::string bytes(std::size_t(st.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += std::size_t(n);
    }
    // Records from memory; anything else (an archive, a read that failed)
    // is read by the intake from its start.
    const bool records = got == bytes.size() && got >= odds::kRecordSize &&
                         bytes[odds::field::kTerminator] == '\r' &&
                         bytes[odds::field::kTerminator + 1] == '\n';
    if (records) {
        ::close(fd);
        o.kind = Opened::Whole;
        o.fd = -1;
        o.bytes = std::move(bytes);
    } else if (got > 0 && ::lseek(fd, 0, SEEK_SET) != 0) {
        o.kind = Opened::Failed;
        o.error = errno;
        ::close(fd);
        o.fd = -1;
    }
    return o;
}

}  // namespace

bool ReadAhead::Worthwhile(const std::vector<std::string>& files) {
    return files.size() > 1 && std::thread::hardware_concurrency() > 1;
}

ReadAhead::ReadAhead(const std::vector<std::string>& files)
    : files_(files), opened_(files.size()), thread_([this] { Run(); }) {}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    readerWakes_.notify_one();
    thread_.join();
    for (std::size_t k = taken_; k < done_; ++k)
        if (opened_[k].fd >= 0) ::close(opened_[k].fd);
}

// At least the next file to be taken is always opened.
bool ReadAhead::Room(std::size_t k) const {
    return k == taken_ || (held_ < kMaxAhead && k - taken_ < kMaxOpen);
}

// Each side wakes the other only when it waits, and the taker only for a
// run of files: a futex call a file would cost about what reading it does.
void ReadAhead::Run() {
    for (std::size_t k = 0; k < files_.size(); ++k) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!stop_ && !Room(k)) {
                readerWaits_ = true;
                readerWakes_.wait(lock, [&] { return stop_ || Room(k); });
                readerWaits_ = false;
            }
            if (stop_) return;
        }
        Opened o = Open(files_[k]);
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held_ += o.bytes.size();
            opened_[k] = std::move(o);
            done_ = k + 1;
            wake = takerWaits_ && (done_ >= takerWants_ || done_ == files_.size());
        }
        if (wake) takerWakes_.notify_one();
    }
}

Opened ReadAhead::Take(std::size_t k) {
    Opened o;
    bool wake = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (done_ <= k) {
            // A run of files, but not for long: the reader may be waiting
            // in the opening of a FIFO whose writer waits for us.
            takerWaits_ = true;
            takerWants_ = std::min(files_.size(), k + kRun);
            takerWakes_.wait_for(lock, std::chrono::milliseconds(1),
                                 [&] { return done_ >= takerWants_; });
            if (done_ <= k) {
                takerWants_ = k + 1;
                takerWakes_.wait(lock, [&] { return done_ > k; });
            }
            takerWaits_ = false;
        }
        o = std::move(opened_[k]);
        opened_[k] = Opened();
        held_ -= o.bytes.size();
        taken_ = k + 1;
        wake = readerWaits_;
    }
    if (wake) readerWakes_.notify_one();
    return o;
}

}  // namespace qodds
