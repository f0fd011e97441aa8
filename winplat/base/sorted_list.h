// The order of a sorted drop-down list, free of the toolkit so that whatever
// shows the program's lists elsewhere puts entries in the same order.
#pragma once

#include <algorithm>
#include <string_view>

namespace winplat {

// Byte order of the CP932 texts.
bool ListTextLess(std::string_view a, std::string_view b);

// Where a sorted list puts a new entry of the text: after the entries that
// sort before it and after those equal to it. textOf gives an entry's text.
template <class It, class TextOf>
It SortedInsertPosition(It first, It last, std::string_view text, TextOf textOf) {
    return std::upper_bound(first, last, text, [&](std::string_view t, const auto& entry) {
        return ListTextLess(t, textOf(entry));
    });
}

}  // namespace winplat
