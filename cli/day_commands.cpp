// The commands of a race day's whole: the movers across its races, and the
// report of what the rules' signals were worth once the results are in.
#include <algorithm>

#include "cli/front.h"
#include "cli/intake/names.h"
#include "cli/l10n/messages.h"
#include "cli/model/alerts.h"
#include "cli/model/movers.h"
#include "cli/model/signals.h"
#include "cli/modules/host.h"
#include "cli/print/alerts.h"
#include "cli/print/formats.h"
#include "cli/print/movers.h"
#include "cli/print/report.h"

namespace qodds {

using namespace front;

int Movers(const Request& r) {
    HistoryBuilder builder;
    const bool ok = GatherStood(r, builder);
    const std::vector<RaceHistory> races = builder.Finish().races;
    const MoversBoard board = FindMovers(races, RulesOf(r), r.since);
    if (!r.output.empty()) {
        std::string why;
        if (CallDrawMoversBoard(board, r.output, why)) return ok ? 0 : 1;
        Report((r.output == "-" ? std::string("-") : DisplayName(r.output)) + ": " + why);
        return 1;
    }
    Out out(WriteOut, EncodingOf(r));
    if (r.format == Format::Text) {
        MoversText(out, board, r.colour);
    } else {
        RaceDocument doc(r, out);
        MoversData(doc, board);
    }
    return Finish(!ok, out);
}

// report: the stored races of the dates asked for, their moves judged by
// the rules and their flags by the stored results.
int Worth(const Request& r) {
    const AlertRules rules = RulesOf(r);
    const auto inRange = [&](const RaceKey& k) {
        const CalendarDate d{k.year, k.month, k.dayOfMonth};
        return (!r.from || !(d < *r.from)) && (!r.to || !(*r.to < d));
    };
    bool ok = true;
    const auto failed = [&](const std::string& message) {
        Report(message);
        ok = false;
    };
    HistoryBuilder builder;
    const bool read = CallReadStored(
        r.db, RaceSelection{},
        [&](const odds::RaceRecord& record, const Source& source) {
            if (inRange(KeyOf(record))) builder.Add(record, source);
        },
        failed);
    std::vector<RaceResult> results;
    if (!read || !CallReadResults(r.db, results, failed)) return 1;
    std::erase_if(results, [&](const RaceResult& x) { return !inRange(x.key); });
    Signals signals;
    for (const RaceHistory& race : builder.Finish().races) AddSignals(race, rules, signals);
    const auto report = MakeReport(signals.flags, signals.finals, results);
    const ReportView view{&report, ActiveRules(rules), rules.tables, r.from, r.to};
    Out out(WriteOut, EncodingOf(r));
    if (r.format == Format::Text) {
        ReportText(out, view);
    } else {
        RaceDocument doc(r, out);
        ReportData(doc, view);
    }
    return Finish(!ok, out);
}

}  // namespace qodds
