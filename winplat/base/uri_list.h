// The local file names a text/uri-list carries. The list is bytes as the
// drag's source sent it, and so is every name it yields: the file system's
// bytes, which need not be text in any encoding.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace winplat {

// The names of the list's file URIs of this machine, in the list's order.
// Lines end in LF, with or without a CR before it; the last may end in
// neither. Blank lines and comments (#) are skipped. A file URI names this
// machine when it has no host, "localhost" or this machine's name; its path
// ends at ? or #, and each % with two hex digits of either case stands for
// that byte, any other % for itself. A name with a zero byte is left out, as
// the system would open only the part before it.
std::vector<std::string> localNamesOfUriList(std::string_view list);

// Whether the list carries any such name; it stops at the first.
bool uriListHasLocalName(std::string_view list);

}  // namespace winplat
