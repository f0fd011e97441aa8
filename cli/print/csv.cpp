/*
 * Turns a text into one CSV field, quoted only where its content calls for it. CsvField lets
 * AppendCsvField write into an empty string of its own. AppendCsvField reads one flag shared by
 * the whole program, which NeutraliseFormulas sets, so the switch has to be made before the first
 * field of a document is written.
 */
#include "cli/print/csv.h"

namespace qodds {

std::string CsvField(std::string_view f) {
    std::string s;
    AppendCsvField(s, f);
    return s;
}

namespace {

bool neutralise = false;

// Digits with a sign, a point and an exponent as a spreadsheet reads a
// number: "-1.2", "+5", "-3e2".
bool IsNumber(std::string_view f) {
    std::size_t k = 0;
    if (k < f.size() && (f[k] == '+' || f[k] == '-')) ++k;
    bool digits = false;
    while (k < f.size() && f[k] >= '0' && f[k] <= '9') ++k, digits = true;
    if (k < f.size() && f[k] == '.') {
        ++k;
        while (k < f.size() && f[k] >= '0' && f[k] <= '9') ++k, digits = true;
    }
    // An exponent needs digits of its own: "1e" is not a number, "-3e2" is.
    if (digits && k < f.size() && (f[k] == 'e' || f[k] == 'E')) {
        ++k;
        if (k < f.size() && (f[k] == '+' || f[k] == '-')) ++k;
        bool exponent = false;
        while (k < f.size() && f[k] >= '0' && f[k] <= '9') ++k, exponent = true;
        digits = exponent;
    }
    return digits && k == f.size();
}

bool LooksLikeFormula(std::string_view f) {
    return !f.empty() && std::string_view("=+-@\t\r").find(f.front()) != std::string_view::npos &&
           !IsNumber(f);
}

}  // namespace

void NeutraliseFormulas(bool on) { neutralise = on; }

void AppendCsvField(std::string& out, std::string_view f) {
    if (neutralise && LooksLikeFormula(f)) {
        // The guarded text still goes through the quoting rules: =A1,B1 comes out as '=A1,B1
        // inside double quotes.
        const std::string guarded = "'" + std::string(f);
        neutralise = false;
        AppendCsvField(out, guarded);
        neutralise = true;
        return;
    }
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
