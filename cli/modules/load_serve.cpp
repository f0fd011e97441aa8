// The tool's side of the page server's module.
#include "cli/modules/host.h"

namespace qodds {

int CallServe(const Request& request, const ReportFn& report) {
    std::string why;
    if (const ServeModule* m = LoadServeModule(why)) return m->serve(request, report);
    report(Arg(L10n::tr("cannot load the page server's module: %1"), {why}));
    return 1;
}

}  // namespace qodds
