// Folders followed through inotify: a file is handed on once it is whole,
// when the program that wrote it closed it (IN_CLOSE_WRITE) or renamed it
// into place (IN_MOVED_TO), the two ways downloaders finish a file. A file
// still open for writing is not touched; a folder made later under a
// followed one is followed from then on, and what it already holds handed
// on.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qodds {

struct Landed {
    std::string path;  // file-system bytes
    std::string top;   // the followed folder it lies under, as given
};

class Follower {
public:
    using Report = std::function<void(const std::string&)>;
    explicit Follower(Report report);
    ~Follower();
    Follower(const Follower&) = delete;
    Follower& operator=(const Follower&) = delete;

    // Follows the folder and every folder under it; false, having said why,
    // when it cannot be followed.
    bool Add(const std::string& top);
    int fd() const { return fd_; }
    // What the kernel has told since the last call, in its order. After the
    // kernel's queue overflowed, every file of the folders, so that none is
    // missed.
    void Read(std::vector<Landed>& out);
    // Every file under the followed folders as they stand.
    void ScanAll(std::vector<Landed>& out);
    // How many folders are followed.
    std::size_t folders() const { return dirs_.size(); }

private:
    struct Dir {
        std::string path;
        std::string top;
    };
    bool Follow(const std::string& dir, const std::string& top, std::vector<Landed>* found);
    void Scan(const std::string& dir, const std::string& top, std::vector<Landed>& out);

    Report report_;
    int fd_ = -1;
    std::unordered_map<int, Dir> dirs_;
    std::vector<std::string> tops_;
};

// Names downloaders give a file while they write it, or editors their
// copies: never a snapshot.
bool IsPartName(const std::string& name);

}  // namespace qodds
