// CP932 texts and the characters they stand for, for the codec of the base
// library and for the layer's conversion over it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/sjis.h"

namespace codectest {

struct CodecCase {
    const char* name;
    std::string bytes;
    std::u16string want;
    std::string utf8;
};

inline void PrintTo(const CodecCase& c, std::ostream* os) { *os << c.name; }

// Backslash and tilde stay themselves, as the system's texts use them.
inline std::vector<CodecCase> Cases() {
    return {
        {"OddsCell", " 12.3", u" 12.3", " 12.3"},
        {"BackslashAndTilde", "\\~", u"\\~", "\\~"},
        {"ControlBytes", std::string("a\0\x7f", 3), std::u16string(u"a\u0000\u007f", 3),
         std::string("a\0\x7f", 3)},
        {"HalfWidthKana", testsupport::sjis("ｵｯｽﾞ"), u"ｵｯｽﾞ", "ｵｯｽﾞ"},
        {"AsciiThenKanji", testsupport::sjis("10 頭"), u"10 頭", "10 頭"},
        {"KanjiThenAscii", testsupport::sjis("単勝 1"), u"単勝 1", "単勝 1"},
        {"LoneLeadByte", "1\x81", u"1\uFFFD", "1\xEF\xBF\xBD"},
        {"ByteNoCharacter", "\xA0x", u"\uFFFDx", "\xEF\xBF\xBDx"},
    };
}

}  // namespace codectest
