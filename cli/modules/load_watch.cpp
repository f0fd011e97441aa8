// The tool's side of the watch module.
#include "cli/modules/host.h"

namespace qodds {

int CallWatch(const Request& request, const ReportFn& report) {
    std::string why;
    const WatchModule* m = LoadWatchModule(why);
    if (!m) {
        report(Arg(L10n::tr("cannot load the watch module: %1"), {why}));
        return 1;
    }
    return m->watch(request, report);
}

}  // namespace qodds
