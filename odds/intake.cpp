#include "odds/intake.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace odds {
namespace {

// Opens a dropped name for reading, or returns -1 for anything that is not a
// regular file. The name is looked at before it is opened so that a device is
// never opened at all (opening one can have effects of its own), and O_NONBLOCK
// keeps a FIFO that turns up in its place meanwhile from blocking the window;
// the open file is checked again so that only a regular file is read.
int OpenRegularFile(const std::string& name) {
    // The kernel would take the name only up to a zero byte, which is another
    // file than the one dropped.
    if (name.find('\0') != std::string::npos) return -1;
    struct stat st;
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    // Some network and user-space file systems honour O_NONBLOCK on regular
    // files too; the records are read with plain blocking reads.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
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
