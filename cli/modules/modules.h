// The parts of the tool that need large libraries are modules, loaded when a
// command needs them: the drawing (Qt) for png and the history's pictures,
// the snapshot databases (SQLite, PostgreSQL), and the unpacking of
// archives and compressed files (libarchive). A call that lists, shows or
// follows plain record files then starts as a small program does, which a
// loop of calls over a season's files pays for on every call.
//
// A module is self-contained: it links its own copy of the tool's code and
// shows nothing but its entry point, which hands back a table of the
// functions the tool calls. The tool's state that a module must share (the
// loaded translation) is handed to it at loading.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "cli/intake/archive.h"
#include "cli/intake/input.h"
#include "cli/l10n/l10n.h"
#include "cli/model/history.h"
#include "cli/model/request.h"
#include "cli/store/database.h"

namespace qodds {

// Bumped whenever a table below changes, so that a module of another build
// is refused rather than called wrongly.
inline constexpr int kModuleAbi = 2;

struct ModuleHost {
    int abi = kModuleAbi;
    Translation translation = nullptr;
};

using ReportFn = std::function<void(const std::string&)>;

struct DrawModule {
    int (*renderPng)(const Request& request, const Loaded& loaded, const ReportFn& report);
    bool (*drawHistoryChart)(const RaceHistory& race, std::optional<odds::OddsTable> table,
                             double thresholdPct, const std::string& path, std::string& why);
};

struct DbModule {
    int (*store)(const Request& request, const ReportFn& report);
    bool (*readStored)(const std::string& target, const SnapshotVisitor& visit,
                       const ReportFn& report);
};

struct ArchiveModule {
    ArchiveEnd (*readArchive)(const ArchiveInput& in, std::uint64_t maxDecoded,
                              const MemberTaker& take);
};

struct ServeModule {
    int (*serve)(const Request& request, const ReportFn& report);
};

// The module's table, loaded once; nullptr with why set when the module
// cannot be found or loaded, or is of another build.
const DrawModule* LoadDrawModule(std::string& why);
const DbModule* LoadDbModule(std::string& why);
const ArchiveModule* LoadArchiveModule(std::string& why);
const ServeModule* LoadServeModule(std::string& why);

}  // namespace qodds

// Each module's one visible symbol.
extern "C" {
const qodds::DrawModule* quillora_odds_draw_module(const qodds::ModuleHost* host);
const qodds::DbModule* quillora_odds_db_module(const qodds::ModuleHost* host);
const qodds::ArchiveModule* quillora_odds_archive_module(const qodds::ModuleHost* host);
const qodds::ServeModule* quillora_odds_serve_module(const qodds::ModuleHost* host);
}
