#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "qt_private.h"
#include "tests/support/sjis.h"

namespace {

struct CodecCase {
    const char* name;
    std::string bytes;
    std::u16string want;
};

void PrintTo(const CodecCase& c, std::ostream* os) { *os << c.name; }

class Cp932 : public ::testing::TestWithParam<CodecCase> {};

TEST_P(Cp932, BecomesTheseCharacters) {
    const CodecCase& c = GetParam();
    EXPECT_EQ(winplat::cp932ToUnicode(c.bytes),
              QString::fromUtf16(c.want.data(), qsizetype(c.want.size())));
}

// Backslash and tilde stay themselves, as the system's texts use them.
const CodecCase kCases[] = {
    {"OddsCell", " 12.3", u" 12.3"},
    {"BackslashAndTilde", "\\~", u"\\~"},
    {"ControlBytes", std::string("a\0\x7f", 3), std::u16string(u"a\u0000\u007f", 3)},
    {"HalfWidthKana", testsupport::sjis("ｵｯｽﾞ"), u"ｵｯｽﾞ"},
    {"AsciiThenKanji", testsupport::sjis("10 頭"), u"10 頭"},
    {"KanjiThenAscii", testsupport::sjis("単勝 1"), u"単勝 1"},
    {"LoneLeadByte", "1\x81", u"1\uFFFD"},
    {"ByteNoCharacter", "\xA0x", u"\uFFFDx"},
};

INSTANTIATE_TEST_SUITE_P(Texts, Cp932, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Cp932Ascii, EveryByteBelow80IsItsOwnCharacter) {
    for (int b = 0; b < 0x80; ++b) {
        const std::string one(1, char(b));
        const QString got = winplat::cp932ToUnicode(one);
        ASSERT_EQ(got.size(), 1) << b;
        EXPECT_EQ(got[0].unicode(), char16_t(b)) << b;
    }
}

}  // namespace
