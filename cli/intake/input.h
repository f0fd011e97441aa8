// The intake of one invocation: the FILEs in the order given, archives member
// by member, into one race store with the viewer's acceptance of records.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/intake/archive.h"
#include "cli/intake/names.h"
#include "cli/intake/source.h"
#include "odds/record.h"

namespace qodds {

// What a drop on the viewer would need to load the same records: a file on
// disk by its name, or the bytes read from standard input or an archive member.
struct DropItem {
    std::string path;   // file-system bytes; empty when held in bytes
    std::string bytes;  // what was read of the member
};

struct Loaded {
    odds::RaceRecord store[odds::kStoreSlots];
    Source sources[odds::kStoreSlots];
    int count = 0;
    bool anyFailed = false;      // some FILE could not be read or gave no record
    std::vector<DropItem> drop;  // filled only when asked for
};

struct LoadOptions {
    bool keepDrop = false;
    // The most bytes one archive may decode before it is given up.
    std::uint64_t maxDecoded = kDefaultMaxDecoded;
    // Takes each message, UTF-8 and naming the FILE (and member) it is about.
    std::function<void(const std::string&)> report;
};

// How the intake reads a FILE that is not a plain file of records: the
// unpacking linked in (ReadArchive) where it is, the unpacking module's
// (CallReadArchive) in the program, which links no libarchive. Each program
// and module sets it once as it starts; with none set an archive fails to
// be read.
using ArchiveReader = ArchiveEnd (*)(const ArchiveInput& in, std::uint64_t maxDecoded,
                                     const MemberTaker& take);
void SetArchiveReader(ArchiveReader reader);

// Takes each record read with where it was read.
using RecordSink = std::function<void(const odds::RaceRecord&, const Source&)>;

// Reads the FILEs ("-" standard input) in order, archives member by member,
// and hands every record the viewer would accept to sink as it is read, with
// no limit on their number. A FILE that cannot be opened or read or gives no
// record is reported; so is each bad record and damaged archive, whose
// records before the damage have been handed on. The others are read all
// the same. Returns false when some FILE failed.
bool ReadFiles(const std::vector<std::string>& files, const RecordSink& sink,
               const LoadOptions& options);

// Reads the FILEs ("-" standard input) into the store, in order, up to the
// store's 36 records, as one drop on the viewer would. A FILE that cannot be opened, is a damaged
// archive or gives no record is reported and marks the load failed; the others are read all the
// same. A damaged archive gives no record at all.
void LoadFiles(const std::vector<std::string>& files, Loaded& out, const LoadOptions& options);

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, for
// the other direction than the one it serves: no file opened later can then
// be taken for standard input or output, and a closed one still fails to be
// read or written as it would have.
void GuardStandardDescriptors();

}  // namespace qodds
