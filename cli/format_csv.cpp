/*
 * Builds the CSV output of list, show, rank and diff in memory, as a Csv whose first row is the
 * header. Each builder walks its races, then the tables chosen by TablesOf, then the cells, and
 * pushes one row of strings for each. A row must have as many fields as the header, in the same
 * order, so a column is added in both places. A value that does not apply is an empty string,
 * which keeps the later columns in place.
 */
#include <cmath>

#include "cli/formats.h"

namespace qodds {
namespace {

// The text is taken by its stored length, not up to a terminator.
std::string CellText(const Cell& c) {
    return Utf8(std::string_view(c.cell.text, std::size_t(c.cell.length)));
}

// One decimal, as in "12.3"; empty when OddsValue gives no number, so that a marker is not read as
// 0.
std::string ValueText(const Cell& c) {
    const std::optional<double> v = OddsValue(c);
    return v ? Fixed(*v, 1) : std::string();
}

// A second member of 0 means there is none, and the field stays empty.
std::string SecondText(const Cell& c) {
    return c.second ? std::to_string(c.second) : std::string();
}

}  // namespace

// There is no default case, so a compiler can warn when a new state is not handled. Void leaves
// the switch to reach the final return.
const char* StateKey(CellState s) {
    switch (s) {
        case CellState::Odds:
            return "odds";
        case CellState::NoOdds:
            return "no_odds";
        case CellState::Capped:
            return "capped";
        case CellState::Scratched:
            return "scratched";
        case CellState::Void:
            break;
    }
    return "void";
}

// The three markers take their wording from MarkerMeaning; a cell with ordinary odds needs no
// explanation and gets an empty text.
const char* StateMeaning(CellState s) {
    switch (s) {
        case CellState::NoOdds:
            return "no odds above 0";
        case CellState::Capped:
        case CellState::Scratched:
        case CellState::Void:
            return MarkerMeaning(s == CellState::Capped      ? odds::OddsMarker::Capped
                                 : s == CellState::Scratched ? odds::OddsMarker::Scratched
                                                             : odds::OddsMarker::Void);
        case CellState::Odds:
            break;
    }
    return "";
}

// One table if asked for, otherwise all three; this order is the order of the rows.
std::vector<odds::OddsTable> TablesOf(std::optional<odds::OddsTable> table) {
    if (table) return {*table};
    return {odds::OddsTable::Win, odds::OddsTable::BracketQuinella, odds::OddsTable::Quinella};
}

Csv ListCsv(const std::vector<Race>& races) {
    Csv csv;
    csv.rows.push_back(
        {"index", "label", "odds_kind", "odds_time", "entered", "scratched", "created"});
    for (const Race& r : races)
        csv.rows.push_back({std::to_string(r.index), Utf8(r.label), Utf8(r.oddsKind),
                            Utf8(r.oddsTime), Utf8(r.entries), Utf8(r.scratched), Utf8(r.created)});
    return csv;
}

Csv ShowCsv(const std::vector<const Race*>& races, std::optional<odds::OddsTable> table) {
    Csv csv;
    csv.rows.push_back(
        {"index", "label", "table", "first", "second", "text", "value", "colour", "marker"});
    for (const Race* r : races)
        for (odds::OddsTable t : TablesOf(table))
            for (const Cell& c : TableCells(*r->record, t))
                csv.rows.push_back({std::to_string(r->index), Utf8(r->label), TableKey(t),
                                    std::to_string(c.first), SecondText(c), CellText(c),
                                    ValueText(c), ColourName(c.colour), MarkerKey(c.marker)});
    return csv;
}

// Ranked cells come first, then the unranked ones, which leave rank and share_pct empty and say
// why under meaning.
Csv RankCsv(const std::vector<const Race*>& races, std::optional<odds::OddsTable> table) {
    Csv csv;
    csv.rows.push_back({"index", "label", "table", "rank", "first", "second", "text", "value",
                        "share_pct", "meaning"});
    for (const Race* r : races)
        for (odds::OddsTable t : TablesOf(table)) {
            const Ranking k = RankTable(*r->record, t);
            // The share is a fraction: 0.25 is printed as "25.0000".
            for (const Ranked& e : k.ranked)
                csv.rows.push_back({std::to_string(r->index), Utf8(r->label), TableKey(t),
                                    std::to_string(e.rank), std::to_string(e.cell.first),
                                    SecondText(e.cell), CellText(e.cell), ValueText(e.cell),
                                    Fixed(e.share * 100.0, 4), ""});
            for (const Cell& c : k.unranked)
                csv.rows.push_back({std::to_string(r->index), Utf8(r->label), TableKey(t), "",
                                    std::to_string(c.first), SecondText(c), CellText(c),
                                    ValueText(c), "", StateMeaning(StateOf(c))});
        }
    return csv;
}

// Compared races give a row for each movement; races on one side only, and duplicates, follow with
// a row each.
Csv DiffCsv(const Comparison& c, std::optional<odds::OddsTable> table) {
    Csv csv;
    csv.rows.push_back({"status", "old_index", "new_index", "label", "table", "first", "second",
                        "old_text", "old_value", "new_text", "new_value", "change_pct", "fell",
                        "state_change"});
    for (const RaceMovement& m : c.matched)
        for (odds::OddsTable t : TablesOf(table))
            for (const Movement& mv : m.tables[int(t)])
                csv.rows.push_back(
                    {"both", std::to_string(m.before->index), std::to_string(m.after->index),
                     Utf8(m.after->label), TableKey(t), std::to_string(mv.before.first),
                     SecondText(mv.before), CellText(mv.before), ValueText(mv.before),
                     CellText(mv.after), ValueText(mv.after),
                     mv.changePct ? Fixed(*mv.changePct, 1) : std::string(), mv.fell ? "yes" : "no",
                     mv.stateChanged ? StateKey(StateOf(mv.after)) : ""});
    // Sized from the header, so the fields not set here stay empty. With old true the index goes
    // to old_index, otherwise to new_index.
    const auto race = [&](const char* status, const Race* r, bool old) {
        std::vector<std::string> row(csv.rows.front().size());
        row[0] = status;
        row[old ? 1 : 2] = std::to_string(r->index);
        row[3] = Utf8(r->label);
        csv.rows.push_back(std::move(row));
    };
    for (const Race* r : c.onlyBefore) race("only_old", r, true);
    for (const Race* r : c.onlyAfter) race("only_new", r, false);
    // The copies of a race that were not compared; the "both" row names the
    // one that was.
    for (const Duplicate& d : c.duplicatesBefore)
        for (const Race* r : d.others) race("duplicate_old", r, true);
    for (const Duplicate& d : c.duplicatesAfter)
        for (const Race* r : d.others) race("duplicate_new", r, false);
    return csv;
}

}  // namespace qodds
