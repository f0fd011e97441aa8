/*
 * Translates messages through one replaceable lookup, fills in their numbered values and measures
 * text in terminal columns. Translate gives back the source text while no lookup is set or when
 * the lookup answers with an empty string, so a message without a translation still prints.
 */
#include "cli/l10n.h"

namespace qodds {
namespace {

Translation lookup = nullptr;

}  // namespace

void SetTranslation(Translation l) { lookup = l; }

Translation CurrentTranslation() { return lookup; }

std::string Translate(const char* context, const char* source) {
    if (lookup) {
        std::string t = lookup(context, source);
        if (!t.empty()) return t;
    }
    return source;
}

// The template is scanned once and inserted values are not looked at again, so a value holding
// "%1" stays as it is. With two values "%3" is kept literally, and "%10" is the first value
// followed by "0".
std::string Arg(std::string text, std::initializer_list<std::string_view> values) {
    std::string out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '%' && k + 1 < text.size() && text[k + 1] >= '1' && text[k + 1] <= '9' &&
            std::size_t(text[k + 1] - '1') < values.size()) {
            out += values.begin()[text[k + 1] - '1'];
            ++k;
        } else {
            out += c;
        }
    }
    return out;
}

std::size_t Columns(std::string_view s) {
    std::size_t width = 0;
    for (std::size_t k = 0; k < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        char32_t cp = c;
        int len = 1;
        if (c >= 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else if (c >= 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xC0) {
            len = 2;
            cp = c & 0x1F;
        }
        // Each continuation byte adds six bits: E3 81 82 starts as 3, becomes 0xC1 and then
        // 0x3042, which is wide.
        for (int j = 1; j < len && k + std::size_t(j) < s.size(); ++j)
            cp = (cp << 6) | (static_cast<unsigned char>(s[k + std::size_t(j)]) & 0x3F);
        k += std::size_t(len);
        if (c < 0x20 || (c >= 0x80 && c < 0xC0)) continue;  // controls, stray bytes
        const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                          (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                          (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                          (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
        width += wide ? 2 : 1;
    }
    return width;
}

}  // namespace qodds
