// Where a record came from, as every layer above the intake names it.
#pragma once

#include <string>

namespace qodds {

// Where a record was read. Which of its names are bytes and which are text:
// - file: bytes as the file system holds them, as given on the command line
//   ("-" for standard input); read back from a database, the text it was
//   stored as (NameText of those bytes). Print it through DisplayName.
// - member: text, UTF-8: NameText of the archive's bytes for the name (a
//   Shift_JIS name converted); empty for a plain file. Print it through
//   DisplayName too: it may hold control characters.
// - record: its place in the file or member, counted from 1 as the messages
//   count records.
struct Source {
    std::string file;
    std::string member;
    long long record = 0;
};

}  // namespace qodds
