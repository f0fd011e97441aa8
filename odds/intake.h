// Loading the records of dropped files into the race store.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "odds/record.h"

namespace odds {

// Returns the name at a drop index: the file system's bytes, whole.
using NameFetcher = std::function<std::string(unsigned index)>;

// Reads the files named by the drop, in its order, straight into the store
// and returns the number of records accepted (0 to 36). A record counts only
// if it was read whole and ends in CR LF; a file stops at its first bad or
// short record; names that cannot be opened, are not regular files or hold a
// zero byte are skipped. Every name is fetched, and every regular file opened,
// even once the store is full.
int LoadDroppedFiles(unsigned nameCount, const NameFetcher& fetchName,
                     RaceRecord (&store)[kStoreSlots]);

// Reads up to size bytes into buf: the count read, 0 at the end, below 0 when
// the read fails.
using ByteSource = std::function<long(unsigned char* buf, std::size_t size)>;

// Why the reading of one source ended.
enum class RecordsEnd {
    Clean,         // the source ended after a whole record, or was empty
    ShortRecord,   // fewer bytes than a record remained
    NoTerminator,  // a whole record did not end in CR LF
    ReadFailed,    // the source reported an error
    StoreFull,     // the store was full before the source ended
};

struct RecordsRead {
    int count;  // records in the store afterwards
    RecordsEnd end;
};

// Reads the records of one source into the store from slot count on, as a
// dropped file is read: whole records that end in CR LF, up to the first bad
// or short one, while slots remain.
RecordsRead ReadRecords(const ByteSource& source, int count, RaceRecord (&store)[kStoreSlots]);

// Reads the records of an open file as ReadRecords does, on the window's
// thread, so no read may wait. A regular file whose size is 0 is read as
// empty: the kernel's own files (procfs, sysfs) say 0 and hold no records,
// and a read of some (/proc/kmsg) takes what it reads away or waits. The
// descriptor may be non-blocking, as the intake opens it: a read that would
// wait (EAGAIN, as on some network and user-space file systems) ends the
// file as a failed read does.
RecordsRead ReadFileRecords(int fd, int count, RaceRecord (&store)[kStoreSlots]);

}  // namespace odds
