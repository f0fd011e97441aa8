// The rules the targets check, written out again from their description and
// by other means than the program's code: strtoll and snprintf where the
// program builds texts from integers, and the expected Shift_JIS texts
// converted at run time from UTF-8 where the program's are compiled in.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "odds/table.h"
#include "tests/support/sjis.h"
#include "winplat/base/wintypes.h"

namespace oracle {

// The field's number: whitespace (tab to carriage return, blank), one sign,
// then digits; in 32 bits, a run of digits too long for them wrapping.
inline int NumField(const unsigned char* field, int width) {
    const std::string text(reinterpret_cast<const char*>(field), std::size_t(width));
    const char* c = text.c_str();  // ends at a zero byte inside the field too
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(c, &end, 10);
    if (errno != ERANGE) return int(std::uint32_t(std::uint64_t(v)));
    // Past 64 bits: the value modulo 2^32 from the digits themselves.
    const char* p = c;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool neg = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    std::uint64_t m = 0;
    for (; *p >= '0' && *p <= '9'; ++p) m = (m * 10 + std::uint64_t(*p - '0')) % (1ull << 32);
    return int(std::uint32_t(neg ? (1ull << 32) - m : m));
}

using odds::OddsTable;

inline int Width(OddsTable t) { return t == OddsTable::Quinella ? 6 : 5; }

struct Cell {
    std::string text;
    double value;
};

// The text and value of one odds field by the printf formats themselves, an
// exact half of the whole-number form rounded away from zero.
inline Cell OddsCell(const unsigned char* field, OddsTable t) {
    switch (field[0]) {
        case '*':
            return {t == OddsTable::Win               ? " 49.9"
                    : t == OddsTable::BracketQuinella ? " 99.9"
                                                      : "999.9",
                    1000.0};
        case '-':
            return {" --- ", 0.0};
        case '/':
            return {" *** ", 0.0};
        default:
            break;
    }
    const int n = NumField(field, Width(t));
    const double value = n * 0.1;
    char buf[64];
    if (t != OddsTable::Win && value >= 1000.0) {
        std::snprintf(buf, sizeof buf, "%5.0f ", std::round(value));
        buf[5] = '\0';
    } else {
        std::snprintf(buf, sizeof buf, "%5.1f", value);
    }
    return {buf, value};
}

inline COLORREF Colour(double v) {
    if (v <= 10.0) return RGB(0, 0, 0);
    if (v >= 1000.0) return RGB(255, 0, 0);
    if (v >= 100.0) return RGB(128, 0, 0);
    if (v >= 50.0) return RGB(0, 128, 0);
    return RGB(0, 0, 255);
}

inline COLORREF Shade(int row) { return (row & 1) ? RGB(255, 255, 255) : RGB(224, 224, 224); }

inline std::string Printf(const char* format, int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, n);
    return buf;
}

// Shift_JIS bytes of a text, converted once.
inline const std::string& Sjis(const std::string& utf8) {
    static std::map<std::string, std::string> done;
    auto it = done.find(utf8);
    if (it == done.end()) it = done.emplace(utf8, testsupport::sjis(utf8)).first;
    return it->second;
}

}  // namespace oracle
