// The reading of a text/uri-list exactly as a drag's source sends it: the
// bytes of the list, not a toolkit's re-encoding of them.
#include "winplat/base/uri_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

struct UriListCase {
    const char* name;
    // "^" stands for this machine's name.
    std::string list;
    // Expected file names as raw bytes, in the order of the list.
    std::vector<std::string> names;
};

void PrintTo(const UriListCase& c, std::ostream* os) { *os << c.name; }

std::string HostName() {
    // The zeroed buffer has one byte more than gethostname is told of, so the name is terminated
    // even when it fills the rest.
    char name[HOST_NAME_MAX + 1] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

std::string Expand(const std::string& list) {
    std::string out;
    for (char c : list) out += c == '^' ? HostName() : std::string(1, c);
    return out;
}

// Escapes are decoded once, so "%2541" gives "%41" and not "A", and a percent sign without two hex
// digits stays as it is. A name with a zero byte is dropped whole, as cutting it at the zero would
// name another file. The raw zero case needs the s suffix, because a plain literal would end at
// that byte.
const UriListCase kUriLists[] = {
    {"ShiftJisNameInLowercaseHex", "file:///d/%93%8c%8b%9e.dat\r\n", {"/d/\x93\x8c\x8b\x9e.dat"}},
    {"Latin1NameInUppercaseHex", "file:///d/caf%E9.dat\r\n", {"/d/caf\xe9.dat"}},
    {"Utf8NameInHexOfBothCases",
     "file:///d/%E6%9d%b1%e4%BA%aC.dat\r\n",
     {"/d/\xe6\x9d\xb1\xe4\xba\xac.dat"}},
    {"RawBytesOfANameStandForThemselves",
     "file:///d/\x93\x8c\x8b\x9e\xe9.dat\r\n",
     {"/d/\x93\x8c\x8b\x9e\xe9.dat"}},
    {"EncodedBlankQuoteHashQueryBackslashTabCrLf",
     "file:///d/a%20%22b%22%27%23%3F%5C%09%0D%0A.dat\r\n",
     {"/d/a \"b\"'#?\\\t\r\n.dat"}},
    {"EncodedPercentIsDecodedOnce", "file:///d/%2541.dat\r\n", {"/d/%41.dat"}},
    {"PercentWithoutTwoHexDigitsStandsForItself",
     "file:///d/100%.dat\r\nfile:///d/%zz%4g.dat\r\nfile:///d/x%4\r\n",
     {"/d/100%.dat", "/d/%zz%4g.dat", "/d/x%4"}},
    {"EscapeInTheListsLastBytes", "file:///d/a%41", {"/d/aA"}},
    {"ZeroByteNamesNoFileNotItsPrefix",
     "file:///d/a.dat%00.txt\r\nfile:///d/b.dat\r\n",
     {"/d/b.dat"}},
    {"LocalhostAndNoAuthorityAndThisMachine",
     "FILE://LocalHost/d/a.dat\r\nfile:/d/b.dat\r\nfile://^/d/c.dat\r\n",
     {"/d/a.dat", "/d/b.dat", "/d/c.dat"}},
    {"OtherHostsAndOtherSchemesIgnored",
     "file://elsewhere.example/d/a.dat\r\nhttps://example.org/d/a.dat\r\nsmb://^/d/a.dat\r\n"
     "file:///d/b.dat\r\n",
     {"/d/b.dat"}},
    {"CommentsAndBlankLinesSkipped",
     "# file:///d/a.dat\r\n\r\n\nfile:///d/b.dat\r\n",
     {"/d/b.dat"}},
    {"LastLineWithoutCrLf", "file:///d/b.dat\r\nfile:///d/a.dat", {"/d/b.dat", "/d/a.dat"}},
    {"LineFeedsAlone", "file:///d/a.dat\nfile:///d/b.dat\n", {"/d/a.dat", "/d/b.dat"}},
    {"LineEndsMixed",
     "file:///d/a.dat\nfile:///d/b.dat\r\nfile:///d/c.dat",
     {"/d/a.dat", "/d/b.dat", "/d/c.dat"}},
    {"QueryAndFragmentEndThePath",
     "file:///d/a.dat?x=1\r\nfile:///d/b.dat#top\r\n",
     {"/d/a.dat", "/d/b.dat"}},
    {"OnlyCommentsAndForeignNames",
     "# file:///d/a.dat\r\nhttps://example.org/a.dat\r\nfile:a.dat\r\n",
     {}},
    {"OnlyAZeroByteName", "file:///d/a.dat%00\r\n", {}},
    {"RawZeroByteInAName", "file:///d/a.dat\0.txt\r\n"s, {}},
    {"Empty", "", {}},
};

// Needs no dialog or toolkit object; the reader takes and gives plain strings.
class UriList : public ::testing::TestWithParam<UriListCase> {};

TEST_P(UriList, YieldsTheLocalNamesAsTheFileSystemsBytes) {
    const UriListCase& c = GetParam();
    const std::string list = Expand(c.list);
    EXPECT_EQ(winplat::localNamesOfUriList(list), c.names);
    // The quick question must agree with the full reading, also for lists whose entries are all
    // dropped.
    EXPECT_EQ(winplat::uriListHasLocalName(list), !c.names.empty());
}

INSTANTIATE_TEST_SUITE_P(Lists, UriList, ::testing::ValuesIn(kUriLists),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
