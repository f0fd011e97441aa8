// The tool's side of the watch module.
#include "cli/modules/host.h"

namespace qodds {

int CallWatch(const Request& request, const ReportFn& report) {
    std::string why;
    if (const WatchModule* m = LoadWatchModule(why)) return m->watch(request, report);
    report(Arg(L10n::tr("cannot load the watch module: %1"), {why}));
    return 1;
}

}  // namespace qodds
