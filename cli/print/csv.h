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

}  // namespace qodds
