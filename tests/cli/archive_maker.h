// Archives made in memory by libarchive's writer, for the intake's tests: any
// format and filter it writes, members as given (names are bytes).
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct Member {
    std::string name;
    std::string bytes;
};

// format and filter are libarchive's writer names ("ustar", "7zip", "zip";
// "none", "gzip", "zstd"); options its option string ("zip:compression=store").
// Empty when the writer refused.
std::string MakeArchive(const std::string& format, const std::string& filter,
                        const std::vector<Member>& members, const std::string& options = "");

// What the bytes hold under their compression (gzip, bzip2, xz, lzma, lzip,
// zstd, lz4, compress, uuencode; as they are when none), as far as it decodes.
std::string Unpack(const std::string& bytes);

}  // namespace testsupport
