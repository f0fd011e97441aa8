// What the tool writes about itself: the help of the tool and of each
// command, and the shell completions, all made from the option table.
#pragma once

#include <cstddef>
#include <string>

namespace qodds {

struct CommandSpec;

std::string GeneralHelp();
std::string CommandHelp(const CommandSpec& command);
std::string BashCompletion();
std::string ZshCompletion();

// Breaks a text into lines of at most width columns, the first beginning
// at column start, the others after indent blanks: at blanks, and between
// wide characters, which Japanese text has no blanks between.
std::string Wrap(const std::string& text, std::size_t indent, std::size_t start,
                 std::size_t width = 80);

}  // namespace qodds
