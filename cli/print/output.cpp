/*
 * Joins CSV rows into one text, formats numbers through AppendFixed and turns colour values into
 * terminal escapes.
 */
#include "cli/print/output.h"

#include <cstdio>

#include "cli/print/csv.h"
#include "cli/print/stream_out.h"
#include "odds/colours.h"

namespace qodds {

std::string Csv::Serialize() const {
    std::string s;
    // The last row ends in CR LF too, and no rows give an empty string.
    for (const auto& row : rows) {
        for (std::size_t k = 0; k < row.size(); ++k) {
            if (k) s += ',';
            s += CsvField(row[k]);
        }
        s += "\r\n";
    }
    return s;
}

// As the data outputs write numbers: no "-0.0" for a change too small to show.
std::string Fixed(double value, int decimals) {
    std::string text;
    AppendFixed(text, value, decimals);
    return text;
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
        // A colour without a case, black included, sets nothing and leaves the terminal's own.
        default:
            return "";
    }
}

}  // namespace qodds
