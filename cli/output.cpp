#include "cli/output.h"

#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/csv.h"
#include "cli/l10n.h"
#include "odds/colours.h"
#include "winplat/qt/qt_private.h"

namespace qodds {

std::string Utf8(std::string_view cp932) { return winplat::cp932ToUnicode(cp932).toStdString(); }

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
