// The command line turned into a request (cli/model/request.h). The
// commands and options are one table (flags/table.cpp) from which the
// parser, every --help and the shell completions are made.
#pragma once

#include <string>

#include "cli/model/request.h"

namespace qodds {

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
