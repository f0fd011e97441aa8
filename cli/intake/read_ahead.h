// FILEs opened, and small regular ones read whole, on a second thread while
// the records of those before them are handled: for a season of small
// snapshot files, opening and reading them is most of a command's work, and
// the kernel does it as well on another core.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qodds {

// Room for a file's bytes, kept and used again, so that reading a season of
// files does not ask the system for new memory, and clear it, for each.
struct Room {
    std::unique_ptr<char[]> data;
    std::size_t capacity = 0;
    std::size_t size = 0;
};

// What the read-ahead made of one FILE.
struct Opened {
    enum Kind {
        None,        // not opened (standard input): the taker opens it
        Whole,       // a regular file of records, read whole: bytes
        Descriptor,  // opened, at its start, as the taker would open it: fd
        Failed,      // opening it failed: error
    } kind = None;
    std::string_view bytes;  // valid until the next Take
    int fd = -1;             // the taker closes it
    int error = 0;
};

class ReadAhead {
public:
    // No more than kMaxAhead bytes are held read and not yet taken, nor more
    // than kMaxOpen files, and a file larger than kMaxWhole is handed on
    // open: memory and descriptors do not grow with the files.
    static constexpr std::size_t kMaxAhead = std::size_t(1) << 20;
    static constexpr std::size_t kMaxWhole = kMaxAhead / 4;
    static constexpr std::size_t kMaxOpen = 64;

    explicit ReadAhead(const std::vector<std::string>& files);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // files[k], taken in order.
    Opened Take(std::size_t k);

    // Whether reading ahead is worth a thread for these files.
    static bool Worthwhile(const std::vector<std::string>& files);

private:
    struct Slot {
        Opened opened;
        Room room;
        bool settled = false;
    };
    static std::size_t Readers();
    void Run();
    bool HasRoom(std::size_t k) const;
    bool Resumes() const;

    const std::vector<std::string>& files_;
    std::vector<Slot> slots_;
    std::vector<Room> spare_;  // rooms given back, to be used again
    Room inUse_;               // the room of the file taken last
    std::mutex mutex_;
    std::condition_variable readerWakes_, takerWakes_;
    int readersWaiting_ = 0;
    bool takerWaits_ = false;
    std::size_t takerWants_ = 0;  // the reader wakes the taker when done_ reaches it
    static constexpr std::size_t kRun = 32;
    std::size_t next_ = 0;   // the next file a reader takes
    std::size_t done_ = 0;   // files before this one are settled
    std::size_t taken_ = 0;  // files before this one were taken
    std::size_t held_ = 0;   // bytes read and not yet taken
    bool stop_ = false;
    std::vector<std::thread> readers_;
};

}  // namespace qodds
