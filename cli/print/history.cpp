// The history command's outputs: the table for people (history_text.cpp),
// long CSV (history_csv.cpp), JSON and JSON Lines (history_json.cpp), and
// what they share: the words, the legend, the narrowing and the marks.
#include "cli/print/history.h"

#include "cli/l10n/l10n.h"
#include "cli/model/races.h"
#include "cli/print/alerts.h"
#include "cli/print/formats.h"
#include "cli/print/history_writers.h"
#include "winplat/base/codec.h"

namespace qodds {
namespace {

// Prints the races of a history in the format a request names, and prepares them for it. Narrowing
// cuts a race's snapshots first, the alert marks are then made from what is left, and PrintHistory
// hands race and marks together to the text, CSV or JSON writer. The marks find a cell by its
// snapshot's position, so narrowing after marking would leave them pointing at other snapshots.
// AnySharpFall answers by the threshold alone and MarkHistoryAlerts by the wider rules.
const char kHistoryCsvHeader[] =
    "index,course,course_name,meeting,day,race,date,label,snapshot,odds_kind,announced,entered,"
    "scratched,created,file,member,record,table,first,second,value,text,colour,marker,change_pct,"
    "change_from_first_pct,sharp_fall,scratching";

// The moves into the snapshots announced at or after --since, or into the
// newest (--latest): the snapshots from the one before the first of them.
void Narrow(const Request& r, RaceHistory& race) {
    std::vector<Snapshot>& s = race.snapshots;
    std::size_t from = 0;
    if (r.latest) {
        // A move needs two snapshots, so the last two stay; a race with one or none is left whole.
        from = s.size() >= 2 ? s.size() - 2 : 0;
    } else if (r.since) {
        // With snapshots announced at 9:00, 9:30 and 10:00 and a since of 9:20, k stops at 1 and
        // from is 0: 9:00 stays as the base of the move into 9:30. A snapshot without an announced
        // time is passed over here, but can still be that base.
        std::size_t k = 0;
        while (k < s.size() && !(s[k].fields.announced && *s[k].fields.announced >= *r.since)) ++k;
        // None announced since: the newest alone, which holds no move.
        from = k == s.size() ? (s.empty() ? 0 : s.size() - 1) : k > 0 ? k - 1 : 0;
    }
    s.erase(s.begin(), s.begin() + std::ptrdiff_t(from));
}

// The history's words in the user's language, laid out in CP932 as its
// table is.
HistoryWords Words() {
    const auto cp932 = [](const std::string& utf8) {
        std::string out;
        // Words that CP932 cannot hold stay in UTF-8 rather than being lost.
        if (!winplat::Utf8ToCp932(utf8, out)) out = utf8;
        return out;
    };
    HistoryWords w;
    for (odds::OddsTable t : kTables) w.title[std::size_t(t)] = cp932(TableTitle(t));
    w.horse = cp932(L10n::tr("horse"));
    w.pair = cp932(L10n::tr("pair"));
    w.fromFirst = cp932(L10n::tr("from first"));
    w.snapshot = cp932(L10n::tr("%1 snapshot, %2 to %3"));
    w.snapshots = cp932(L10n::tr("%1 snapshots, %2 to %3"));
    return w;
}

// What the marks mean: on one line where the width takes it.
std::string Legend(double threshold, int width, const AlertRules* rules) {
    std::string pct;
    AppendFixed(pct, threshold, 1);
    std::string below;
    if (rules)
        for (const std::string& line : RulesLegend(*rules)) below += line + "\n";
    const std::string fall =
        rules ? L10n::tr("v: an alert since the snapshot before, by the rules below")
              : Arg(L10n::tr("v: down by %1% or more since the snapshot before (急落)"), {pct});
    const std::string scratched = L10n::tr("取消: scratched since the snapshot before");
    const std::string joint = L10n::tr("; ");
    // Measured in columns, not bytes, since the Japanese words take several bytes a character; a
    // line of exactly width columns still fits.
    if (Columns(fall) + Columns(joint) + Columns(scratched) <= std::size_t(width))
        return "\n" + fall + joint + scratched + "\n" + below;
    return "\n" + fall + "\n" + scratched + "\n" + below;
}

}  // namespace

bool AnySharpFall(const RaceHistory& race, std::optional<odds::OddsTable> table, double threshold) {
    const SharpFall fall(threshold);
    TableHistory history = history_print::RoomForTables(race, table);
    for (odds::OddsTable t : TablesOf(table)) {
        // One TableHistory has room for each table asked for and is filled again by each Read.
        // Moves are counted from the second snapshot, so a race with a single one gives false.
        history.Read(t, 0, race.snapshots.size());
        for (std::size_t c = 0; c < history.lines(); ++c) {
            const OddsPoint* line = history.line(c);
            for (std::size_t k = 1; k < history.snapshots(); ++k)
                if (fall(line[k - 1], line[k])) return true;
        }
    }
    return false;
}

bool PrintHistory(const Request& r, const std::vector<HistoryRace>& races,
                  bool (*write)(std::string_view bytes)) {
    // CP932 applies to CSV alone; JSON and text go out as UTF-8 even when the request sets cp932.
    Out out(write ? write : WriteOut,
            r.format == Format::Csv && r.cp932 ? Out::Encoding::Cp932 : Out::Encoding::Utf8);
    RaceDocument doc(r, out);
    const AlertRules rules = RulesOf(r);
    const bool marked = BeyondThreshold(rules);
    // Null when the race has no marks, and the writers then fall back on the threshold. The CSV
    // header takes its "rules" column from the request but the rows take theirs from the marks, so
    // MarkHistoryAlerts must have run for the two to agree.
    const auto marksOf = [](const HistoryRace& h) { return h.marks ? &*h.marks : nullptr; };
    if (r.format == Format::Text) {
        const HistoryWords words = Words();
        bool first = true;
        for (const HistoryRace& h : races) {
            if (!first) out.buf() += "\n";
            first = false;
            HistoryText(out, h.race, h.index, TablesOf(r.table), r.threshold,
                        r.colour ? ColourOn : nullptr, words, r.width, r.allRows, marksOf(h));
            out.Boundary();
        }
        if (!races.empty()) out.buf() += Legend(r.threshold, r.width, marked ? &rules : nullptr);
    } else {
        JsonWriter& json = doc.Open();
        // These keys belong to the document's object, so they come before Races opens the array;
        // JSON Lines and CSV go without them.
        if (r.format == Format::Json) json.Key("threshold_pct").Fixed(r.threshold, 1);
        if (r.format == Format::Json && marked) PutAlertRulesJson(json, rules);
        doc.Races("races", marked ? std::string(kHistoryCsvHeader) + ",rules" : kHistoryCsvHeader);
        for (const HistoryRace& h : races) {
            if (doc.json())
                history_print::RaceJson(out, doc.Race(), h.race, h.index, r.table, r.threshold,
                                        r.rates, marksOf(h));
            else
                history_print::RaceCsv(out, h.race, h.index, r.table, r.threshold, !r.cp932,
                                       marksOf(h));
            doc.EndRace();
        }
        doc.EndRaces();
        doc.Close();
    }
    if (!out.Finish()) {
        if (out.unmappable())
            Report(L10n::tr("--encoding cp932: the CSV holds characters that CP932 cannot show"));
        return false;
    }
    return true;
}

void NarrowHistory(const Request& r, RaceHistory& race) { Narrow(r, race); }

bool MarkHistoryAlerts(const Request& r, std::vector<HistoryRace>& races) {
    const AlertRules rules = RulesOf(r);
    if (!BeyondThreshold(rules)) return false;
    bool any = false;
    for (HistoryRace& h : races) {
        // Made for each race, even once any is true: the printers need the marks of them all, not
        // just the answer.
        h.marks.emplace(h.race, rules);
        any = any || h.marks->any();
    }
    return any;
}

}  // namespace qodds
