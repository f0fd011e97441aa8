#include "winplat/base/codec.h"

#include <QString>
#include <algorithm>

#include "qt_private.h"

namespace winplat {

QString cp932ToUnicode(std::string_view text) {
    // Bytes below 0x80 are ASCII in CP932, one character each: most texts
    // (every odds cell) are taken as they are.
    if (std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; }))
        return QString::fromLatin1(text.data(), qsizetype(text.size()));
    return QString::fromStdU16String(Cp932ToUtf16(text));
}

}  // namespace winplat
