// The callers' side of the modules (cli/modules/boundary.h): each function
// loads its module at the first call and calls the module's table; when the
// module cannot be loaded it says why, as the command's failure.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cli/modules/boundary.h"

namespace qodds {

// The module's table, loaded once; nullptr with why set when the module
// was not built, cannot be found or loaded, is damaged, or is of another
// build.
const DrawModule* LoadDrawModule(std::string& why);
const DbModule* LoadDbModule(std::string& why);
const PgModule* LoadPgModule(std::string& why);
const ArchiveModule* LoadArchiveModule(std::string& why);
const WatchModule* LoadWatchModule(std::string& why);
const ServeModule* LoadServeModule(std::string& why);
const NotifyModule* LoadNotifyModule(std::string& why);

// png, and history --png: the drawing module's RenderPng and
// DrawHistoryChart (cli/draw/).
int CallRenderPng(const Request& request, const Loaded& loaded, const ReportFn& report);
bool CallDrawHistoryChart(const RaceHistory& race, std::optional<odds::OddsTable> table,
                          double thresholdPct, const std::string& path, std::string& why);
// compare -o: the drawing module's DrawBracketComparison.
bool CallDrawBracketComparison(const Race& race, const std::string& path, std::string& why);
// movers -o: the drawing module's DrawMoversBoard.
bool CallDrawMoversBoard(const MoversBoard& board, const std::string& path, std::string& why);

// store, and history --db: the database module's Store and ReadStored
// (cli/store/).
int CallStore(const Request& request, const ReportFn& report);
bool CallReadStored(const std::string& target, const RaceSelection& selection,
                    const SnapshotVisitor& visit, const ReportFn& report);
// results, and report's results: the database module's ImportResults and
// ReadResults (cli/store/results.h).
int CallImportResults(const Request& request, const ReportFn& report);
bool CallReadResults(const std::string& target, std::vector<RaceResult>& out,
                     const ReportFn& report);

// watch: the watch module's Watch (cli/watch/).
int CallWatch(const Request& request, const ReportFn& report);

// serve: the page server's module's Serve (cli/serve/).
int CallServe(const Request& request, const ReportFn& report);

// The intake's reader of archives (SetArchiveReader) where the unpacking is
// not linked in: the unpacking module's ReadArchive (cli/intake/archive.h).
ArchiveEnd CallReadArchive(const ArchiveInput& in, std::uint64_t maxDecoded,
                           const MemberTaker& take);

}  // namespace qodds
