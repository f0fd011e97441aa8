// Translation sources (Qt Linguist's .ts files) made into tables that a
// program compiles in, so that it translates without reading a file or
// loading the toolkit at run time (cli/l10n.h reads the tables).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tsgen {

struct Message {
    std::string context;
    std::string source;       // UTF-8
    std::string translation;  // UTF-8, never empty
};

// One language's messages, sorted by context, then source, in byte order.
struct Catalog {
    std::string language;  // as the file is named: "ja", "pt_BR"
    std::vector<Message> messages;
};

// The messages of a .ts file that a program shows: finished ones with a
// translation. Unfinished, vanished and obsolete translations are left out
// (as lrelease -nounfinished does), and so are messages with a
// disambiguating comment, which a lookup by context and source never asks
// for. A plural message gives its first form, the one Qt's lookup without a
// count gives; a translation with length variants its first, the longest.
// On a fault, returns false with a message naming the line.
bool ReadTs(std::string_view xml, std::vector<Message>& out, std::string& error);

// The C++ source of `std::span<const qodds::Catalog> qodds::FUNCTION()`.
std::string WriteCpp(const std::vector<Catalog>& catalogs, const std::string& function);

}  // namespace tsgen
