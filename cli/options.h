// The command line turned into a request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "odds/table.h"

namespace qodds {

enum class Command { List, Show, Rank, Diff, Png };
enum class Format { Text, Csv, Json };

struct Request {
    Command command = Command::List;
    Format format = Format::Text;
    bool cp932 = false;
    bool colour = false;
    std::optional<int> race;               // store index
    std::optional<odds::OddsTable> table;  // --kind: one table, or none for all three
    double threshold = 20.0;
    std::uint64_t maxDecoded = 0;    // bytes one archive may decode; 0 the default
    std::string output;              // png: file-system bytes
    std::vector<std::string> files;  // file-system bytes, "-" standard input
};

struct Parsed {
    enum What { Run, Help, Version, UsageError } what = UsageError;
    Request request;
    std::string text;  // the help, or what was wrong
};

// stdoutIsTerminal and noColor decide --color=auto.
Parsed ParseCommandLine(int argc, char** argv, bool stdoutIsTerminal, const char* noColor);

}  // namespace qodds
