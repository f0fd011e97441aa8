/*
 * Watches folders through inotify and puts each finished file into the database. Start sets the
 * watches, stores what is already there on the caller's thread, and only then starts the thread
 * that waits for events; from then on that thread alone uses the list of folders. Stop wakes it
 * through an eventfd and joins it. After each attempt to store, the caller's poke descriptor is
 * written, which this class does not close.
 */
#include "cli/serve/watch_dirs.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli/intake/input.h"
#include "cli/l10n/l10n.h"
#include "cli/store/database.h"

namespace qodds::serve {

DirWatch::DirWatch(const Request& r, std::function<void(const std::string&)> report, int poke)
    : request_(r), report_(std::move(report)), poke_(poke) {}

DirWatch::~DirWatch() { Stop(); }

bool DirWatch::Add(const std::string& dir) {
    // IN_ONLYDIR refuses a path that is no directory. Creation is asked for because of new
    // subfolders: inotify does not look below the folder it is given.
    const int wd = ::inotify_add_watch(inotify_, dir.c_str(),
                                       IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ONLYDIR);
    if (wd < 0) {
        report_(DisplayName(dir) + ": " + std::strerror(errno));
        return false;
    }
    // Events carry only the watch descriptor, so the folder's path is kept beside it to rebuild
    // the full name.
    dirs_.emplace_back(wd, dir);
    return true;
}

// After a failure the descriptors already opened stay open until Stop or the destructor closes
// them.
bool DirWatch::Start() {
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (inotify_ < 0 || stop_ < 0) {
        report_(std::string("inotify: ") + std::strerror(errno));
        return false;
    }
    // Followed before the catching up, so that nothing lands between.
    for (const std::string& dir : request_.watchDirs)
        if (!Add(dir)) return false;
    // A file finished between the watch and this listing is both in the list and in the event
    // queue, so Take has to bear being given the same file twice.
    std::vector<std::string> present;
    for (const std::string& dir : request_.watchDirs) {
        DIR* d = ::opendir(dir.c_str());
        if (!d) continue;
        while (const dirent* e = ::readdir(d)) {
            const std::string path = dir + "/" + e->d_name;
            struct stat st;
            // The test for a dot skips hidden files along with "." and "..". stat follows links,
            // so a link to a regular file counts as one.
            if (e->d_name[0] != '.' && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                present.push_back(path);
        }
        ::closedir(d);
    }
    std::sort(present.begin(), present.end());
    // Taken even when there is nothing yet: the database is made, and the
    // page has one to read from the start.
    Take(present);
    thread_ = std::thread([this] { Follow(); });
    return true;
}

// Can be called again: the thread is then no longer joinable and the descriptors are -1. The join
// comes before the closing because the thread still polls both, and it waits for a file being
// stored.
void DirWatch::Stop() {
    if (thread_.joinable()) {
        std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t w = ::write(stop_, &one, sizeof one);
        thread_.join();
    }
    if (inotify_ >= 0) ::close(inotify_);
    if (stop_ >= 0) ::close(stop_);
    inotify_ = stop_ = -1;
}

// Stored in one transaction, as store stores them; the page's standard
// output keeps to its address, and what is refused is said on standard
// error.
void DirWatch::Take(const std::vector<std::string>& paths) {
    try {
        DbSettings settings;
        settings.waitSeconds = request_.waitSeconds;
        settings.added = [&](Added added, const Source& source) {
            if (added == Added::Conflict)
                report_(Arg(L10n::tr("%1: record %2: another record of the same race, odds "
                                     "kind, announcement time and creation date is stored "
                                     "already; it is left out"),
                            {DisplayName(source.file), std::to_string(source.record)}));
        };
        const std::unique_ptr<SnapshotDb> db = OpenSnapshotDb(request_.db, DbMode::Write, settings);
        LoadOptions options;
        // Zero keeps the reader's own limit.
        if (request_.maxDecoded) options.maxDecoded = request_.maxDecoded;
        options.report = report_;
        if (!paths.empty())
            ReadFiles(
                paths,
                [&](const odds::RaceRecord& record, const Source& source) {
                    db->Add(record, source);
                },
                options);
        db->Commit();
    } catch (const DbError& e) {
        report_(Arg(L10n::tr("%1; nothing of this run was stored"), {e.what()}));
    }
    // Written after a failed run and after an empty one too, so a poke means that the database is
    // worth another look, not that something is new.
    std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t w = ::write(poke_, &one, sizeof one);
}

// The buffer is aligned because the events are read in place.
void DirWatch::Follow() {
    alignas(inotify_event) char buf[32 << 10];
    for (;;) {
        pollfd fds[2] = {{stop_, POLLIN, 0}, {inotify_, POLLIN, 0}};
        // An interrupted poll goes on: no revents are set, the non-blocking read returns -1, the
        // inner loop is skipped and the wait begins again.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[0].revents) return;
        const ssize_t n = ::read(inotify_, buf, sizeof buf);
        for (const char* p = buf; n > 0 && p < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            // len counts the name with its padding, so this lands on the next event.
            p += sizeof(inotify_event) + e->len;
            if (!e->len || e->name[0] == '.') continue;
            const auto dir = std::find_if(dirs_.begin(), dirs_.end(),
                                          [&](const auto& d) { return d.first == e->wd; });
            if (dir == dirs_.end()) continue;
            const std::string path = dir->second + "/" + e->name;
            // A folder made later is followed too; a file is taken once
            // whole, never while it is being written.
            if ((e->mask & IN_CREATE) && (e->mask & IN_ISDIR))
                Add(path);
            else if (!(e->mask & IN_ISDIR) && (e->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)))
                Take({path});
        }
    }
}

}  // namespace qodds::serve
