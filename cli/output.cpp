/*
 * Converts and formats the short texts the printing code is built from, each as a new string.
 */
#include "cli/output.h"

#include <cstdio>

#include "odds/colours.h"
#include "winplat/base/codec.h"

namespace qodds {

std::string Utf8(std::string_view cp932) { return winplat::Cp932ToUtf8(cp932); }

std::string Fixed(double value, int decimals) {
    char buf[64];
    // A text longer than 63 characters is cut.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

std::string ColourOn(COLORREF colour) {
    switch (colour) {
        case odds::kBlue:
            return "\x1b[34m";
        case odds::kGreen:
            return "\x1b[32m";
        case odds::kMaroon:
            return "\x1b[31m";
        case odds::kRed:
            return "\x1b[1;91m";
        // Unlisted colours, like black, add no escape.
        default:
            return "";
    }
}

}  // namespace qodds
