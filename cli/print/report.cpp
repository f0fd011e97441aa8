/*
 * Writes a report's tallies as a text table or as JSON and CSV records. RowsOf flattens the view
 * into a block of rows for each rule and a last block for the favourites; ReportText and
 * ReportData both walk that list, so the formats agree in rows and order. A percentage with
 * nothing to divide by stays an empty optional until the writer turns it into "-", null or an
 * empty CSV field.
 */
#include "cli/print/report.h"

#include <cstdio>

#include "cli/l10n/l10n.h"
#include "cli/print/csv.h"

namespace qodds {
namespace {

// The enum's value is the index into the tallies by table, so their order has to follow the
// enum's.
std::size_t Slot(odds::OddsTable t) { return std::size_t(t); }

// Nothing flagged gives no rate instead of a division by zero. The 100.0 comes first so that the
// division is done in double: 3 won of 12 flagged is 25.
std::optional<double> HitPct(const Tally& t) {
    if (t.flagged <= 0) return std::nullopt;
    return 100.0 * t.won / t.flagged;
}

std::string Fixed1(double v) {
    std::string s;
    AppendFixed(s, v, 1);
    return s;
}

std::string Fixed1Or(const std::optional<double>& v, const char* none) {
    return v ? Fixed1(*v) : std::string(none);
}

// One block's rows: what it names, and its tallies by table.
struct Row {
    std::string name;
    // Not owned: it points into the report or at RowsOf's static empty tally, so the report has to
    // outlive the rows.
    const Tally* tally;
    odds::OddsTable table;
};

std::vector<Row> RowsOf(const ReportView& v) {
    // Static, because the rows returned keep its address.
    static const Tally kNone{};
    std::vector<Row> rows;
    for (AlertRule rule : v.rules) {
        // A rule without an entry in the report still gets its rows, filled from the empty tally.
        const auto it = v.report->rules.find(RuleKey(rule));
        for (odds::OddsTable t : v.tables)
            rows.push_back(
                {RuleKey(rule), it == v.report->rules.end() ? &kNone : &it->second[Slot(t)], t});
    }
    for (odds::OddsTable t : v.tables)
        rows.push_back({"favourites", &v.report->favourites[Slot(t)], t});
    return rows;
}

}  // namespace

const char kReportCsvHeader[] =
    "rule,table,flagged,won,unpriced,hit_pct,staked,returned,return_pct";

void ReportText(Out& out, const ReportView& v) {
    const struct Report& r = *v.report;
    std::string& s = out.buf();
    // Either end may be missing, and each date is read only in a branch that has tested it.
    const std::string days =
        v.from && v.to ? Arg(L10n::tr("Race days %1 to %2"), {IsoDate(*v.from), IsoDate(*v.to)})
        : v.from       ? Arg(L10n::tr("Race days from %1"), {IsoDate(*v.from)})
        : v.to         ? Arg(L10n::tr("Race days up to %1"), {IsoDate(*v.to)})
                       : L10n::tr("All race days");
    s += Arg(L10n::tr("%1: %2 races judged, %3 void left out; %4 flags of races without a "
                      "result"),
             {days, std::to_string(r.races), std::to_string(r.voidRaces),
              std::to_string(r.unjudged)}) +
         "\n\n";
    s += L10n::tr(
             "rule          kind              flagged    won  hit %  "
             "no odds   staked  returned  return %") +
         "\n";
    std::string last;
    for (const Row& row : RowsOf(v)) {
        // A blank line goes between blocks, told by a change of name; last is still empty at the
        // first row, so none leads the table.
        if (!last.empty() && row.name != last) s += "\n";
        last = row.name;
        const Tally& t = *row.tally;
        char buf[160];
        // The widths and their blanks add up to 91 columns; the heading above is spaced by hand to
        // match them.
        std::snprintf(buf, sizeof buf, "%-13s %-16s %8d %6d %6s %8d %8s %9s %9s\n",
                      row.name.c_str(), TableKey(row.table), t.flagged, t.won,
                      Fixed1Or(HitPct(t), "-").c_str(), t.unpriced, Fixed1(t.staked).c_str(),
                      Fixed1(t.returned).c_str(), Fixed1Or(t.ReturnPct(), "-").c_str());
        s += buf;
        out.Boundary();
    }
}

void ReportData(RaceDocument& doc, const ReportView& v) {
    const struct Report& r = *v.report;
    JsonWriter& j = doc.Open();
    // The range and totals go into the JSON alone; the CSV holds nothing but the table.
    if (doc.json()) {
        j.Key("from");
        v.from ? j.String(IsoDate(*v.from)) : j.Null();
        j.Key("to");
        v.to ? j.String(IsoDate(*v.to)) : j.Null();
        j.Key("races").Int(r.races);
        j.Key("void_races").Int(r.voidRaces);
        j.Key("unjudged_flags").Int(r.unjudged);
    }
    doc.Races("rows", kReportCsvHeader);
    for (const Row& row : RowsOf(v)) {
        const Tally& t = *row.tally;
        if (doc.json()) {
            JsonWriter& o = doc.Race();
            o.Key("rule").String(row.name);
            o.Key("table").String(TableKey(row.table));
            o.Key("flagged").Int(t.flagged);
            o.Key("won").Int(t.won);
            o.Key("unpriced").Int(t.unpriced);
            o.Key("hit_pct");
            // Null keeps "nothing flagged" apart from a true rate of 0.0.
            if (const auto h = HitPct(t))
                o.Fixed(*h, 1);
            else
                o.Null();
            o.Key("staked").Fixed(t.staked, 1);
            o.Key("returned").Fixed(t.returned, 1);
            o.Key("return_pct");
            if (const auto p = t.ReturnPct())
                o.Fixed(*p, 1);
            else
                o.Null();
        } else {
            doc.Race();
            std::string& s = doc.buf();
            // Nine fields in the order of kReportCsvHeader; the two rates may be empty, their
            // commas not.
            AppendCsvField(s, row.name);
            s += ',';
            s += TableKey(row.table);
            s += ',' + std::to_string(t.flagged) + ',' + std::to_string(t.won) + ',' +
                 std::to_string(t.unpriced) + ',' + Fixed1Or(HitPct(t), "") + ',' +
                 Fixed1(t.staked) + ',' + Fixed1(t.returned) + ',' + Fixed1Or(t.ReturnPct(), "") +
                 "\r\n";
        }
        doc.EndRace();
    }
    doc.EndRaces();
    doc.Close();
}

}  // namespace qodds
