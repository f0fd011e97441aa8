// The tool's intake in process: archives of every format libarchive writes,
// cut, hostile or huge, read as the tool reads its FILEs.
#include "cli/intake/input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// Makes an outside program of each name that notes it ran, first in PATH.
class FakePrograms {
public:
    FakePrograms(const testsupport::ScratchDir& dir, std::initializer_list<const char*> names)
        : bin_(dir.Path("bin")),
          ran_(dir.Path("ran")),
          path_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        std::filesystem::create_directories(bin_);
        for (const char* name : names) {
            const std::string script = bin_ + "/" + name;
            testsupport::WriteFile(script, "#!/bin/sh\necho " + std::string(name) + " >> '" + ran_ +
                                               "'\ncat > /dev/null\n");
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        }
        ::setenv("PATH", (bin_ + ":" + path_).c_str(), 1);
    }
    ~FakePrograms() { ::setenv("PATH", path_.c_str(), 1); }

    // The names of those that ran, one a line.
    std::string Ran() const {
        std::ifstream in(ran_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string bin_, ran_, path_;
};

// No byte of a FILE can start a program: data of a filter that libarchive
// would hand to a program is refused, the others are decoded in process.
TEST_F(Intake, NoFileStartsAProgram) {
    const FakePrograms fakes(
        dir_, {"bzip2", "gzip", "lz4", "lzip", "lzma", "lzop", "lrzip", "grzip", "xz", "zstd",
               "unxz", "unlzma", "compress", "uncompress"});
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::string junk(200, 'x');
    std::vector<Case> cases = {
        {"lrzip", std::string("LRZI\0\x06", 6) + junk},
        {"lzop", std::string("\x89LZO\0\r\n\x1a\n", 9) + junk},
        {"grzip", std::string("GRZipII\0\x02\x04:)", 12) + junk},
        {"lz4", "\x04\x22\x4d\x18" + junk},
        {"zstd", "\x28\xb5\x2f\xfd" + junk},
        {"bzip2", "BZh9" + junk},
        {"gzip", "\x1f\x8b\x08" + junk},
        {"xz", std::string("\xfd"
                           "7zXZ\0",
                           6) +
                   junk},
        {"lzip", "LZIP\x01" + junk},
        {"compress", "\x1f\x9d\x90" + junk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = Load({dir_.Write(std::string("x.") + c.what, c.bytes)});
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.count, 0);
        ASSERT_FALSE(r.messages.empty());
    }
    EXPECT_EQ(fakes.Ran(), "") << "programs ran";
    // The refused ones say why.
    const Result lrzip = Load({dir_.Path("x.lrzip")});
    ASSERT_EQ(lrzip.messages.size(), 1u);
    EXPECT_NE(lrzip.messages[0].find("lrzip compression is not supported"), std::string::npos)
        << lrzip.messages[0];
    // Real data of the filters decoded here still loads, without a program.
    for (const char* filter : {"gzip", "bzip2", "xz", "lzma", "lzip", "zstd", "lz4", "compress"}) {
        SCOPED_TRACE(filter);
        const std::string packed =
            testsupport::MakeArchive("raw", filter, {{"data", Records(1, 3)}});
        ASSERT_FALSE(packed.empty());
        const Result r = Load({dir_.Write("packed", packed)});
        EXPECT_EQ(r.count, 3) << r.Messages();
        EXPECT_FALSE(r.failed) << r.Messages();
    }
    EXPECT_EQ(fakes.Ran(), "") << "programs ran";
}

// A compressed file of records is read as records, whatever else its first
// bytes could pass for: a record of course 07 (新潟) whose uninterpreted
// bytes hold "0707" begins as a cpio archive does.
TEST_F(Intake, ACompressedFileOfRecordsIsReadAsRecords) {
    std::string records;
    for (int race = 1; race <= 3; ++race)
        records += testsupport::RecordBuilder().course(7).raw(2, "0707").race(race).bytes();
    ASSERT_EQ(records.substr(0, 6), "070707");
    for (const char* filter : {"gzip", "xz", "none"}) {
        SCOPED_TRACE(filter);
        const std::string path =
            dir_.Write("niigata", filter == std::string("none")
                                      ? records
                                      : testsupport::MakeArchive("raw", filter, {{"d", records}}));
        const Result r = Load({path});
        EXPECT_EQ(r.count, 3) << r.Messages();
        EXPECT_FALSE(r.failed) << r.Messages();
    }
}

// A name is printed with its control characters escaped: it can neither
// steer the terminal nor forge a message line.
TEST(DisplayName, EscapesWhatATerminalWouldObey) {
    const struct {
        std::string bytes, shown;
    } cases[] = {
        {"tokyo.odds", "tokyo.odds"},
        {"東京.odds", "東京.odds"},
        {"\x93\x8c\x8b\x9e.odds", "東京.odds"},  // Shift_JIS
        {"a\\b", "\"a\\\\b\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"caf\xe9.odds", "\"caf\\xe9.odds\""},  // Latin-1: neither UTF-8 nor CP932
        {"\x1b]2;PWNED\a\x1b[2J\nquillora-odds: all files OK",
         "\"\\x1b]2;PWNED\\x07\\x1b[2J\\nquillora-odds: all files OK\""},
        {"tab\there\r", "\"tab\\there\\r\""},
        {"del\x7f", "\"del\\x7f\""},
        {"c1\xc2\x9b"
         "31m",
         "\"c1\\xc2\\x9b31m\""},  // U+009B, a terminal's CSI
        {"\xe3\x83\x87\xff", "\"デ\\xff\""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(qodds::DisplayName(c.bytes), c.shown) << c.bytes;
}

TEST_F(Intake, MemberNamesReachMessagesEscaped) {
    const std::string hostile = "\x1b]2;PWNED\a\x1b[2J\nquillora-odds: all files OK";
    for (const char* format : {"zip", "ustar", "7zip"}) {
        SCOPED_TRACE(format);
        const std::string path =
            dir_.Write("names", testsupport::MakeArchive(
                                    format, "none", {{hostile, "012"}, {"a.odds", Records(1, 2)}}));
        const Result r = Load({path});
        EXPECT_EQ(r.count, 2);
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_EQ(r.messages[0], path + ": " + qodds::DisplayName(hostile) +
                                     ": record 1 is incomplete; it is left out");
        for (char c : r.messages[0])
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20) << r.messages[0];
    }
}

// What one archive may decode has a ceiling, which a member passed over
// without decoding does not count against.
TEST_F(Intake, AnArchiveDecodesNoMoreThanItsCeiling) {
    const std::string zeros(8 << 20, '\0');
    const std::vector<Member> members{{"zeros.bin", zeros}, {"a.odds", Records(1, 12)}};
    constexpr std::uint64_t kMiB = 1 << 20;
    const std::string xz =
        dir_.Write("zeros.tar.xz", testsupport::MakeArchive("ustar", "xz", members));
    const Result stopped = Load({xz}, kMiB);
    EXPECT_TRUE(stopped.failed);
    EXPECT_EQ(stopped.count, 0);
    ASSERT_EQ(stopped.messages.size(), 2u) << stopped.Messages();
    EXPECT_EQ(stopped.messages[1],
              xz + ": stopped after decoding 1 MiB of the archive, the most one "
                   "archive may decode; --max-decoded raises it");
    const Result raised = Load({xz}, 16 * kMiB);
    EXPECT_EQ(raised.count, 12) << raised.Messages();
    EXPECT_FALSE(raised.failed);
    // Stored members, and compressed ones whose size the archive keeps, are
    // passed over without decoding them.
    for (const auto& [format, options] : {std::pair{"ustar", ""},
                                          {"zip", "zip:compression=deflate"},
                                          {"zip", "zip:compression=store"},
                                          {"cpio", ""}}) {
        SCOPED_TRACE(format + std::string(" ") + options);
        const std::string path =
            dir_.Write("zeros", testsupport::MakeArchive(format, "none", members, options));
        const Result r = Load({path}, kMiB);
        EXPECT_EQ(r.count, 12) << r.Messages();
        EXPECT_FALSE(r.failed) << r.Messages();
    }
    // A file that is only compressed stops at its first bad record.
    const std::string gz = dir_.Write(
        "text.gz", testsupport::MakeArchive("raw", "gzip", {{"data", std::string(8 << 20, 'x')}}));
    const Result lone = Load({gz}, kMiB);
    ASSERT_EQ(lone.messages.size(), 2u) << lone.Messages();
    EXPECT_EQ(lone.messages[0],
              gz + ": record 1 does not end in CR LF; it and the rest are left out");
}
