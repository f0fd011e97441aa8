/*
 * Watches folder trees through inotify and hands on finished files with the top folder they belong
 * to. Adding a folder puts a watch on it and on those below it, and a map from watch descriptor to
 * path is kept because an event carries only a descriptor and a bare name. Reading drains the
 * queue, follows new folders on the way and keeps the map in step. When the kernel has lost events
 * the trees are scanned again, so a file may be handed on more than once and the receiver must
 * cope with that.
 */
#include "cli/watch/follower.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/intake/input.h"
#include "cli/l10n/l10n.h"

namespace qodds {
namespace {

// IN_CREATE serves new folders only; files wait for their close or rename. IN_ONLYDIR makes the
// watch fail if the path has meanwhile become something other than a folder.
constexpr std::uint32_t kDirMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ONLYDIR |
                                   IN_EXCL_UNLINK | IN_DELETE_SELF | IN_MOVE_SELF;

bool EndsWith(const std::string& s, const char* end) {
    const std::size_t n = std::strlen(end);
    // The size is tested first, since s.size() - n would wrap around for a shorter name.
    return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

// Reads a folder: its own folders (hidden ones left out) into `subdirs`, and
// where `files` is given, its files that are whole, as landed under `top`.
void ReadFolder(const std::string& dir, const std::string& top, std::vector<std::string>& subdirs,
                std::vector<Landed>* files) {
    DIR* d = ::opendir(dir.c_str());
    // A folder that cannot be opened, for instance one already removed again, counts as empty.
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = dir + "/" + name;
        struct stat st {};
        // lstat does not follow links, so linked folders cannot lead the descent in circles, and
        // linked files are passed over too.
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode) && name[0] != '.')
            subdirs.push_back(path);
        else if (files && S_ISREG(st.st_mode) && !IsPartName(name))
            files->push_back(Landed{path, top});
    }
    ::closedir(d);
}

}  // namespace

bool IsPartName(const std::string& name) {
    // Hidden names count as unfinished. Endings are compared by case: a.csv.part is a part name,
    // a.csv is not.
    if (name.empty() || name[0] == '.') return true;
    for (const char* end : {".part", ".partial", ".tmp", ".crdownload", ".download", "~", ".swp"})
        if (EndsWith(name, end)) return true;
    return false;
}

Follower::Follower(Report report) : report_(std::move(report)) {
    // Non-blocking, so that Read can loop until the queue is empty; close-on-exec keeps the
    // descriptor out of started commands. On failure fd_ stays negative and Add refuses every
    // folder.
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) report_(std::string("inotify: ") + std::strerror(errno));
}

Follower::~Follower() {
    if (fd_ >= 0) ::close(fd_);
}

bool Follower::Add(const std::string& top) {
    if (fd_ < 0) return false;
    struct stat st {};
    // Unlike the folders below it, a top folder may be a link, since stat follows it.
    if (::stat(top.c_str(), &st) != 0) {
        report_(DisplayName(top) + ": " + std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        report_(Arg(L10n::tr("%1: not a folder"), {DisplayName(top)}));
        return false;
    }
    // Noted before the watches are set, so ScanAll reads the tree even where a watch failed.
    tops_.push_back(top);
    // Files already there are not handed on, as no list is given; ScanAll fetches them.
    return Follow(top, top, nullptr);
}

bool Follower::Follow(const std::string& dir, const std::string& top, std::vector<Landed>* found) {
    const int wd = ::inotify_add_watch(fd_, dir.c_str(), kDirMask);
    if (wd < 0) {
        report_(Arg(L10n::tr("%1: cannot be followed: %2"),
                    {DisplayName(dir), errno == ENOSPC
                                           ? L10n::tr("the system's limit of inotify watches "
                                                      "(fs.inotify.max_user_watches) is reached")
                                           : std::string(std::strerror(errno))}));
        return false;
    }
    // Watching the same folder again returns the same descriptor, so following it twice only
    // rewrites its entry.
    dirs_[wd] = Dir{dir, top};
    // The folder's own folders, followed before they are read, so that
    // nothing lands unseen between the two.
    std::vector<std::string> subdirs;
    // A file that lands after the watch was set but before this reading can appear both here and
    // as an event.
    ReadFolder(dir, top, subdirs, found);
    bool ok = true;
    // Follow stands before "&& ok" so that one failure does not keep the remaining folders from
    // being followed.
    for (const std::string& s : subdirs) ok = Follow(s, top, found) && ok;
    return ok;
}

void Follower::Scan(const std::string& dir, const std::string& top, std::vector<Landed>& out) {
    std::vector<std::string> subdirs;
    ReadFolder(dir, top, subdirs, &out);
    for (const std::string& s : subdirs) Scan(s, top, out);
}

void Follower::ScanAll(std::vector<Landed>& out) {
    for (const std::string& top : tops_) Scan(top, top, out);
}

void Follower::Read(std::vector<Landed>& out) {
    // Aligned because the bytes are read in place as inotify_event.
    alignas(inotify_event) char buf[64 << 10];
    bool overflow = false;
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) break;
        for (char* p = buf; p < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            // Events vary in length, as len counts the padded name: a 16-byte header with len 16
            // moves p by 32. This comes before the tests, so each continue lands on the next
            // event.
            p += sizeof(inotify_event) + e->len;
            // This event belongs to no watch, so it is tested before the lookup; the scan waits
            // until the queue is drained.
            if (e->mask & IN_Q_OVERFLOW) {
                overflow = true;
                continue;
            }
            // The kernel has dropped this watch, and its descriptor no longer stands for the
            // folder.
            if (e->mask & IN_IGNORED) {
                dirs_.erase(e->wd);
                continue;
            }
            const auto it = dirs_.find(e->wd);
            // An event without a name concerns the watched folder itself.
            if (it == dirs_.end() || e->len == 0) continue;
            const std::string name = e->name;
            // Path and top are copied because Follow adds to dirs_, and a rehash would invalidate
            // the iterator.
            const std::string path = it->second.path + "/" + name;
            const std::string top = it->second.top;
            if (e->mask & IN_ISDIR) {
                // A folder made or moved in: followed, and what it holds
                // already taken, which no event will tell.
                if ((e->mask & (IN_CREATE | IN_MOVED_TO)) && name[0] != '.')
                    Follow(path, top, &out);
                continue;
            }
            if ((e->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) && !IsPartName(name))
                out.push_back(Landed{path, top});
        }
    }
    if (overflow) {
        report_(
            L10n::tr("the kernel's queue of folder events overflowed; the folders are read "
                     "again"));
        ScanAll(out);
    }
}

}  // namespace qodds
