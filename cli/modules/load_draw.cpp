// The tool's side of the drawing module: png and the history's pictures.
#include "cli/modules/host.h"

namespace qodds {
namespace {

// The module's table, or nullptr with why saying it cannot be loaded.
const DrawModule* Draw(std::string& why) {
    std::string failure;
    const DrawModule* m = LoadDrawModule(failure);
    if (!m) why = Arg(L10n::tr("cannot load the drawing module: %1"), {failure});
    return m;
}

}  // namespace

int CallRenderPng(const Request& request, const Loaded& loaded, const ReportFn& report) {
    std::string why;
    const DrawModule* m = Draw(why);
    if (!m) report(why);
    return m ? m->renderPng(request, loaded, report) : 1;
}

bool CallDrawHistoryChart(const RaceHistory& race, std::optional<odds::OddsTable> table,
                          double thresholdPct, const std::string& path, std::string& why) {
    const DrawModule* m = Draw(why);
    return m && m->drawHistoryChart(race, table, thresholdPct, path, why);
}

bool CallDrawBracketComparison(const Race& race, const std::string& path, std::string& why) {
    const DrawModule* m = Draw(why);
    return m && m->drawBracketComparison(race, path, why);
}

bool CallDrawMoversBoard(const MoversBoard& board, const std::string& path, std::string& why) {
    const DrawModule* m = Draw(why);
    return m && m->drawMoversBoard(board, path, why);
}

}  // namespace qodds
