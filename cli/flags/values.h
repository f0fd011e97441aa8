// The option table's functions: each takes an option's value into the
// request (a translated message when the value is wrong, else empty), or
// checks a command's request as a whole.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "cli/model/request.h"

namespace qodds {

// A switch: the option sets its field of the request and takes no value.
template <bool Request::*kField>
std::string SetSwitch(Request& r, std::string_view) {
    r.*kField = true;
    return {};
}

std::string ApplyFormat(Request& r, std::string_view v);
std::string ApplyChart(Request& r, std::string_view v);
std::string ApplyEncoding(Request& r, std::string_view v);
std::string ApplyColour(Request& r, std::string_view v);
std::string ApplyRace(Request& r, std::string_view v);
std::string ApplyCourse(Request& r, std::string_view v);
std::string ApplyDate(Request& r, std::string_view v);
std::string ApplyNumber(Request& r, std::string_view v);
std::string ApplyMeeting(Request& r, std::string_view v);
std::string ApplyDay(Request& r, std::string_view v);
std::string ApplyKind(Request& r, std::string_view v);
std::string ApplyTriangle(Request& r, std::string_view v);
std::string ApplyCompareKind(Request& r, std::string_view v);
std::string ApplyPayoutRates(Request& r, std::string_view v);
std::string ApplyPairAnomaly(Request& r, std::string_view v);
std::string ApplyWait(Request& r, std::string_view v);
std::string ApplyThreshold(Request& r, std::string_view v);
std::string ApplySince(Request& r, std::string_view v);
std::string ApplyChanged(Request& r, std::string_view);
std::string ApplyFalls(Request& r, std::string_view);
std::string ApplyOutput(Request& r, std::string_view v);
std::string ApplyMaxDecoded(Request& r, std::string_view v);
// --encoding, --excel and --compact against the --format they go with.
std::string CheckEncoding(const Request& r, const std::set<std::string>& given);
std::string CheckList(Request& r, const std::set<std::string>& given);
std::string CheckTables(Request& r, const std::set<std::string>& given);
std::string CheckDiff(Request& r, const std::set<std::string>& given);
std::string CheckHistory(Request& r, const std::set<std::string>& given);
std::string CheckCompare(Request& r, const std::set<std::string>& given);
std::string CheckStore(Request& r, const std::set<std::string>& given);
std::string ApplyDb(Request& r, std::string_view v);
std::string CheckPng(Request& r, const std::set<std::string>& given);

}  // namespace qodds
