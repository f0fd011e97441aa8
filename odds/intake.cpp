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

int LoadDroppedFiles(unsigned nameCount, const NameFetcher& fetchName,
                     RaceRecord (&store)[kStoreSlots]) {
    int r = 0;
    for (unsigned a = 0; a < nameCount; ++a) {
        const std::string name = fetchName(a);
        const int fd = OpenRegularFile(name);
        if (fd < 0) continue;
        const ByteSource readFile = [fd](unsigned char* buf, std::size_t size) -> long {
            for (;;) {
                const ssize_t n = ::read(fd, buf, size);
                if (n < 0 && errno == EINTR) continue;
                return long(n);
            }
        };
        r = ReadRecords(readFile, r, store).count;
        ::close(fd);
    }
    return r;
}

}  // namespace odds
