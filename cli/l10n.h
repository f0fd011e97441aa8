// The tool's texts in the user's language. The front end loads Qt's
// translation files (translation.h) and hands their lookup in here, so that
// the toolkit-free code translates its messages too.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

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

// Where Translate looks: returns the translation, or nullopt-like empty.
using Translation = std::string (*)(const char* context, const char* source);
void SetTranslation(Translation lookup);
// The lookup in use, handed on to the tool's modules.
Translation CurrentTranslation();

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
