// The tool's side of the drawing module: png and the history's pictures.
#include "cli/modules/host.h"

namespace qodds {
namespace {

std::string CannotDraw(const std::string& why) {
    return Arg(L10n::tr("cannot load the drawing module: %1"), {why});
}

}  // namespace

int CallRenderPng(const Request& request, const Loaded& loaded, const ReportFn& report) {
    std::string why;
    const DrawModule* m = LoadDrawModule(why);
    if (!m) {
        report(CannotDraw(why));
        return 1;
    }
    return m->renderPng(request, loaded, report);
}

bool CallDrawHistoryChart(const RaceHistory& race, std::optional<odds::OddsTable> table,
                          double thresholdPct, const std::string& path, std::string& why) {
    std::string failure;
    const DrawModule* m = LoadDrawModule(failure);
    if (!m) {
        why = CannotDraw(failure);
        return false;
    }
    return m->drawHistoryChart(race, table, thresholdPct, path, why);
}

bool CallDrawBracketComparison(const Race& race, const std::string& path, std::string& why) {
    std::string failure;
    const DrawModule* m = LoadDrawModule(failure);
    if (!m) {
        why = CannotDraw(failure);
        return false;
    }
    return m->drawBracketComparison(race, path, why);
}

bool CallDrawMoversBoard(const MoversBoard& board, const std::string& path, std::string& why) {
    std::string failure;
    const DrawModule* m = LoadDrawModule(failure);
    if (!m) {
        why = CannotDraw(failure);
        return false;
    }
    return m->drawMoversBoard(board, path, why);
}

}  // namespace qodds
