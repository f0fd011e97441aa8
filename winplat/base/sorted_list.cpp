/*
 * Orders texts by byte value, with a text before any longer one that begins with it.
 */
#include "winplat/base/sorted_list.h"

namespace winplat {

bool ListTextLess(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Plain char may be signed, which would put bytes from 0x80 up before ASCII.
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

}  // namespace winplat
