#include <cmath>

#include "cli/formats.h"

namespace qodds {
namespace {

std::string CellText(const Cell& c) {
    return Utf8(std::string_view(c.cell.text, std::size_t(c.cell.length)));
}

std::string ValueText(const Cell& c) {
    const std::optional<double> v = OddsValue(c);
    return v ? Fixed(*v, 1) : std::string();
}

std::string SecondText(const Cell& c) {
    return c.second ? std::to_string(c.second) : std::string();
}

}  // namespace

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

Csv RankCsv(const std::vector<const Race*>& races, std::optional<odds::OddsTable> table) {
    Csv csv;
    csv.rows.push_back({"index", "label", "table", "rank", "first", "second", "text", "value",
                        "share", "meaning"});
    for (const Race* r : races)
        for (odds::OddsTable t : TablesOf(table)) {
            const Ranking k = RankTable(*r->record, t);
            for (const Ranked& e : k.ranked)
                csv.rows.push_back({std::to_string(r->index), Utf8(r->label), TableKey(t),
                                    std::to_string(e.rank), std::to_string(e.cell.first),
                                    SecondText(e.cell), CellText(e.cell), ValueText(e.cell),
                                    Fixed(e.share, 6), ""});
            for (const Cell& c : k.unranked)
                csv.rows.push_back({std::to_string(r->index), Utf8(r->label), TableKey(t), "",
                                    std::to_string(c.first), SecondText(c), CellText(c),
                                    ValueText(c), "",
                                    c.marker == odds::OddsMarker::None ? "no odds above 0"
                                                                       : MarkerMeaning(c.marker)});
        }
    return csv;
}

Csv DiffCsv(const Comparison& c, std::optional<odds::OddsTable> table) {
    Csv csv;
    csv.rows.push_back({"status", "old_index", "new_index", "label", "table", "first", "second",
                        "old_text", "old_value", "new_text", "new_value", "change_pct", "fell"});
    for (const RaceMovement& m : c.matched)
        for (odds::OddsTable t : TablesOf(table))
            for (const Movement& mv : m.tables[int(t)])
                csv.rows.push_back({"both", std::to_string(m.before->index),
                                    std::to_string(m.after->index), Utf8(m.after->label),
                                    TableKey(t), std::to_string(mv.before.first),
                                    SecondText(mv.before), CellText(mv.before),
                                    ValueText(mv.before), CellText(mv.after), ValueText(mv.after),
                                    mv.changePct ? Fixed(*mv.changePct, 1) : std::string(),
                                    mv.fell ? "yes" : "no"});
    for (const Race* r : c.onlyBefore)
        csv.rows.push_back({"only_old", std::to_string(r->index), "", Utf8(r->label), "", "", "",
                            "", "", "", "", "", ""});
    for (const Race* r : c.onlyAfter)
        csv.rows.push_back({"only_new", "", std::to_string(r->index), Utf8(r->label), "", "", "",
                            "", "", "", "", "", ""});
    return csv;
}

}  // namespace qodds
