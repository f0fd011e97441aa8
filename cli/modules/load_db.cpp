// The tool's side of the database module: store, and history --db.
#include "cli/modules/host.h"

namespace qodds {
namespace {

std::string CannotStore(const std::string& why) {
    return Arg(L10n::tr("cannot load the database module: %1"), {why});
}

}  // namespace

int CallStore(const Request& request, const ReportFn& report) {
    std::string why;
    const DbModule* m = LoadDbModule(why);
    if (!m) {
        report(CannotStore(why));
        return 1;
    }
    return m->store(request, report);
}

bool CallReadStored(const std::string& target, const RaceSelection& selection,
                    const SnapshotVisitor& visit, const ReportFn& report) {
    std::string why;
    const DbModule* m = LoadDbModule(why);
    if (!m) {
        report(CannotStore(why));
        return false;
    }
    return m->readStored(target, selection, visit, report);
}

int CallImportResults(const Request& request, const ReportFn& report) {
    std::string why;
    const DbModule* m = LoadDbModule(why);
    if (!m) {
        report(CannotStore(why));
        return 1;
    }
    return m->importResults(request, report);
}

bool CallReadResults(const std::string& target, std::vector<RaceResult>& out,
                     const ReportFn& report) {
    std::string why;
    const DbModule* m = LoadDbModule(why);
    if (!m) {
        report(CannotStore(why));
        return false;
    }
    return m->readResults(target, out, report);
}

}  // namespace qodds
