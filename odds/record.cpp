#include "odds/record.h"

#include <cstdint>

namespace odds {

int ReadNumField(const unsigned char* field, int width) {
    // Every step stops at the field's end, so whatever the next field holds
    // cannot run into this one.
    if (width < 0) width = 0;
    if (width > 127) width = 127;
    const unsigned char* p = field;
    const unsigned char* const end = field + width;
    while (p < end && (*p == ' ' || (*p >= 0x09 && *p <= 0x0D))) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // At most eight digits reach here in practice, but width allows more: the
    // sum is kept unsigned so that a long run of digits wraps instead of
    // overflowing a signed int.
    std::uint32_t value = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        value = value * 10u + std::uint32_t(*p - '0');
        ++p;
    }
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}

}  // namespace odds
