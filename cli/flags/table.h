// The commands and their options as data: the parser, every --help and the
// shell completions are made from these tables, so that a command or an
// option is added in one place.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/model/request.h"

namespace qodds {

inline constexpr unsigned Bit(Command c) { return 1u << unsigned(c); }

struct CommandSpec {
    const char* name;
    Command command;
    const char* operands;     // as the usage line shows them: "FILE...", "OLD NEW"
    const char* summary;      // one line; a QT_TRANSLATE_NOOP text
    const char* operandHelp;  // what the operands are; translated too
    // Examples, each run as written from the project folder by the tests.
    std::vector<const char*> examples;
    // What the options cannot check one by one: a translated message, or
    // empty when the request is whole. given holds the long names seen.
    std::string (*check)(Request& r, const std::set<std::string>& given);
};

enum class Value { None, Required, Optional };

struct OptionSpec {
    const char* name;  // long name, without the dashes
    char shortName;    // 0 for none
    Value value;
    const char* valueName;  // "FORMAT"; nullptr when it takes none
    const char* help;       // a QT_TRANSLATE_NOOP text
    unsigned commands;      // Bit() of each command that takes it
    // The values it takes, as the completion offers them; empty for any
    // value (a number, a file).
    std::vector<const char*> choices;
    // Where the value stands for a file, for the completion.
    bool file;
    // The value an option without one takes (Value::Optional), and the value
    // applied before the arguments are read (nullptr: none).
    const char* bare;
    const char* defaultValue;
    // Takes the value into the request: a translated message when the value
    // is wrong, else empty. nullptr for --help and --version.
    std::string (*apply)(Request& r, std::string_view value);
};

const std::vector<CommandSpec>& Commands();
const std::vector<OptionSpec>& Options();

// The commands' and options' names as the user types them.
const CommandSpec* FindCommand(std::string_view name);
// The option of that long name (or short name, when the name is one
// character) that the command takes; nullptr when it takes none.
const OptionSpec* FindOption(std::string_view name, bool isShort, Command command);

}  // namespace qodds
