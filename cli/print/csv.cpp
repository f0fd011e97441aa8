#include "cli/print/csv.h"

namespace qodds {

std::string CsvField(std::string_view f) {
    std::string s;
    AppendCsvField(s, f);
    return s;
}

void AppendCsvField(std::string& out, std::string_view f) {
    if (f.find_first_of(",\"\r\n") == std::string_view::npos &&
        (f.empty() || (f.front() != ' ' && f.back() != ' '))) {
        out += f;
        return;
    }
    out += '"';
    for (char c : f) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace qodds
