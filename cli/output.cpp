#include "cli/output.h"

#include <iconv.h>

#include <cstdio>

#include "cli/csv.h"
#include "odds/colours.h"
#include "winplat/qt/window.h"

namespace qodds {

std::string Utf8(std::string_view cp932) { return winplat::cp932ToUtf8(cp932); }

bool ToCp932(const std::string& utf8, std::string& out) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == iconv_t(-1)) return false;
    out.assign(utf8.size() + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    const bool ok = iconv(cd, &in, &inLeft, &o, &outLeft) != std::size_t(-1);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return ok;
}

std::string Csv::Serialize() const {
    std::string s;
    for (const auto& row : rows) {
        for (std::size_t k = 0; k < row.size(); ++k) {
            if (k) s += ',';
            s += CsvField(row[k]);
        }
        s += "\r\n";
    }
    return s;
}

std::string Fixed(double value, int decimals) {
    char buf[64];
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
        default:
            return "";
    }
}

}  // namespace qodds
