// The command line turned into a request.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "odds/table.h"

namespace qodds {

enum class Command { List, Show, Rank, Diff, Png, History, Store };
enum class Format { Text, Csv, Json, Jsonl };

struct Request {
    Command command = Command::List;
    Format format = Format::Text;
    bool cp932 = false;
    bool excel = false;      // CSV: UTF-8 with a byte-order mark
    bool compact = false;    // JSON on one line
    bool asDropped = false;  // the viewer's one drop: 36 races in its list order
    bool alert = false;      // history: exit 3 on a sharp fall
    bool colour = false;
    std::optional<int> race;               // store index; history: the race of its output
    std::optional<odds::OddsTable> table;  // --kind: one table, or none for all three
    double threshold = 20.0;
    std::string output;              // png, history --png: file-system bytes
    std::string db;                  // store, history --db: an SQLite file or a postgresql:// URL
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
