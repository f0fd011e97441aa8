// The layer's string formatting, for texts of any length.
#include <gtest/gtest.h>

#include <string>

#include "winplat/base/cstring.h"

namespace {

TEST(CStringFormat, TextsOfEveryLengthComeWhole) {
    for (std::size_t n : {0u, 1u, 254u, 255u, 256u, 257u, 1000u, 70000u}) {
        const std::string word(n, 'x');
        CString s;
        s.Format("[%s]%3d", word.c_str(), 7);
        EXPECT_EQ(std::string(static_cast<LPCTSTR>(s)), "[" + word + "]  7") << n;
    }
}

}  // namespace
