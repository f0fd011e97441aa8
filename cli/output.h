// What the formatters share: the viewer's texts as UTF-8, numbers as text,
// and colours for a terminal.
#pragma once

#include <string>
#include <string_view>

#include "winplat/base/wintypes.h"

namespace qodds {

std::string Utf8(std::string_view cp932);

// A number with a fixed count of decimals, as text.
std::string Fixed(double value, int decimals);

// The escape that sets a terminal's text to the colour class, and the one
// that ends it; black stays the terminal's own colour.
std::string ColourOn(COLORREF colour);
inline constexpr const char* kColourOff = "\x1b[0m";
inline constexpr const char* kLabelOn = "\x1b[7m";

}  // namespace qodds
