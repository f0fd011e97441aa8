// UTF-8 to CP932 at run time through the program's codec, so that tests state
// expected texts readably and independently of how the program's sources are
// compiled.
#pragma once

#include <stdexcept>
#include <string>

#include "winplat/base/codec.h"

namespace testsupport {

inline std::string sjis(const std::string& utf8) {
    std::string out;
    if (!winplat::Utf8ToCp932(utf8, out))
        throw std::runtime_error("text not representable in CP932");
    return out;
}

}  // namespace testsupport
