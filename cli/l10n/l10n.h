// The tool's texts in the user's language, from tables compiled into the
// tool (made from cli/l10n/translations/*.ts by tools/tsgen), so that translating
// reads no file and needs no toolkit. The front end chooses the language
// (translation.h); the toolkit-free code translates its messages too.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// Marks a text for lupdate, which knows the macro by this name; it is
// translated where it is shown (L10n::tr). Spelled as Qt spells its own, so
// that a file that includes both sees one definition.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

// lupdate takes this for Q_DECLARE_TR_FUNCTIONS (see cli/CMakeLists.txt), so
// that Class::tr("...") calls are gathered under the context's name.
#define QODDS_TR_FUNCTIONS(context)                                                          \
public:                                                                                      \
    static std::string tr(const char* source) { return qodds::Translate(#context, source); } \
                                                                                             \
private:

namespace qodds {

// The source text (UTF-8) in the loaded language; itself when there is no
// translation.
std::string Translate(const char* context, const char* source);

// Where Translate looks: returns the translation, or empty for none.
using Translation = std::string (*)(const char* context, const char* source);
void SetTranslation(Translation lookup);
// The lookup in use, handed on to the tool's modules.
Translation CurrentTranslation();

// One translated text; all three are UTF-8.
struct Message {
    const char* context;
    const char* source;
    const char* translation;
};

// One language's texts, sorted by context, then source, in strcmp's order.
struct Catalog {
    const char* language;  // "ja", or with a territory, "pt_BR"
    std::span<const Message> messages;
};

// The translation of source in context, or nullptr; halves the table.
const char* Find(const Catalog& catalog, const char* context, const char* source);

// The catalog of the language the environment asks for, or nullptr for
// English. As gettext reads it: the locale of messages is LC_ALL, else
// LC_MESSAGES, else LANG; if that is unset, C or POSIX, English. Otherwise
// LANGUAGE, a colon-separated list by preference, decides if it names any
// language (a C in it means English), else the locale does. A name matches
// whole without its codeset and modifier ("ja_JP" of "ja_JP.UTF-8@mod"), then
// shortened at each '_' or '-' ("ja"), case aside. Reads nothing else and
// allocates nothing.
using GetEnv = const char* (*)(const char* name);
const Catalog* ChooseCatalog(std::span<const Catalog> catalogs, GetEnv getenv);

// The texts of the tool. Static tables mark theirs with
// QT_TRANSLATE_NOOP("L10n", ...) and pass them through L10n::tr.
class L10n {
    QODDS_TR_FUNCTIONS(L10n)
};

// text with %1, %2, ... replaced by the values.
std::string Arg(std::string text, std::initializer_list<std::string_view> values);

// The width of a UTF-8 text on a terminal: East Asian wide characters take
// two columns, half-width katakana one.
std::size_t Columns(std::string_view utf8);

}  // namespace qodds
