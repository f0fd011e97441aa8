/*
 * Feeds the shared CP932 cases to the layer's conversion and compares the UTF-16 that comes back,
 * then checks the ASCII range one byte at a time.
 */
#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "qt_private.h"
#include "tests/winplat/codec_cases.h"

namespace {

using codectest::CodecCase;

class Cp932 : public ::testing::TestWithParam<CodecCase> {};

TEST_P(Cp932, BecomesTheseCharacters) {
    const CodecCase& c = GetParam();
    EXPECT_EQ(winplat::cp932ToUnicode(c.bytes),
              QString::fromUtf16(c.want.data(), qsizetype(c.want.size())));
}

INSTANTIATE_TEST_SUITE_P(Texts, Cp932, ::testing::ValuesIn(codectest::Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Cp932Ascii, EveryByteBelow80IsItsOwnCharacter) {
    for (int b = 0; b < 0x80; ++b) {
        // The count form is needed for b = 0, which makes a string of one zero byte rather than an
        // empty one.
        const std::string one(1, char(b));
        const QString got = winplat::cp932ToUnicode(one);
        // Fatal, because the next line reads got[0].
        ASSERT_EQ(got.size(), 1) << b;
        EXPECT_EQ(got[0].unicode(), char16_t(b)) << b;
    }
}

}  // namespace
