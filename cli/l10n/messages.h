// What every layer of the tool says and writes, from the intake up: the
// viewer's CP932 texts as UTF-8, messages on standard error, and bytes on
// standard output.
#pragma once

#include <string>
#include <string_view>

namespace qodds {

std::string Utf8(std::string_view cp932);

// A message on standard error: "quillora-odds: " and the text, in the
// locale's character set (InLocale).
void Report(const std::string& text);

// Writes all of bytes to standard output; on failure reports why (the
// system's reason) and returns false. After TextToTerminal(true), text is
// written in the locale's character set.
bool WriteOut(std::string_view bytes);
// Whether standard output takes the tool's text for a terminal, which shows
// the locale's character set; data (JSON, CSV, pictures) stays as written.
void TextToTerminal(bool on);
// False when some character has no CP932 form.
bool ToCp932(const std::string& utf8, std::string& out);

// utf8 in the character set of the locale's character type (LC_ALL,
// LC_CTYPE, LANG), for a terminal that shows it: unchanged under a UTF-8, C
// or unknown one, and where utf8 is not valid UTF-8 (bytes, not text); a
// character with no form there is approximated, or '?'.
std::string InLocale(std::string_view utf8);
// Whether every character of utf8 has a form in that character set; a
// translation that does not is left for the English text.
bool ShownInLocale(std::string_view utf8);

}  // namespace qodds
