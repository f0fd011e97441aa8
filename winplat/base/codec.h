// The one conversion between the program's CP932 texts and Unicode, free of
// the toolkit: the window layer, the tool and the tests all convert here.
#pragma once

#include <string>
#include <string_view>

namespace winplat {

// CP932 text as Unicode. A byte that starts no CP932 character, and a lead
// byte the text ends on, become U+FFFD each; reading goes on after it.
std::u16string Cp932ToUtf16(std::string_view cp932);
std::string Cp932ToUtf8(std::string_view cp932);

// UTF-8 text as CP932. False when the text is no UTF-8 or holds a character
// CP932 has no form for; out then holds what came before that character.
bool Utf8ToCp932(std::string_view utf8, std::string& out);

// Whether the bytes are UTF-8 throughout: a name the file system gives in
// UTF-8 is shown as it is, any other is taken for CP932.
bool IsUtf8(std::string_view bytes);

}  // namespace winplat
