// The tool's intake in process: archives of every format libarchive writes,
// cut, hostile or huge, read as the tool reads its FILEs.
#include "cli/input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/cli/archive_maker.h"
#include "tests/support/record_builder.h"
#include "tests/support/scratch_dir.h"

namespace {

using testsupport::Member;

std::string Records(int first, int count) {
    std::string out;
    for (int id = first; id < first + count; ++id) out += testsupport::IdRecord(id).bytes();
    return out;
}

struct Result {
    int count = 0;
    bool failed = false;
    std::vector<std::string> messages;
    std::unique_ptr<qodds::Loaded> loaded;

    std::string Messages() const {
        std::string all;
        for (const std::string& m : messages) all += m + "\n";
        return all;
    }
};

Result Load(const std::vector<std::string>& files,
            std::uint64_t maxDecoded = qodds::kDefaultMaxDecoded) {
    Result r;
    r.loaded = std::make_unique<qodds::Loaded>();
    qodds::LoadOptions options;
    options.maxDecoded = maxDecoded;
    options.report = [&](const std::string& m) { r.messages.push_back(m); };
    qodds::LoadFiles(files, *r.loaded, options);
    r.count = r.loaded->count;
    r.failed = r.loaded->anyFailed;
    return r;
}

class Intake : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.Make("quillora-cli-input")); }
    testsupport::ScratchDir dir_;
};

struct Kind {
    const char* format;
    const char* filter;
    const char* options;
    // Bytes the writer leaves after the archive's end, which no reader looks
    // at: libarchive's xar writer repeats 20 bytes after the heap that its
    // table of contents does not name.
    std::size_t unnamedTail = 0;
};

// Every archive format libarchive writes that the tool reads, stored and
// compressed, and every filter it decodes over a tar and over a lone file.
const Kind kKinds[] = {
    {"ustar", "none", ""},
    {"pax", "none", ""},
    {"gnutar", "none", ""},
    {"v7tar", "none", ""},
    {"odc", "none", ""},
    {"newc", "none", ""},
    {"arbsd", "none", ""},
    {"argnu", "none", ""},
    {"zip", "none", "zip:compression=store"},
    {"zip", "none", "zip:compression=deflate"},
    {"7zip", "none", "7zip:compression=store"},
    {"7zip", "none", ""},
    {"xar", "none", "", 20},
    {"iso9660", "none", ""},
    {"warc", "none", ""},
    {"ustar", "gzip", ""},
    {"ustar", "bzip2", ""},
    {"ustar", "xz", ""},
    {"ustar", "lzma", ""},
    {"ustar", "lzip", ""},
    {"ustar", "zstd", ""},
    {"ustar", "lz4", ""},
    {"ustar", "compress", ""},
    {"ustar", "uuencode", ""},
    {"raw", "gzip", ""},
    {"raw", "xz", ""},
    {"raw", "zstd", ""},
};

std::string KindName(const Kind& k) {
    return std::string(k.format) + "+" + k.filter +
           (*k.options ? std::string(" ") + k.options : "");
}

// Cut points over the whole archive, spread evenly and at random, and the last
// bytes one by one, where formats keep their end.
std::vector<std::size_t> CutPoints(std::size_t size) {
    std::vector<std::size_t> cuts;
    for (std::size_t k = 1; k < 97; ++k) cuts.push_back(size * k / 97);
    unsigned seed = unsigned(size);
    for (int k = 0; k < 60; ++k) {
        seed = seed * 1103515245u + 12345u;
        cuts.push_back(1 + (seed >> 8) % (size - 1));
    }
    for (std::size_t k = 1; k <= 40 && k < size; ++k) cuts.push_back(size - k);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    cuts.erase(std::remove(cuts.begin(), cuts.end(), std::size_t(0)), cuts.end());
    return cuts;
}

// A cut archive is a damaged FILE however it is cut: a message naming it, no
// race of it and a failed load. A cut that takes only zeros of what the FILE
// holds (a tar's end marker or the padding of an image, also where they are
// compressed by compress or uuencode, which mark no end) may also leave the
// archive whole.
TEST_F(Intake, AnArchiveCutAnywhereIsADamagedFile) {
    const std::string a = Records(1, 12), b = Records(100, 12);
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(KindName(kind));
        const bool lone = std::string(kind.format) == "raw";
        const std::vector<Member> members = lone
                                                ? std::vector<Member>{{"data", a + b}}
                                                : std::vector<Member>{{"a.odds", a}, {"b.odds", b}};
        const std::string whole =
            testsupport::MakeArchive(kind.format, kind.filter, members, kind.options);
        ASSERT_FALSE(whole.empty()) << "the writer refused";
        const std::string path = dir_.Write("whole", whole);
        const Result full = Load({path});
        ASSERT_EQ(full.count, 24) << full.Messages();
        ASSERT_FALSE(full.failed) << full.Messages();
        const std::string held = testsupport::Unpack(whole);
        int silent = 0;
        std::string firstSilent;
        for (std::size_t cut : CutPoints(whole.size() - kind.unnamedTail)) {
            const std::string cutPath = dir_.Write("cut", whole.substr(0, cut));
            const Result r = Load({cutPath});
            const bool reported = r.failed && r.count == 0 && !r.messages.empty() &&
                                  r.messages.back().rfind(cutPath + ": ", 0) == 0;
            const std::string left = testsupport::Unpack(whole.substr(0, cut));
            const bool onlyZeros = held.compare(0, left.size(), left) == 0 &&
                                   held.find_first_not_of('\0', left.size()) == std::string::npos;
            const bool asWhole = r.count == 24 && !r.failed && r.messages.empty();
            if (!reported && !(onlyZeros && asWhole) && silent++ == 0)
                firstSilent = "cut at " + std::to_string(cut) + " of " +
                              std::to_string(whole.size()) + ": " + std::to_string(r.count) +
                              " races, " + (r.failed ? "failed" : "not failed") + "\n" +
                              r.Messages();
        }
        EXPECT_EQ(silent, 0) << firstSilent;
    }
}

}  // namespace
