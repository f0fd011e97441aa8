// The text AppendFixed makes of a number with one decimal, as a string.
#pragma once

#include <string>

#include "cli/print/stream_out.h"

namespace clitest {

inline std::string Fixed1(double value) {
    std::string s;
    qodds::AppendFixed(s, value, 1);
    return s;
}

}  // namespace clitest
