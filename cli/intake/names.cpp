/*
 * Turns the raw bytes of a name into text for data and into a form for messages. NameText and
 * DisplayName both keep UTF-8 and otherwise try CP932; they part where CP932 fails too, since only
 * DisplayName then goes back to the raw bytes. DisplayName walks its text one UTF-8 sequence at a
 * time, and Utf8Length decides what can be copied whole and what has to be escaped.
 */
#include "cli/intake/names.h"

#include <algorithm>
#include <string_view>

#include "winplat/base/codec.h"

namespace qodds {
namespace {

// The length of the UTF-8 sequence at k, 0 when none starts there.
std::size_t Utf8Length(std::string_view s, std::size_t k) {
    // Past the end this yields 0, which is no continuation byte, so a sequence cut off by the end
    // of the text gets length 0.
    const auto at = [&](std::size_t i) {
        return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
    };
    const auto cont = [&](std::size_t i) { return (at(i) & 0xC0) == 0x80; };
    const unsigned c = at(k), d = at(k + 1);
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return cont(k + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // The narrower second byte shuts out overlong forms after E0 and the surrogates after ED:
        // ED A0 80 gives 0.
        const bool second = c == 0xE0   ? d >= 0xA0 && d <= 0xBF
                            : c == 0xED ? d >= 0x80 && d <= 0x9F
                                        : cont(k + 1);
        return second && cont(k + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const bool second = c == 0xF0   ? d >= 0x90 && d <= 0xBF
                            : c == 0xF4 ? d >= 0x80 && d <= 0x8F
                                        : cont(k + 1);
        return second && cont(k + 2) && cont(k + 3) ? 4 : 0;
    }
    return 0;
}

}  // namespace

std::string NameText(const std::string& bytes) {
    return winplat::IsUtf8(bytes) ? bytes : winplat::Cp932ToUtf8(bytes);
}

std::string DisplayName(const std::string& bytes) {
    std::string text = bytes;
    if (!winplat::IsUtf8(bytes)) {
        // The codec puts U+FFFD for what is no CP932, which no CP932
        // character converts to.
        std::string sjis = winplat::Cp932ToUtf8(bytes);
        if (sjis.find("\xEF\xBF\xBD") == std::string::npos) text = std::move(sjis);
    }
    static const char kHex[] = "0123456789abcdef";
    std::string shown;
    bool quoted = false;
    for (std::size_t k = 0; k < text.size();) {
        const std::size_t n = Utf8Length(text, k);
        const unsigned char c = static_cast<unsigned char>(text[k]);
        // C0 controls, DEL and the C1 controls (U+0080 to U+009F).
        const bool control =
            n == 1 ? c < 0x20 || c == 0x7F
                   : n == 2 && c == 0xC2 && static_cast<unsigned char>(text[k + 1]) < 0xA0;
        if (n == 0 || control) {
            quoted = true;
            // Each byte of a control character is escaped: U+0085, bytes C2 85, prints as
            // \xc2\x85. A stray byte has length 0 and is taken as one, or the loop would not move
            // on.
            for (std::size_t i = k; i < k + std::max<std::size_t>(n, 1); ++i) {
                const unsigned char b = static_cast<unsigned char>(text[i]);
                if (b == '\t')
                    shown += "\\t";
                else if (b == '\n')
                    shown += "\\n";
                else if (b == '\r')
                    shown += "\\r";
                else
                    shown += {'\\', 'x', kHex[b >> 4], kHex[b & 15]};
            }
            k += std::max<std::size_t>(n, 1);
            continue;
        }
        if (c == '"' || c == '\\') {
            quoted = true;
            shown += '\\';
        }
        shown.append(text, k, n);
        k += n;
    }
    return quoted ? '"' + shown + '"' : shown;
}

}  // namespace qodds
