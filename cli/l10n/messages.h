// What every layer of the tool says and writes, from the intake up: the
// viewer's CP932 texts as UTF-8, messages on standard error, and bytes on
// standard output.
#pragma once

#include <string>
#include <string_view>

namespace qodds {

std::string Utf8(std::string_view cp932);

// A message on standard error: "quillora-odds: " and the text, UTF-8.
void Report(const std::string& text);

// Writes all of bytes to standard output; on failure reports why (the
// system's reason) and returns false.
bool WriteOut(std::string_view bytes);
// False when some character has no CP932 form.
bool ToCp932(const std::string& utf8, std::string& out);

}  // namespace qodds
