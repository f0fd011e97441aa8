// The base library's codec on its own, without the toolkit.
#include <gtest/gtest.h>

#include <string>

#include "tests/winplat/codec_cases.h"
#include "winplat/base/codec.h"

namespace {

using codectest::CodecCase;

class Cp932Text : public ::testing::TestWithParam<CodecCase> {};

TEST_P(Cp932Text, BecomesTheseCharactersAndWhatHasAFormComesBack) {
    const CodecCase& c = GetParam();
    EXPECT_EQ(winplat::Cp932ToUtf16(c.bytes), c.want);
    EXPECT_EQ(winplat::Cp932ToUtf8(c.bytes), c.utf8);
    // A byte that became U+FFFD has no way back.
    if (c.want.find(u'\uFFFD') != std::u16string::npos) return;
    std::string back;
    ASSERT_TRUE(winplat::Utf8ToCp932(c.utf8, back));
    EXPECT_EQ(back, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Texts, Cp932Text, ::testing::ValuesIn(codectest::Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Cp932Text, LongTextsWhole) {
    std::string utf8;
    for (int k = 0; k < 3000; ++k) utf8 += k % 3 ? "頭" : "ｵ1";
    std::string sjis;
    ASSERT_TRUE(winplat::Utf8ToCp932(utf8, sjis));
    EXPECT_EQ(sjis.size(), 2000u * 2 + 1000u * 2);
    EXPECT_EQ(winplat::Cp932ToUtf8(sjis), utf8);
    EXPECT_EQ(winplat::Cp932ToUtf16(sjis).size(), 2000u + 1000u * 2);
    EXPECT_TRUE(winplat::IsUtf8(utf8));
    EXPECT_FALSE(winplat::IsUtf8(utf8 + "\xFF"));
    // Each byte that is no character takes three in UTF-8, more than a
    // whole text of good ones: the output grows as it goes.
    std::string bad(3000, '\xA0');
    std::string want;
    for (int k = 0; k < 3000; ++k) want += "\xEF\xBF\xBD";
    EXPECT_EQ(winplat::Cp932ToUtf8(bad + sjis), want + utf8);
    EXPECT_EQ(winplat::Cp932ToUtf8(sjis + bad + "\x81"), utf8 + want + "\xEF\xBF\xBD");
}

struct EncodeCase {
    const char* name;
    std::string utf8;
    bool ok;
    std::string bytes;  // what comes out, up to the first character that has no form
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class ToCp932 : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(ToCp932, GivesTheseBytes) {
    const EncodeCase& c = GetParam();
    std::string out = "left over";
    EXPECT_EQ(winplat::Utf8ToCp932(c.utf8, out), c.ok);
    EXPECT_EQ(out, c.bytes);
}

const EncodeCase kEncodeCases[] = {
    {"Empty", "", true, ""},
    {"Course", "京都", true, "\x8B\x9E\x93\x73"},
    {"HangulHasNoForm", "1頭한2", false, "1\x93\xAA"},
    {"NotUtf8", "ab\xC3(", false, "ab"},
    {"CutShort", "a\xE4\xBA", false, "a"},
};

INSTANTIATE_TEST_SUITE_P(Texts, ToCp932, ::testing::ValuesIn(kEncodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool utf8;
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8Check : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Check, TellsUtf8FromOtherBytes) {
    EXPECT_EQ(winplat::IsUtf8(GetParam().bytes), GetParam().utf8);
}

const Utf8Case kUtf8Cases[] = {
    {"Empty", "", true},
    {"Ascii", "race.odds", true},
    {"Japanese", "東京.odds", true},
    {"Cp932Name", "\x93\x8C\x8B\x9E.odds", false},
    {"LoneContinuation", "a\x80", false},
    {"CutShort", "\xE6\x9D", false},
    {"Overlong", "\xC0\xAF", false},
};

INSTANTIATE_TEST_SUITE_P(Names, Utf8Check, ::testing::ValuesIn(kUtf8Cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
