/*
 * Quotes a field that holds a comma, quote, line break or outer space, and doubles the quotes
 * inside it.
 */
#include "cli/csv.h"

namespace qodds {

std::string CsvField(std::string_view f) {
    if (f.find_first_of(",\"\r\n") == std::string_view::npos &&
        (f.empty() || (f.front() != ' ' && f.back() != ' ')))
        return std::string(f);
    std::string s = "\"";
    for (char c : f) {
        if (c == '"') s += '"';
        s += c;
    }
    s += '"';
    return s;
}

}  // namespace qodds
