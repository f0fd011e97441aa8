#include "cli/l10n/messages.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/l10n/l10n.h"
#include "winplat/base/codec.h"

namespace qodds {
namespace {

bool textToTerminal = false;

// The codeset of the environment's character type, read without changing the
// tool's own (main keeps C.UTF-8 for archive names); from the locale's name
// where that locale is not installed.
std::string EnvironmentCodeset() {
    if (locale_t loc = ::newlocale(LC_CTYPE_MASK, "", locale_t(nullptr))) {
        std::string codeset = ::nl_langinfo_l(CODESET, loc);
        ::freelocale(loc);
        return codeset;
    }
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(name);
        if (!v || !*v) continue;
        const std::string_view locale(v);
        const std::size_t dot = locale.find('.');
        if (dot == std::string_view::npos) return {};
        return std::string(locale.substr(dot + 1, locale.find('@', dot) - dot - 1));
    }
    return {};
}

// A conversion from UTF-8 to the locale's character set, or none where the
// text is shown as it is.
class Converter {
public:
    Converter() {
        const std::string codeset = EnvironmentCodeset();
        std::string folded;
        for (char c : codeset)
            if (c != '-' && c != '_') folded += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        // ASCII is what the C locale names: scripts that set LC_ALL=C get the
        // bytes as before, names and all.
        if (folded.empty() || folded == "UTF8" || folded == "ANSIX3.41968" || folded == "ASCII" ||
            folded == "646")
            return;
        // Transliterated where a character has no form of its own (an en dash
        // as -, a circled 1 as (1)), and '?' where it has none at all.
        cd_ = ::iconv_open((codeset + "//TRANSLIT").c_str(), "UTF-8");
    }
    ~Converter() {
        if (active()) ::iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool active() const { return cd_ != iconv_t(-1); }

    // The text converted; unmapped counts the characters that had no form,
    // even by approximation.
    std::string Convert(std::string_view utf8, std::size_t& unmapped) {
        unmapped = 0;
        std::string out;
        out.resize(utf8.size() * 2 + 16);
        char* in = const_cast<char*>(utf8.data());
        std::size_t inLeft = utf8.size();
        char* to = out.data();
        std::size_t toLeft = out.size();
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            if (::iconv(cd_, &in, &inLeft, &to, &toLeft) != std::size_t(-1)) break;
            if (errno == E2BIG) {
                const std::size_t used = std::size_t(to - out.data());
                out.resize(out.size() * 2);
                to = out.data() + used;
                toLeft = out.size() - used;
                continue;
            }
            // A character with no form here (the text is valid UTF-8).
            std::size_t len = 1;
            while (len < inLeft && (static_cast<unsigned char>(in[len]) & 0xC0) == 0x80) ++len;
            in += len;
            inLeft -= len;
            if (toLeft == 0) {
                const std::size_t used = std::size_t(to - out.data());
                out.resize(out.size() * 2);
                to = out.data() + used;
                toLeft = out.size() - used;
            }
            *to++ = '?';
            --toLeft;
        }
        // The shift back to the initial state, for stateful sets.
        ::iconv(cd_, nullptr, nullptr, &to, &toLeft);
        out.resize(std::size_t(to - out.data()));
        // Transliteration gives '?' for what it cannot approximate, as this
        // loop does: every '?' more than the text held is a character lost.
        const auto marks = [](std::string_view s) { return std::count(s.begin(), s.end(), '?'); };
        unmapped = std::size_t(marks(out) - marks(utf8));
        return out;
    }

private:
    iconv_t cd_ = iconv_t(-1);
};

Converter& LocaleConverter() {
    static Converter converter;
    return converter;
}

bool ValidUtf8(std::string_view s) {
    for (std::size_t k = 0; k < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        const std::size_t len = c < 0x80                ? 1
                                : c >= 0xC2 && c < 0xE0 ? 2
                                : c >= 0xE0 && c < 0xF0 ? 3
                                : c >= 0xF0 && c < 0xF5 ? 4
                                                        : 0;
        if (len == 0 || k + len > s.size()) return false;
        for (std::size_t j = 1; j < len; ++j)
            if ((static_cast<unsigned char>(s[k + j]) & 0xC0) != 0x80) return false;
        k += len;
    }
    return true;
}

}  // namespace

std::string Utf8(std::string_view cp932) { return winplat::Cp932ToUtf8(cp932); }

std::string InLocale(std::string_view utf8) {
    Converter& c = LocaleConverter();
    if (!c.active() || !ValidUtf8(utf8)) return std::string(utf8);
    std::size_t unmapped = 0;
    return c.Convert(utf8, unmapped);
}

bool ShownInLocale(std::string_view utf8) {
    Converter& c = LocaleConverter();
    if (!c.active()) return true;
    std::size_t unmapped = 0;
    c.Convert(utf8, unmapped);
    return unmapped == 0;
}

void Report(const std::string& text) {
    std::fprintf(stderr, "quillora-odds: %s\n", InLocale(text).c_str());
}

void TextToTerminal(bool on) { textToTerminal = on; }

bool WriteOut(std::string_view bytes) {
    std::string converted;
    if (textToTerminal && LocaleConverter().active()) {
        converted = InLocale(bytes);
        bytes = converted;
    }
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
