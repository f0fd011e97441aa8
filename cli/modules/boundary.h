// Why the tool has modules: the parts that need large libraries are loaded
// only when a command needs them: the drawing (Qt) for png and the
// history's pictures, the snapshot database (SQLite) and its PostgreSQL
// engine (libpq), and the unpacking of archives and compressed files
// (libarchive), and the desktop notifications of watch --notify (libdbus).
// A call that lists, shows or follows plain record files then
// starts as a small program does, which a loop of calls over a season's
// files pays for on every call; and a store into an SQLite file never loads
// libpq. A module whose library was not found when the tool was configured
// is not built, and the command that needs it says so.
//
// This header is everything that crosses between the tool and a module:
// each module shows one entry point, which hands back a table of the
// functions the caller may call. The tables pass C++ types of the tool's
// own headers (Request, Loaded, RaceHistory, SnapshotDb...), so both sides
// must be made from the same headers by the same compiler: the build
// computes kModuleBuild from them (cmake/ModuleBuild.cmake), and a module
// of another build is refused before any table is called. The loader also
// checks a module's file before mapping it, so that a module cut short
// (an interrupted upgrade, a full disk) is reported, not a crash.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cli/intake/archive.h"
#include "cli/intake/input.h"
#include "cli/l10n/l10n.h"
#include "cli/model/history.h"
#include "cli/model/movers.h"
#include "cli/model/races.h"
#include "cli/model/request.h"
#include "cli/modules/module_build.h"
#include "cli/store/database.h"
#include "cli/store/results.h"
#include "cli/watch/notify.h"

namespace qodds {

// The build the tool and its modules were made by: a hash of the headers
// whose types cross this boundary, and of the compiler and its flags.
inline constexpr const char* kModuleBuild = QODDS_MODULE_BUILD;

// What the loader hands a module's entry point. Its first member stays
// first in every build, so that any module can tell a host of another
// build.
struct ModuleHost {
    const char* build = kModuleBuild;
    Translation translation = nullptr;
};

using ReportFn = std::function<void(const std::string&)>;

struct DrawModule {
    int (*renderPng)(const Request& request, const Loaded& loaded, const ReportFn& report);
    bool (*drawHistoryChart)(const RaceHistory& race, std::optional<odds::OddsTable> table,
                             double thresholdPct, const std::string& path, std::string& why);
    bool (*drawBracketComparison)(const Race& race, const std::string& path, std::string& why);
    bool (*drawMoversBoard)(const MoversBoard& board, const std::string& path, std::string& why);
};

struct DbModule {
    int (*store)(const Request& request, const ReportFn& report);
    bool (*readStored)(const std::string& target, const RaceSelection& selection,
                       const SnapshotVisitor& visit, const ReportFn& report);
    // results, and report's reading of them (cli/store/results.h).
    int (*importResults)(const Request& request, const ReportFn& report);
    bool (*readResults)(const std::string& target, std::vector<RaceResult>& out,
                        const ReportFn& report);
};

// The PostgreSQL engine, which the database module loads for a
// postgresql:// target. Throws DbError.
struct PgModule {
    std::unique_ptr<SnapshotDb> (*openPostgresDb)(const std::string& url, DbMode mode,
                                                  const DbSettings& settings);
    std::unique_ptr<ResultsDb> (*openPostgresResultsDb)(const std::string& url,
                                                        const std::string& shown, DbMode mode);
};

// watch: the folders' follower, the snapshot database and the alerts kept
// in it.
struct WatchModule {
    int (*watch)(const Request& request, const ReportFn& report);
};

struct ServeModule {
    int (*serve)(const Request& request, const ReportFn& report);
};

// watch --notify: the freedesktop notification service on the session bus
// (the Notifier of cli/watch/notify.h).
struct NotifyModule {
    // The session bus; nullptr with why when there is none to connect to.
    std::unique_ptr<Notifier> (*openNotifier)(const std::string& appName, std::string& why);
};

struct ArchiveModule {
    ArchiveEnd (*readArchive)(const ArchiveInput& in, std::uint64_t maxDecoded,
                              const MemberTaker& take);
};

// True when the host is of this module's own build; the module then takes
// the host's translation.
bool AcceptHost(const ModuleHost* host);

}  // namespace qodds

// Each module's one visible symbol; nullptr for a host of another build.
extern "C" {
const qodds::DrawModule* quillora_odds_draw_module(const qodds::ModuleHost* host);
const qodds::DbModule* quillora_odds_db_module(const qodds::ModuleHost* host);
const qodds::PgModule* quillora_odds_pg_module(const qodds::ModuleHost* host);
const qodds::ArchiveModule* quillora_odds_archive_module(const qodds::ModuleHost* host);
const qodds::WatchModule* quillora_odds_watch_module(const qodds::ModuleHost* host);
const qodds::ServeModule* quillora_odds_serve_module(const qodds::ModuleHost* host);
const qodds::NotifyModule* quillora_odds_notify_module(const qodds::ModuleHost* host);
}
