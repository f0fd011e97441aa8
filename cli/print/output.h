// What the formatters share: CSV, numbers as text, and colours for a
// terminal; the viewer's texts as UTF-8 and the messages are the layers'
// own (cli/l10n/messages.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/l10n/messages.h"
#include "winplat/base/wintypes.h"

namespace qodds {

// A CSV document: a header row and records, RFC 4180 quoting, CR LF.
struct Csv {
    std::vector<std::vector<std::string>> rows;
    std::string Serialize() const;
};

// A number with a fixed count of decimals, as text.
std::string Fixed(double value, int decimals);

// The escape that sets a terminal's text to the colour class, and the one
// that ends it; black stays the terminal's own colour.
std::string ColourOn(COLORREF colour);
inline constexpr const char* kColourOff = "\x1b[0m";
inline constexpr const char* kLabelOn = "\x1b[7m";

}  // namespace qodds
