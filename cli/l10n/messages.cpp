#include "cli/l10n/messages.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/l10n/l10n.h"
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

}  // namespace qodds
