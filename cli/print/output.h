// What the formatters share: the viewer's texts as UTF-8, CSV, and colours
// for a terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "winplat/base/wintypes.h"

namespace qodds {

std::string Utf8(std::string_view cp932);

// A message on standard error: "quillora-odds: " and the text, UTF-8.
void Report(const std::string& text);

// Writes all of bytes to standard output; on failure reports why (the
// system's reason) and returns false.
bool WriteOut(std::string_view bytes);
// False when some character has no CP932 form.
bool ToCp932(const std::string& utf8, std::string& out);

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
