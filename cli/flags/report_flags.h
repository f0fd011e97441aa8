// The commands results and report, and the values of report's dates: their
// entries are ResultsCommand and ReportCommand and report_options.h, part of
// the option table.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "cli/model/request.h"

namespace qodds {

std::string ApplyFrom(Request& r, std::string_view v);
std::string ApplyTo(Request& r, std::string_view v);
std::string CheckResults(Request& r, const std::set<std::string>& given);
std::string CheckReport(Request& r, const std::set<std::string>& given);

struct CommandSpec;
CommandSpec ResultsCommand();
CommandSpec ReportCommand();

}  // namespace qodds
