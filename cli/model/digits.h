// Decimal digits written backwards into a buffer, for the writers of many
// numbers (the history's cells, JSON and CSV).
#pragma once

#include <cstring>

namespace qodds {

// The two digits of each number below 100.
inline constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
// The decimal digits of m, ending at end; returns where they begin.
inline char* DigitsBefore(char* end, unsigned long long m) {
    for (; m >= 100; m /= 100) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * (m % 100), 2);
    }
    if (m >= 10) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * m, 2);
    } else {
        *--end = char('0' + m);
    }
    return end;
}

}  // namespace qodds
