#include "cli/print/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/l10n/l10n.h"
#include "cli/print/csv.h"
#include "cli/print/stream_out.h"
#include "odds/colours.h"
#include "winplat/base/codec.h"

namespace qodds {

std::string Utf8(std::string_view cp932) { return winplat::Cp932ToUtf8(cp932); }

void Report(const std::string& text) { std::fprintf(stderr, "quillora-odds: %s\n", text.c_str()); }

bool WriteOut(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Report(L10n::tr("standard output") + ": " + std::strerror(n < 0 ? errno : EIO));
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

bool ToCp932(const std::string& utf8, std::string& out) { return winplat::Utf8ToCp932(utf8, out); }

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
        default:
            return "";
    }
}

}  // namespace qodds
