// The history command's ending: the races gathered and chosen, narrowed to
// the moves asked for, drawn (-o) or printed, and the exit code --alert
// asks for.
#include "cli/history_command.h"

#include <string>

#include "cli/intake/names.h"
#include "cli/l10n/l10n.h"
#include "cli/l10n/messages.h"
#include "cli/modules/host.h"

namespace qodds {

int EmitHistory(const Request& r, std::vector<HistoryRace>& races, bool inputFailed) {
    if (r.since || r.latest)
        for (HistoryRace& h : races) NarrowHistory(r, h.race);
    const bool marked = BeyondThreshold(RulesOf(r));
    bool fell = MarkHistoryAlerts(r, races);
    if (r.alert && !marked)
        for (const HistoryRace& h : races)
            fell = fell || AnySharpFall(h.race, r.table, r.threshold);
    const auto code = [&](bool failed) { return r.alert && fell ? 3 : failed ? 1 : 0; };

    if (!r.output.empty()) {
        if (races.size() != 1) {
            Report(races.empty()
                       ? L10n::tr("-o: no race to draw")
                       : Arg(L10n::tr("-o: one race is drawn, and the history has %1: choose one "
                                      "by --race N or --course, --date and --number"),
                             {std::to_string(races.size())}));
            return races.empty() ? 1 : 2;
        }
        std::string why;
        if (!CallDrawHistoryChart(races[0].race, r.table, r.threshold, r.output, why)) {
            Report((r.output == "-" ? std::string("-") : DisplayName(r.output)) + ": " + why);
            return 1;
        }
        return code(inputFailed);
    }

    if (!PrintHistory(r, races)) return 1;
    return code(inputFailed);
}

}  // namespace qodds
