// UTF-8 to CP932 at run time through iconv, so that tests state expected texts
// readably and independently of how the program's sources are compiled.
#pragma once

#include <iconv.h>

#include <stdexcept>
#include <string>

namespace testsupport {

inline std::string sjis(const std::string& utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == iconv_t(-1)) throw std::runtime_error("iconv CP932 unavailable");
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (rc == std::size_t(-1)) throw std::runtime_error("text not representable in CP932");
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace testsupport
