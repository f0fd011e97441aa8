#include "odds/intake.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace odds {
namespace {

constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The names of a drop mostly share their folder. The folder is looked up once
// and kept open (O_PATH, which opens nothing of the folder itself), so that
// each name costs a lookup of its last part only, for its look and for its
// open alike.
class FolderOfNames {
public:
    FolderOfNames() = default;
    FolderOfNames(const FolderOfNames&) = delete;
    FolderOfNames& operator=(const FolderOfNames&) = delete;
    ~FolderOfNames() {
        if (fd_ >= 0) ::close(fd_);
    }

    // Where the name is to be looked up: a folder's descriptor and the last
    // part, or AT_FDCWD and the whole name when there is no folder to keep
    // (no slash, a last part that is empty, "." or "..", a folder that cannot
    // be opened).
    struct Place {
        int at;
        const char* name;
    };
    Place Locate(const std::string& name) {
        const Place whole{AT_FDCWD, name.c_str()};
        const std::size_t slash = name.rfind('/');
        if (slash == std::string::npos) return whole;
        const char* last = name.c_str() + slash + 1;
        if (*last == '\0' || std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0)
            return whole;
        const std::string_view folder(name.data(), slash == 0 ? 1 : slash);
        if (folder == kept_) {
            seen_.clear();
            return fd_ >= 0 ? Place{fd_, last} : whole;
        }
        // A folder is kept from the second name in a row that lies in it, so
        // that names alternating between folders cost no opening of folders.
        if (folder != seen_) {
            seen_.assign(folder);
            return whole;
        }
        if (fd_ >= 0) ::close(fd_);
        kept_.swap(seen_);
        seen_.clear();
        fd_ = ::open(kept_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        return fd_ >= 0 ? Place{fd_, last} : whole;
    }

    // Gives the kept folder's descriptor back, for a name that could not be
    // opened for want of one; the folder is not opened again in this drop.
    bool Release() {
        if (fd_ < 0) return false;
        ::close(fd_);
        fd_ = -1;
        return true;
    }

private:
    std::string seen_;  // the folder of the name before, unless it was kept_
    std::string kept_;  // the folder fd_ was opened for; never empty once set
    int fd_ = -1;
};

// Whether the name is a regular file, asked before anything is opened so that
// a device is never opened at all (opening one can have effects of its own).
bool NamesRegularFile(FolderOfNames::Place at) {
    struct stat st;
    return ::fstatat(at.at, at.name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

// Opens a dropped name for reading, or returns -1 for anything that is not a
// regular file. O_NONBLOCK keeps a FIFO that turns up in its place meanwhile
// from blocking the window, and it stays set for the reads (see
// ReadFileRecords); the open file is checked again so that only a regular
// file is read.
int OpenRegularFile(FolderOfNames::Place at) {
    if (!NamesRegularFile(at)) return -1;
    const int fd = ::openat(at.at, at.name, kOpenFlags);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Once the store is full a later name is still opened and closed again, but
// nothing is read from it, so the open file needs neither a second look nor
// blocking reads.
void OpenAndClose(FolderOfNames::Place at) {
    if (!NamesRegularFile(at)) return;
    const int fd = ::openat(at.at, at.name, kOpenFlags);
    if (fd >= 0) ::close(fd);
}

enum class Fill { Whole, Empty, Short, Failed };

// Reads one whole record into the slot.
Fill ReadRecord(const ByteSource& source, RaceRecord& slot) {
    std::size_t got = 0;
    while (got < kRecordSize) {
        const long n = source(slot.bytes + got, kRecordSize - got);
        if (n < 0) return Fill::Failed;
        if (n == 0) return got == 0 ? Fill::Empty : Fill::Short;
        got += std::size_t(n);
    }
    return Fill::Whole;
}

bool HasTerminator(const RaceRecord& rec) {
    return rec.bytes[field::kTerminator] == 0x0D && rec.bytes[field::kTerminator + 1] == 0x0A;
}

}  // namespace

RecordsRead ReadRecords(const ByteSource& source, int count, RaceRecord (&store)[kStoreSlots]) {
    int r = count;
    while (r < int(kStoreSlots)) {
        RaceRecord& slot = store[r];
        switch (ReadRecord(source, slot)) {
            case Fill::Whole:
                break;
            case Fill::Empty:
                return {r, RecordsEnd::Clean};
            case Fill::Short:
                return {r, RecordsEnd::ShortRecord};
            case Fill::Failed:
                return {r, RecordsEnd::ReadFailed};
        }
        if (!HasTerminator(slot)) return {r, RecordsEnd::NoTerminator};
        ++r;
    }
    return {r, RecordsEnd::StoreFull};
}

RecordsRead ReadFileRecords(int fd, int count, RaceRecord (&store)[kStoreSlots]) {
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
        return {count, RecordsEnd::Clean};
    const ByteSource readFile = [fd](unsigned char* buf, std::size_t size) -> long {
        for (;;) {
            const ssize_t n = ::read(fd, buf, size);
            if (n < 0 && errno == EINTR) continue;
            return long(n);  // EAGAIN too: a read that would wait fails
        }
    };
    return ReadRecords(readFile, count, store);
}

int LoadDroppedFiles(unsigned nameCount, const NameFetcher& fetchName,
                     RaceRecord (&store)[kStoreSlots]) {
    int r = 0;
    FolderOfNames folder;
    for (unsigned a = 0; a < nameCount; ++a) {
        const std::string name = fetchName(a);
        // The kernel would take the name only up to a zero byte, which is
        // another file than the one dropped.
        if (name.find('\0') != std::string::npos) continue;
        const FolderOfNames::Place at = folder.Locate(name);
        if (r == int(kStoreSlots)) {
            OpenAndClose(at);
            continue;
        }
        int fd = OpenRegularFile(at);
        // Short of descriptors, the kept folder's one serves the file instead.
        if (fd < 0 && (errno == EMFILE || errno == ENFILE) && at.at != AT_FDCWD && folder.Release())
            fd = OpenRegularFile({AT_FDCWD, name.c_str()});
        if (fd < 0) continue;
        r = ReadFileRecords(fd, r, store).count;
        ::close(fd);
    }
    return r;
}

}  // namespace odds
