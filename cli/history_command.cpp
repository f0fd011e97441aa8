// The history command's ending: the races the builder gathered, chosen by
// --race, drawn (--png) or printed, and the exit code --alert asks for.
#include "cli/history_command.h"

#include <string>
#include <vector>

#include "cli/intake/names.h"
#include "cli/l10n/l10n.h"
#include "cli/l10n/messages.h"
#include "cli/modules/host.h"
#include "cli/print/history.h"

namespace qodds {

int EmitHistory(const Request& r, HistoryBuilder& builder, bool inputFailed) {
    const std::vector<RaceHistory> races = builder.Finish();
    std::vector<int> chosen;
    for (int k = 0; k < int(races.size()); ++k)
        if (!r.race || k == *r.race) chosen.push_back(k);
    if (r.race && chosen.empty()) {
        Report(races.empty()
                   ? Arg(L10n::tr("--race %1: no such race: the history has none"),
                         {std::to_string(*r.race)})
                   : Arg(L10n::tr("--race %1: no such race: the history has %2, race 0 to %3"),
                         {std::to_string(*r.race), std::to_string(races.size()),
                          std::to_string(races.size() - 1)}));
        return inputFailed ? 1 : 2;
    }
    bool fell = false;
    if (r.alert)
        for (int k : chosen)
            fell = fell || AnySharpFall(races[std::size_t(k)], r.table, r.threshold);
    const auto code = [&](bool failed) { return r.alert && fell ? 3 : failed ? 1 : 0; };

    if (!r.output.empty()) {
        if (chosen.size() != 1) {
            Report(races.empty()
                       ? L10n::tr("--png: no race to draw")
                       : Arg(L10n::tr("--png: one race is drawn: choose one of the %1 with --race, "
                                      "0 to %2"),
                             {std::to_string(races.size()), std::to_string(races.size() - 1)}));
            return races.empty() ? 1 : 2;
        }
        std::string why;
        if (!CallDrawHistoryChart(races[std::size_t(chosen[0])], r.table, r.threshold, r.output,
                                  why)) {
            Report(DisplayName(r.output) + ": " + why);
            return 1;
        }
        return code(inputFailed);
    }

    if (!PrintHistory(r, races, chosen)) return 1;
    return code(inputFailed);
}

}  // namespace qodds
