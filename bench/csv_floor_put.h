// The writers of the CSV floor: its output buffer, written out with
// write(2), and what writes into it by pointer: texts, numbers made from
// pairs of digits, dates, raw fields, and the odds' tenths made in
// registers.
#pragma once

#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace csvfloor {

inline constexpr std::size_t kFlush = 4 << 20;
inline char* outBegin;
inline char* out;

inline void Flush() {
    for (const char* p = outBegin; p < out;) {
        const ssize_t n = ::write(1, p, std::size_t(out - p));
        if (n <= 0) std::_Exit(1);
        p += n;
    }
    out = outBegin;
}

inline char* Put(char* p, std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

inline constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// n >= 0, its digits.
inline char* Uint(char* p, unsigned n) {
    char buf[12];
    char* e = buf + sizeof buf;
    char* b = e;
    while (n >= 100) {
        b -= 2;
        std::memcpy(b, kPairs + 2 * (n % 100), 2);
        n /= 100;
    }
    if (n >= 10) {
        b -= 2;
        std::memcpy(b, kPairs + 2 * n, 2);
    } else {
        *--b = char('0' + n);
    }
    return Put(p, std::string_view(b, std::size_t(e - b)));
}

// %*d of a number of at most width digits: blanks before it.
inline char* Padded(char* p, unsigned n, int width) {
    char buf[12];
    char* e = Uint(buf, n);
    for (int k = int(e - buf); k < width; ++k) *p++ = ' ';
    return Put(p, std::string_view(buf, std::size_t(e - buf)));
}

inline char* Two(char* p, unsigned n) {
    std::memcpy(p, kPairs + 2 * (n % 100), 2);
    return p + 2;
}

// Digits as the generator writes them.
inline unsigned Num(const unsigned char* rec, std::size_t offset, int width) {
    unsigned n = 0;
    for (int k = 0; k < width; ++k) n = n * 10 + unsigned(rec[offset + std::size_t(k)] - '0');
    return n;
}

inline bool IsDay(unsigned y, unsigned m, unsigned d) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= (m == 2 && leap ? 29u : days[m - 1]);
}

// YYYY-MM-DD, in quotes for JSON; nothing (null) for no day.
inline char* Date(char* p, unsigned y, unsigned m, unsigned d, bool json) {
    if (!IsDay(y, m, d)) return json ? Put(p, "null") : p;
    if (json) *p++ = '"';
    p = Two(Two(p, y / 100), y % 100);
    *p++ = '-';
    p = Two(p, m);
    *p++ = '-';
    p = Two(p, d);
    if (json) *p++ = '"';
    return p;
}

// Printable ASCII as it stands, any other byte '?'.
inline char* Raw(char* p, const unsigned char* rec, std::size_t offset, std::size_t width) {
    for (std::size_t k = 0; k < width; ++k) {
        const unsigned char c = rec[offset + k];
        *p++ = c < 0x20 || c > 0x7E ? '?' : char(c);
    }
    return p;
}

// n tenths as "%u.%u", at most 7 characters for the 6 digits a field
// holds: the bytes of a word, the first in the lowest, made in registers so
// that they are stored once.
inline std::uint64_t Tenths(unsigned n, std::size_t& size) {
    std::uint64_t v = std::uint64_t('0' + n % 10);
    v = (v << 8) | '.';
    size = 2;
    unsigned m = n / 10;
    do {
        v = (v << 8) | std::uint64_t('0' + m % 10);
        m /= 10;
        ++size;
    } while (m);
    return v;
}

// A number with two decimals, as std::to_chars writes it: from value * 100
// rounded where that is certain (not within a hair of a half), which is
// nearly always; by std::to_chars itself otherwise.
inline char* Fixed2(char* p, double v) {
    if (v >= 0 && v < 1e7) {
        const double product = v * 100.0;
        const double rounded = (product + 0x1p52) - 0x1p52;
        const double off = product - rounded, margin = product * 0x1p-51 + 0x1p-60;
        if (off < 0.5 - margin && off > -0.5 + margin) {
            const auto h = static_cast<unsigned long long>(rounded);
            p = Uint(p, unsigned(h / 100));
            *p++ = '.';
            return Two(p, unsigned(h % 100));
        }
    }
    return std::to_chars(p, p + 40, v, std::chars_format::fixed, 2).ptr;
}

}  // namespace csvfloor
