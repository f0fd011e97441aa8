#include "cli/intake/read_ahead.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "odds/record.h"

namespace qodds {
namespace {

constexpr std::size_t kSmallestRoom = 4096;

// Opened as the intake opens a FILE, so that opening it ahead is opening it
// once, only sooner: a FIFO waits for its writer here as it would there. A
// small regular file of records is read whole into room.
Opened Open(const std::string& file, Room& room) {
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
        std::size_t(st.st_size) > ReadAhead::kMaxWhole)
        return o;
    const std::size_t size = std::size_t(st.st_size);
    if (room.capacity < size) {
        room.capacity = std::max(size, kSmallestRoom);
        room.data.reset(new char[room.capacity]);
    }
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, room.data.get() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += std::size_t(n);
    }
    // Records from memory; anything else (an archive, a read that failed)
    // is read by the intake from its start.
    const char* b = room.data.get();
    const bool records = got == size && got >= odds::kRecordSize &&
                         b[odds::field::kTerminator] == '\r' &&
                         b[odds::field::kTerminator + 1] == '\n';
    if (records) {
        ::close(fd);
        o.kind = Opened::Whole;
        o.fd = -1;
        room.size = size;
    } else if (got > 0 && ::lseek(fd, 0, SEEK_SET) != 0) {
        o.kind = Opened::Failed;
        o.error = errno;
        ::close(fd);
        o.fd = -1;
    }
    return o;
}

// The cores this process may run on.
int UsableCores() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    return ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
}

}  // namespace

// How many files are opened at once: the kernel opens files on every
// core, and a second reader halves the wait where the taker is quicker.
std::size_t ReadAhead::Readers() { return UsableCores() > 1 ? 2 : 0; }

bool ReadAhead::Worthwhile(const std::vector<std::string>& files) {
    return files.size() > 1 && Readers() > 0;
}

ReadAhead::ReadAhead(const std::vector<std::string>& files) : files_(files), slots_(files.size()) {
    for (std::size_t n = Readers(); n > 0; --n) readers_.emplace_back([this] { Run(); });
}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    readerWakes_.notify_all();
    for (std::thread& t : readers_) t.join();
    for (std::size_t k = taken_; k < slots_.size(); ++k)
        if (slots_[k].settled && slots_[k].opened.fd >= 0) ::close(slots_[k].opened.fd);
}

// At least the next file to be taken is always opened.
bool ReadAhead::HasRoom(std::size_t k) const {
    return k == taken_ || (held_ < kMaxAhead && k - taken_ < kMaxOpen);
}

// A reader that waited for room goes on once half of it is free again, so
// that it reads a run of files before it waits again, rather than one file
// a wake-up as the taker takes them one by one.
bool ReadAhead::Resumes() const {
    return next_ == taken_ || (held_ <= kMaxAhead / 2 && next_ - taken_ <= kMaxOpen / 2);
}

// Each reader takes the next file not yet claimed. Each side wakes the
// other only when it waits, and the taker only for a run of files: a futex
// call a file would cost about what reading it does.
void ReadAhead::Run() {
    Room room;
    for (;;) {
        std::size_t k = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            const auto ready = [&] { return stop_ || next_ >= files_.size() || HasRoom(next_); };
            if (!ready()) {
                ++readersWaiting_;
                readerWakes_.wait(lock,
                                  [&] { return stop_ || next_ >= files_.size() || Resumes(); });
                --readersWaiting_;
            }
            if (stop_ || next_ >= files_.size()) return;
            k = next_++;
            if (!room.data && !spare_.empty()) {
                room = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        room.size = 0;
        Opened o = Open(files_[k], room);
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held_ += room.size;
            slots_[k].opened = o;
            if (room.size > 0) slots_[k].room = std::exchange(room, Room());
            slots_[k].settled = true;
            while (done_ < slots_.size() && slots_[done_].settled) ++done_;
            // Or as far as the room lets the readers go: the run may be
            // more files than the room holds.
            wake = takerWaits_ && (done_ >= takerWants_ || done_ == files_.size() ||
                                   (done_ > taken_ && next_ == done_ && !HasRoom(next_)));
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
            takerWakes_.wait_for(lock, std::chrono::milliseconds(1), [&] {
                return done_ >= takerWants_ || (done_ > k && next_ == done_ && !HasRoom(next_));
            });
            if (done_ <= k) {
                takerWants_ = k + 1;
                takerWakes_.wait(lock, [&] { return done_ > k; });
            }
            takerWaits_ = false;
        }
        // The room of the file before is done with.
        held_ -= inUse_.size;
        if (inUse_.data) spare_.push_back(std::move(inUse_));
        inUse_ = std::move(slots_[k].room);
        o = slots_[k].opened;
        if (o.kind == Opened::Whole) o.bytes = std::string_view(inUse_.data.get(), inUse_.size);
        slots_[k] = Slot();
        taken_ = k + 1;
        wake = readersWaiting_ > 0 && Resumes();
    }
    if (wake) readerWakes_.notify_all();
    return o;
}

}  // namespace qodds
