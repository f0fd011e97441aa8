// The options of watch and movers, and the alert rules and times that diff,
// history, show and rank share with them: the values they take into the
// request. Their entries are in watch_commands.inc and watch_options.inc,
// part of the option table.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "cli/model/request.h"

namespace qodds {

std::string ApplySharePoints(Request& r, std::string_view v);
std::string ApplyPerMinute(Request& r, std::string_view v);
std::string ApplyRankJump(Request& r, std::string_view v);
std::string ApplySkipFavourites(Request& r, std::string_view v);
std::string ApplyMaxOdds(Request& r, std::string_view v);
// HH:MM, or YYYY-MM-DD HH:MM (a T between them will do).
std::string ApplyAt(Request& r, std::string_view v);
std::string ApplyUntil(Request& r, std::string_view v);
std::string ApplyAlertExisting(Request& r, std::string_view v);
std::string ApplyExec(Request& r, std::string_view v);
std::string ApplyExecTimeout(Request& r, std::string_view v);
std::string ApplyOnce(Request& r, std::string_view v);
std::string ApplyNotify(Request& r, std::string_view v);

std::string CheckWatch(Request& r, const std::set<std::string>& given);
std::string CheckMovers(Request& r, const std::set<std::string>& given);

// The words of a command as a shell would split them, without a shell:
// blanks part words, single quotes keep everything, double quotes and a
// backslash as sh has them; nothing is expanded. False for an open quote.
bool SplitWords(std::string_view text, std::vector<std::string>& words);

// "HH:MM" into minutes after midnight.
bool ParseClock(std::string_view v, int& minutes);

}  // namespace qodds

namespace qodds {
struct CommandSpec;
CommandSpec WatchCommand();
CommandSpec MoversCommand();
}  // namespace qodds
