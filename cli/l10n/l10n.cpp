/*
 * Picks a message catalog from the locale variables, finds translations in a catalog, and fills in
 * and measures texts. ChooseCatalog reads the environment through the getenv it is handed and
 * tries the names with Match; Find searches one catalog. Translate calls neither: it asks the
 * lookup set by SetTranslation and falls back to the source text.
 */
#include "cli/l10n/l10n.h"

#include <algorithm>
#include <cstring>

#include "cli/l10n/messages.h"

namespace qodds {
namespace {

Translation lookup = nullptr;

// An unset variable reads as empty, so ChooseCatalog treats both alike. The view points into the
// string getenv returned, which has to stay unchanged while the view is in use.
std::string_view Env(GetEnv getenv, const char* name) {
    const char* v = getenv(name);
    return v ? v : "";
}

// A locale name without its codeset and modifier.
std::string_view WithoutCodeset(std::string_view name) {
    return name.substr(0, name.find_first_of(".@"));
}

bool IsC(std::string_view name) {
    const std::string_view n = WithoutCodeset(name);
    return n == "C" || n == "POSIX";
}

// Only ASCII letters are folded, whatever the current locale, and "-" equals "_", so "pt-BR"
// matches "pt_br".
bool SameName(std::string_view a, std::string_view b) {
    const auto fold = [](char c) {
        return c == '-' ? '_' : c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return fold(x) == fold(y); });
}

// Tries the full name first, then drops one trailing part at a time: "zh_Hant_TW.UTF-8" is tried
// as zh_Hant_TW, zh_Hant and zh. Null means that none of these has a catalog.
const Catalog* Match(std::span<const Catalog> catalogs, std::string_view name) {
    for (std::string_view n = WithoutCodeset(name); !n.empty();) {
        for (const Catalog& c : catalogs)
            if (SameName(c.language, n)) return &c;
        const std::size_t cut = n.find_last_of("_-");
        if (cut == std::string_view::npos || cut == 0) break;
        n = n.substr(0, cut);
    }
    return nullptr;
}

}  // namespace

void SetTranslation(Translation l) { lookup = l; }

Translation CurrentTranslation() { return lookup; }

std::string Translate(const char* context, const char* source) {
    if (lookup) {
        std::string t = lookup(context, source);
        // A translation the locale's character set cannot show would reach
        // the terminal as question marks: the English text says it whole.
        if (!t.empty() && ShownInLocale(t)) return t;
    }
    return source;
}

// The binary search needs the messages sorted by context and then by source, both in strcmp order;
// out of order, entries can be missed.
const char* Find(const Catalog& catalog, const char* context, const char* source) {
    const auto before = [](const Message& m, const Message& key) {
        const int c = std::strcmp(m.context, key.context);
        return c < 0 || (c == 0 && std::strcmp(m.source, key.source) < 0);
    };
    const Message key{context, source, nullptr};
    const auto it = std::lower_bound(catalog.messages.begin(), catalog.messages.end(), key, before);
    // lower_bound stops at the first message not before the key, so it is a match only if the key
    // is not before it either.
    return it != catalog.messages.end() && !before(key, *it) ? it->translation : nullptr;
}

const Catalog* ChooseCatalog(std::span<const Catalog> catalogs, GetEnv getenv) {
    std::string_view messages = Env(getenv, "LC_ALL");
    if (messages.empty()) messages = Env(getenv, "LC_MESSAGES");
    if (messages.empty()) messages = Env(getenv, "LANG");
    // The C locale keeps the program's own texts whatever LANGUAGE says:
    // scripts set LC_ALL=C for output that does not depend on the user.
    if (messages.empty() || IsC(messages)) return nullptr;
    bool listed = false;
    for (std::string_view list = Env(getenv, "LANGUAGE"); !list.empty();) {
        const std::size_t colon = list.find(':');
        const std::string_view entry = list.substr(0, colon);
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        if (entry.empty()) continue;
        if (IsC(entry)) return nullptr;
        listed = true;
        if (const Catalog* c = Match(catalogs, entry)) return c;
    }
    // Entries that match nothing do not fall back to the locale: LANGUAGE=fr with LANG=ja_JP.UTF-8
    // and only a ja catalog gives null. A LANGUAGE of nothing but colons counts as unset.
    return listed ? nullptr : Match(catalogs, messages);
}

// Placeholders may repeat or change order: "%2/%1" with the values 5 and 9 gives "9/5".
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
        for (int j = 1; j < len && k + std::size_t(j) < s.size(); ++j)
            cp = (cp << 6) | (static_cast<unsigned char>(s[k + std::size_t(j)]) & 0x3F);
        k += std::size_t(len);
        if (c < 0x20 || (c >= 0x80 && c < 0xC0)) continue;  // controls, stray bytes
        // Half-width katakana such as U+FF71 lie between the ranges ending at FF60 and starting at
        // FFE0, and so count one column.
        const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                          (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                          (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                          (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
        width += wide ? 2 : 1;
    }
    return width;
}

}  // namespace qodds
