/*
 * Builds formatted text and prefixes for the byte string; lengths count bytes, not characters.
 */
#include "winplat/base/cstring.h"

#include <cstdarg>
#include <cstdio>

void CString::Format(LPCTSTR lpszFormat, ...) {
    va_list args;
    va_start(args, lpszFormat);
    va_list again;
    // The first pass uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    // Most texts fit a small buffer: formatted once, not measured first.
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, lpszFormat, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        m_s.clear();
        return;
    }
    // A result of 255 bytes still fits with its terminator; 256 is formatted again at full size.
    if (std::size_t(n) < sizeof small) {
        va_end(again);
        m_s.assign(small, std::size_t(n));
        return;
    }
    std::string out(std::size_t(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), lpszFormat, again);
    va_end(again);
    out.resize(std::size_t(n));
    m_s = std::move(out);
}

CString CString::Left(int nCount) const {
    if (nCount <= 0) return CString();
    return CString(m_s.substr(0, std::size_t(nCount)));
}
