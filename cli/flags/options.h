// The command line turned into a request. The commands and options are one
// table (flags/table.cpp) from which the parser, every --help and the shell
// completions are made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "odds/table.h"

namespace qodds {

enum class Command { List, Show, Rank, Diff, Png, History, Store };
enum class Format { Text, Csv, Json, Jsonl };
enum class When { Auto, Always, Never };

struct Request {
    Command command = Command::List;
    Format format = Format::Text;
    bool cp932 = false;
    bool excel = false;      // CSV: UTF-8 with a byte-order mark
    bool compact = false;    // JSON on one line
    bool asDropped = false;  // the viewer's one drop: 36 races in its list order
    bool alert = false;      // history: exit 3 on a sharp fall
    When colourWhen = When::Auto;
    bool colour = false;      // decided from colourWhen and the environment
    std::optional<int> race;  // store index; history: the race of its output
    bool all = false;
    std::optional<odds::OddsTable> table;  // --kind: one table, or none for all three
    double threshold = 20.0;
    std::uint64_t maxDecoded = 0;    // bytes one archive may decode; 0 the default
    std::string output;              // png, history --png: file-system bytes, "-" standard output
    std::vector<std::string> files;  // file-system bytes, "-" standard input
    std::string db;                  // store, history --db: an SQLite file or a postgresql:// URL
    int width = 100;                 // columns the text may take
    // store: the longest wait for another program writing to the database
    std::optional<double> waitSeconds;
};

// What the parser needs to know of the world around it.
struct Environment {
    bool stdoutIsTerminal = false;
    const char* noColor = nullptr;  // NO_COLOR
    const char* term = nullptr;     // TERM
    const char* columns = nullptr;  // COLUMNS
    int terminalColumns = 0;        // the terminal's width, 0 when unknown
};

struct Parsed {
    enum What { Run, Help, Version, Completion, UsageError } what = UsageError;
    Request request;
    std::string text;  // the help, the completion script, or what was wrong
};

Parsed ParseCommandLine(int argc, char** argv, const Environment& env);

}  // namespace qodds
