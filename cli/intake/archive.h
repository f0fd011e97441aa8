// The intake's archive reader: a FILE that is no plain record file read by
// libarchive, member by member. Only decoders that run inside this process
// are enabled, so that no file's bytes can start a program, and what one
// archive may decode has a ceiling.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "odds/intake.h"

namespace qodds {

// Where an archive's bytes come from: a descriptor at the FILE's start and
// the FILE's first bytes, already read. A regular file seeks (some formats are
// read by seeking, and members are passed over by it); a stream serves the
// first bytes and then the rest of its descriptor.
struct ArchiveInput {
    int fd = -1;
    bool seekable = false;
    std::string head;
};

struct ArchiveMember {
    enum Kind {
        Plain,       // the FILE is no archive and not compressed: read as it is
        Compressed,  // the FILE is one compressed file
        Member,      // a member of an archive
    } kind = Plain;
    std::string name;  // a member's name as the archive holds it: bytes
};

// What the taker of a member asks for next.
enum class Taken {
    Next,    // the next member
    Stop,    // no more members (the store is full)
    Failed,  // reading the member failed: the archive is damaged
};

using MemberTaker = std::function<Taken(const ArchiveMember&, const odds::ByteSource&)>;

inline constexpr std::uint64_t kDefaultMaxDecoded = std::uint64_t(256) << 20;

struct ArchiveEnd {
    bool ok = false;
    std::string why;  // when not ok, what went wrong, for a message
};

// Reads the regular members of the archive in order, each handed to take with
// a source of its bytes. A member taken only in part is passed over, without
// decoding it where the format can; more than maxDecoded bytes decoded from
// the archive stop it as a failure. An archive that is cut short, or that a
// decoder outside this process would be needed for, fails.
ArchiveEnd ReadArchive(const ArchiveInput& in, std::uint64_t maxDecoded, const MemberTaker& take);

// A count of bytes for people: "256 MiB", "1 GiB", "1500 bytes".
std::string SizeText(std::uint64_t bytes);

}  // namespace qodds
