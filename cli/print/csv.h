// One field of a CSV record, as the tool's CSV output writes it.
#pragma once

#include <string>
#include <string_view>

namespace qodds {

// The field as it is, or in double quotes with each quote doubled when it
// holds a quote, a comma, CR or LF (RFC 4180), or begins or ends with a blank,
// which readers that trim fields would lose.
std::string CsvField(std::string_view field);
// The same, appended to out.
void AppendCsvField(std::string& out, std::string_view field);

// For a spreadsheet (--excel): a text field that a spreadsheet would take
// for a formula (one that begins with =, +, -, @, a tab or CR and is not a
// number) is written after a ' from then on, which the spreadsheet shows as
// text. Off by default: CSV for programs keeps every field as it is.
void NeutraliseFormulas(bool on);

}  // namespace qodds
