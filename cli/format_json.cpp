/*
 * Builds the JSON documents for listing, showing, ranking and comparing races. The public
 * functions walk the races and lean on the same small helpers for a race's head and a cell, so a
 * horse or pair is keyed alike wherever it appears. CP932 texts pass through Q on their way into
 * the JSON. No state is kept between calls; a document depends on the arguments alone.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

#include "cli/formats.h"

namespace qodds {
namespace {

QString Q(std::string_view cp932) { return QString::fromStdString(Utf8(cp932)); }

// The cell's number as the grid shows it, in tenths; null for a marker.
QJsonValue Value(const Cell& c) {
    const std::optional<double> v = OddsValue(c);
    if (!v) return QJsonValue(QJsonValue::Null);
    // Scaling by ten, rounding and scaling back leaves one decimal: 12.34 becomes 123.4, then 123,
    // then 12.3.
    return std::round(*v * 10.0) / 10.0;
}

QJsonObject RaceHead(const Race& r) {
    QJsonObject o;
    o["index"] = r.index;
    o["label"] = Q(r.label);
    o["odds_kind"] = Q(r.oddsKind);
    o["odds_time"] = Q(r.oddsTime);
    o["entered"] = Q(r.entries);
    o["scratched"] = Q(r.scratched);
    o["created"] = Q(r.created);
    return o;
}

void PutWho(QJsonObject& o, const Cell& c, odds::OddsTable table) {
    // The table decides the key, not the cell: a win cell has no second member, so a pair there
    // would carry a meaningless 0.
    if (table == odds::OddsTable::Win)
        o["horse"] = c.first;
    else
        o["pair"] = QJsonArray{c.first, c.second};
}

QJsonObject CellObject(const Cell& c, odds::OddsTable table) {
    QJsonObject o;
    PutWho(o, c, table);
    // The view is bounded by the stored length, so the text needs no terminator.
    o["text"] = Q(std::string_view(c.cell.text, std::size_t(c.cell.length)));
    o["value"] = Value(c);
    o["colour"] = ColourName(c.colour);
    return o;
}

QJsonObject Doc(const char* key, QJsonArray a) {
    QJsonObject o;
    o[key] = a;
    return o;
}

}  // namespace

QJsonDocument ListJson(const std::vector<Race>& races) {
    QJsonArray a;
    for (const Race& r : races) a.append(RaceHead(r));
    return QJsonDocument(Doc("races", a));
}

QJsonDocument ShowJson(const std::vector<const Race*>& races,
                       std::optional<odds::OddsTable> table) {
    QJsonArray a;
    for (const Race* r : races) {
        QJsonObject o = RaceHead(*r);
        // QJsonObject keeps its keys sorted, so the order of the tables here does not show in the
        // output.
        for (odds::OddsTable t : TablesOf(table)) {
            QJsonArray cells;
            for (const Cell& c : TableCells(*r->record, t)) cells.append(CellObject(c, t));
            o[TableKey(t)] = cells;
        }
        a.append(o);
    }
    return QJsonDocument(Doc("races", a));
}

QJsonDocument RankJson(const std::vector<const Race*>& races,
                       std::optional<odds::OddsTable> table) {
    QJsonArray a;
    for (const Race* r : races) {
        QJsonObject o;
        o["index"] = r->index;
        o["label"] = Q(r->label);
        for (odds::OddsTable t : TablesOf(table)) {
            const Ranking k = RankTable(*r->record, t);
            QJsonArray ranked;
            for (const Ranked& e : k.ranked) {
                QJsonObject c = CellObject(e.cell, t);
                c["rank"] = e.rank;
                // The share is a fraction; this makes it a percentage with four decimals:
                // 0.1234567 gives 123456.7, rounded 123457, then 12.3457.
                c["share_pct"] = std::round(e.share * 1e6) / 1e4;
                ranked.append(c);
            }
            QJsonArray unranked;
            for (const Cell& e : k.unranked) {
                QJsonObject c = CellObject(e, t);
                c["meaning"] = StateMeaning(StateOf(e));
                unranked.append(c);
            }
            // Hides the parameter of the same name inside the loop body. The loop's range was
            // worked out before the first pass, so the choice of tables is not affected.
            QJsonObject table;
            table["ranked"] = ranked;
            table["unranked"] = unranked;
            o[TableKey(t)] = table;
        }
        a.append(o);
    }
    return QJsonDocument(Doc("races", a));
}

QJsonDocument DiffJson(const Comparison& c, std::optional<odds::OddsTable> table,
                       double threshold) {
    QJsonArray matched;
    for (const RaceMovement& m : c.matched) {
        QJsonObject o;
        o["old_index"] = m.before->index;
        o["new_index"] = m.after->index;
        o["label"] = Q(m.after->label);
        for (odds::OddsTable t : TablesOf(table)) {
            QJsonArray rows;
            // The movements are indexed by the enumerator's number, so the order of OddsTable and
            // of this array must stay in step.
            for (const Movement& mv : m.tables[int(t)]) {
                QJsonObject row;
                PutWho(row, mv.before, t);
                // Takes the text out of a full cell object, so it is converted just as in the
                // other documents.
                row["old"] = CellObject(mv.before, t).value("text");
                row["old_value"] = Value(mv.before);
                row["new"] = CellObject(mv.after, t).value("text");
                row["new_value"] = Value(mv.after);
                // Null says that there is no percentage, which differs from a change of 0. A
                // change of -12.34 is written as -12.3.
                row["change_pct"] = mv.changePct ? QJsonValue(std::round(*mv.changePct * 10) / 10)
                                                 : QJsonValue(QJsonValue::Null);
                row["fell"] = mv.fell;
                // Names the state the cell has in the new file; null where the state stayed the
                // same.
                row["state_change"] = mv.stateChanged ? QJsonValue(StateKey(StateOf(mv.after)))
                                                      : QJsonValue(QJsonValue::Null);
                rows.append(row);
            }
            o[TableKey(t)] = rows;
        }
        matched.append(o);
    }
    const auto named = [](const std::vector<const Race*>& rs) {
        QJsonArray a;
        for (const Race* r : rs) {
            QJsonObject o;
            o["index"] = r->index;
            o["label"] = Q(r->label);
            a.append(o);
        }
        return a;
    };
    // Flattens the groups: a race with two copies left out gives two entries, both with the same
    // compared_index.
    const auto duplicates = [](const std::vector<Duplicate>& ds) {
        QJsonArray a;
        for (const Duplicate& d : ds)
            for (const Race* r : d.others) {
                QJsonObject o;
                o["index"] = r->index;
                o["label"] = Q(r->label);
                o["compared_index"] = d.compared->index;
                a.append(o);
            }
        return a;
    };
    QJsonObject doc;
    // Written for the reader's information; fell was settled when the comparison was made.
    doc["threshold_pct"] = threshold;
    doc["duplicates_in_old"] = duplicates(c.duplicatesBefore);
    doc["duplicates_in_new"] = duplicates(c.duplicatesAfter);
    doc["races"] = matched;
    doc["only_in_old"] = named(c.onlyBefore);
    doc["only_in_new"] = named(c.onlyAfter);
    return QJsonDocument(doc);
}

}  // namespace qodds
