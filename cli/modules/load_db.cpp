// The tool's side of the database module: store, and history --db.
#include "cli/modules/host.h"

namespace qodds {
namespace {

// The module's table, or nullptr once the report says why it cannot be
// loaded.
const DbModule* Db(const ReportFn& report) {
    std::string why;
    const DbModule* m = LoadDbModule(why);
    if (!m) report(Arg(L10n::tr("cannot load the database module: %1"), {why}));
    return m;
}

}  // namespace

int CallStore(const Request& request, const ReportFn& report) {
    const DbModule* m = Db(report);
    return m ? m->store(request, report) : 1;
}

bool CallReadStored(const std::string& target, const RaceSelection& selection,
                    const SnapshotVisitor& visit, const ReportFn& report) {
    const DbModule* m = Db(report);
    return m && m->readStored(target, selection, visit, report);
}

int CallImportResults(const Request& request, const ReportFn& report) {
    const DbModule* m = Db(report);
    return m ? m->importResults(request, report) : 1;
}

bool CallReadResults(const std::string& target, std::vector<RaceResult>& out,
                     const ReportFn& report) {
    const DbModule* m = Db(report);
    return m && m->readResults(target, out, report);
}

}  // namespace qodds
