#include "odds/record.h"

#include <cstring>

namespace odds {

int ReadNumField(const unsigned char* field, int width) {
    // The copy ends the field with a zero byte, so whatever the next field
    // holds cannot run into this one.
    unsigned char buf[128];
    if (width < 0) width = 0;
    if (width > int(sizeof buf) - 1) width = int(sizeof buf) - 1;
    std::memcpy(buf, field, std::size_t(width));
    buf[width] = 0;

    const unsigned char* p = buf;
    while (*p == ' ' || (*p >= 0x09 && *p <= 0x0D)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // At most eight digits reach here in practice, but width allows more: the
    // sum is kept unsigned so that a long run of digits wraps instead of
    // overflowing a signed int.
    std::uint32_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10u + std::uint32_t(*p - '0');
        ++p;
    }
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}

}  // namespace odds
