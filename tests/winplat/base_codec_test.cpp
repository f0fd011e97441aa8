// The base library's codec on its own, without the toolkit.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <random>
#include <string>

#include "tests/winplat/codec_cases.h"
#include "winplat/base/codec.h"

namespace {

using codectest::CodecCase;

class Cp932Text : public ::testing::TestWithParam<CodecCase> {};

// Decodes each shared case both ways, then encodes the UTF-8 and expects the starting bytes again.
// A case without U+FFFD must therefore hold bytes that survive the round trip unchanged.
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
    // The old content must be gone in every case, the empty and failing ones included.
    std::string out = "left over";
    EXPECT_EQ(winplat::Utf8ToCp932(c.utf8, out), c.ok);
    EXPECT_EQ(out, c.bytes);
}

// Encoding stops at the first failure and keeps what came before: 1頭한2 leaves 31 93 AA, without
// the final 2.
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
    {"Surrogate", "\xED\xA0\x80", false},
    {"BeyondUnicode", "\xF4\x90\x80\x80", false},
    {"FourBytes", "\xF0\x9F\x8F\x87.odds", true},
};

INSTANTIATE_TEST_SUITE_P(Names, Utf8Check, ::testing::ValuesIn(kUtf8Cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The codec decodes and checks without the C library's converters, which it
// must agree with everywhere: every byte and every pair of bytes of CP932,
// and many short texts of any bytes.
namespace {

std::string ConverterUtf8(std::string_view cp932) {
    const iconv_t cd = iconv_open("UTF-8", "CP932");
    std::string out;
    for (std::size_t k = 0; k < cp932.size();) {
        char buf[8];
        char* in = const_cast<char*>(cp932.data() + k);
        char* o = buf;
        std::size_t inLeft = std::min<std::size_t>(2, cp932.size() - k), outLeft = sizeof buf;
        // One character at a time: one byte, else two.
        std::size_t one = 1;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in, &one, &o, &outLeft) != std::size_t(-1)) {
            out.append(buf, std::size_t(o - buf));
            k += 1;
            continue;
        }
        in = const_cast<char*>(cp932.data() + k);
        o = buf;
        outLeft = sizeof buf;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (inLeft == 2 && iconv(cd, &in, &inLeft, &o, &outLeft) != std::size_t(-1)) {
            out.append(buf, std::size_t(o - buf));
            k += 2;
            continue;
        }
        out += "\xEF\xBF\xBD";
        k += 1;
    }
    iconv_close(cd);
    return out;
}

bool ConverterSaysUtf8(std::string_view bytes) {
    const iconv_t cd = iconv_open("UTF-8", "UTF-8");
    char buf[64];
    char* in = const_cast<char*>(bytes.data());
    char* o = buf;
    std::size_t inLeft = bytes.size(), outLeft = sizeof buf;
    const bool ok = iconv(cd, &in, &inLeft, &o, &outLeft) != std::size_t(-1);
    iconv_close(cd);
    return ok;
}

// The C library also takes forms beyond U+10FFFF, which are no Unicode and
// which the codec refuses: a name holding one is not shown as text.
bool HasFormBeyondUnicode(std::string_view bytes) {
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(bytes[k]);
        if (c >= 0xF5 ||
            (c == 0xF4 && k + 1 < bytes.size() && static_cast<unsigned char>(bytes[k + 1]) >= 0x90))
            return true;
    }
    return false;
}

TEST(CodecAgainstConverter, EveryByteAndPairOfCp932) {
    for (int a = 0; a < 256; ++a) {
        const std::string one(1, char(a));
        ASSERT_EQ(winplat::Cp932ToUtf8(one), ConverterUtf8(one)) << a;
        for (int b = 0; b < 256; ++b) {
            const std::string two{char(a), char(b)};
            ASSERT_EQ(winplat::Cp932ToUtf8(two), ConverterUtf8(two)) << a << " " << b;
        }
    }
}

TEST(CodecAgainstConverter, ShortTextsOfAnyBytes) {
    std::mt19937 random(932);
    // Bytes drawn mostly from where CP932 and UTF-8 have their leads.
    const std::string pool =
        "\x81\x82\x83\x88\x9F\xE0\xEA\xFC\xA0\xA1\xDF\xFD\x80\xC2"
        "\xE3\xED\xF0\xF4\x8F\x90\xBF\x40\x7E\x5C a1";
    for (int n = 0; n < 200000; ++n) {
        std::string text(1 + random() % 6, ' ');
        for (char& c : text) c = random() % 4 ? pool[random() % pool.size()] : char(random());
        ASSERT_EQ(winplat::Cp932ToUtf8(text), ConverterUtf8(text));
        ASSERT_EQ(winplat::IsUtf8(text), ConverterSaysUtf8(text) && !HasFormBeyondUnicode(text))
            << testing::PrintToString(text);
    }
}

}  // namespace
