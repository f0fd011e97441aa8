#include "odds/intake.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace odds {
namespace {

constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Whether the name is a regular file, asked before anything is opened so that
// a device is never opened at all (opening one can have effects of its own).
// The kernel would take the name only up to a zero byte, which is another file
// than the one dropped.
bool NamesRegularFile(const std::string& name) {
    if (name.find('\0') != std::string::npos) return false;
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Opens a dropped name for reading, or returns -1 for anything that is not a
// regular file. O_NONBLOCK keeps a FIFO that turns up in its place meanwhile
// from blocking the window; the open file is checked again so that only a
// regular file is read.
int OpenRegularFile(const std::string& name) {
    if (!NamesRegularFile(name)) return -1;
    const int fd = ::open(name.c_str(), kOpenFlags);
    if (fd < 0) return -1;
    struct stat st;
    // Some network and user-space file systems honour O_NONBLOCK on regular
    // files too; the records are read with plain blocking reads. Of the flags
    // F_SETFL changes, the open set only O_NONBLOCK, so clearing all is exact.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Once the store is full a later name is still opened and closed again, but
// nothing is read from it, so the open file needs neither a second look nor
// blocking reads.
void OpenAndClose(const std::string& name) {
    if (!NamesRegularFile(name)) return;
    const int fd = ::open(name.c_str(), kOpenFlags);
    if (fd >= 0) ::close(fd);
}

// Reads one whole record into the slot; false when fewer bytes remain or the
// read fails.
bool ReadRecord(int fd, RaceRecord& slot) {
    std::size_t got = 0;
    while (got < kRecordSize) {
        const ssize_t n = ::read(fd, slot.bytes + got, kRecordSize - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += std::size_t(n);
    }
    return true;
}

bool HasTerminator(const RaceRecord& rec) {
    return rec.bytes[field::kTerminator] == 0x0D && rec.bytes[field::kTerminator + 1] == 0x0A;
}

}  // namespace

int LoadDroppedFiles(unsigned nameCount, const NameFetcher& fetchName,
                     RaceRecord (&store)[kStoreSlots]) {
    int r = 0;
    for (unsigned a = 0; a < nameCount; ++a) {
        const std::string name = fetchName(a);
        if (r == int(kStoreSlots)) {
            OpenAndClose(name);
            continue;
        }
        const int fd = OpenRegularFile(name);
        if (fd < 0) continue;
        while (r < int(kStoreSlots)) {
            RaceRecord& slot = store[r];
            if (!ReadRecord(fd, slot) || !HasTerminator(slot)) break;
            ++r;
        }
        ::close(fd);
    }
    return r;
}

}  // namespace odds
