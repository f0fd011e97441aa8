// The names of files and archive members, which are bytes, never trusted to
// be text: as data, and as messages print them.
#pragma once

#include <string>

namespace qodds {

// A name from a file system, an archive or a database as text, for data
// (JSON, CSV): UTF-8 as it is, other bytes as CP932.
std::string NameText(const std::string& bytes);

// The same name as it is printed in messages and text: a name that holds
// control characters, bytes that are neither UTF-8 nor CP932, a double quote
// or a backslash is put in double quotes, those escaped (\t, \n, \r, \xHH,
// \" and \\), as git quotes names: no name can move the cursor or forge a
// line of its own.
std::string DisplayName(const std::string& bytes);

}  // namespace qodds
