// Regular files read whole on a second thread while the records of those
// before them are handled: for a season of small snapshot files, opening
// and reading them is most of a command's work, and the kernel does it as
// well on another core.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qodds {

class ReadAhead {
public:
    // A file larger than this, or held beyond this while earlier ones wait,
    // is not read ahead: memory does not grow with the files.
    static constexpr std::size_t kMaxAhead = std::size_t(1) << 20;

    explicit ReadAhead(const std::vector<std::string>& files);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The bytes of files[k], taken in order: the whole of a regular file as
    // it was when opened, or nothing when it was not read ahead (not a
    // regular file, empty by its size, too large, or any failure), and the
    // caller reads it as ever.
    std::optional<std::string> Take(std::size_t k);

    // Whether reading ahead is worth a thread for these files.
    static bool Worthwhile(const std::vector<std::string>& files);

private:
    void Run();

    const std::vector<std::string>& files_;
    std::vector<std::optional<std::string>> read_;
    std::mutex mutex_;
    std::condition_variable readerWakes_, takerWakes_;
    bool readerWaits_ = false, takerWaits_ = false;
    std::size_t takerWants_ = 0;  // the reader wakes the taker when done_ reaches it
    static constexpr std::size_t kRun = 32;
    std::size_t done_ = 0;   // files before this one are settled
    std::size_t taken_ = 0;  // files before this one were taken
    std::size_t held_ = 0;   // bytes read and not yet taken
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace qodds
