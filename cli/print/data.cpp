// The data formats of list, show, rank and diff: JSON, JSON Lines and long
// CSV, one race at a time.
#include "cli/l10n/l10n.h"
#include "cli/print/alerts.h"
#include "cli/print/csv.h"
#include "cli/print/fields.h"
#include "cli/print/formats.h"
#include "cli/print/market.h"

namespace qodds {
namespace {

RaceRef RefOf(const Race& r) { return RaceRef{r.index, &r.fields, &r.source}; }

// kRaceCsvHeader ends with a comma so that more columns can follow it. The list output has none to
// add, so the comma goes; ListData does the same to its rows.
std::string Trimmed(const char* header) {
    std::string s = header;
    if (!s.empty() && s.back() == ',') s.pop_back();
    return s;
}

const char* Meaning(const Cell& c) { return StateMeaning(StateOf(c)); }

// The race key columns that diff repeats on its rows, and the columns of
// one side's snapshot.
void AppendKeyCsv(std::string& out, const RaceFields& f) {
    // AppendRaceKeyCsv ends with a comma and so does this, so the next column can be appended
    // straight after it.
    AppendRaceKeyCsv(out, f);
    AppendCsvField(out, Utf8(f.label));
    out += ',';
}

// Writes six columns, each with its comma: index, odds kind, announced time, file, member and
// record. A null race writes the six commas alone, which keeps the columns after it in place. A
// column added here needs a comma in the null branch and a name on both sides of DiffCsvHeader.
void AppendSideCsv(std::string& out, const Race* r) {
    if (r) {
        AppendInt(out, r->index);
        out += ',';
        out += OddsKindKey(r->fields.oddsKind);
        out += ',';
        if (r->fields.announced) out += ClockText(*r->fields.announced);
        out += ',';
        AppendCsvField(out, ShownFile(r->source.file));
        out += ',';
        AppendCsvField(out, r->source.member);
        out += ',';
        AppendInt(out, r->source.record);
        out += ',';
    } else {
        out += ",,,,,,";
    }
}

void PutSideJson(JsonWriter& json, const char* key, const Race& r) {
    json.Key(key).BeginObject();
    json.Key("index").Int(r.index);
    PutSnapshotJson(json, r.fields, r.source);
    json.EndObject();
}

// A cell's value, text and marker on one side of a move, under that side's
// keys.
struct SideKeys {
    const char* value;
    const char* text;
    const char* marker;
};
void PutSideCellJson(JsonWriter& json, const SideKeys& keys, const Cell& c) {
    json.Key(keys.value);
    PutValueJson(json, c);
    // The text is taken by its stored length and not up to a terminating zero.
    json.Key(keys.text).String(std::string_view(c.cell.text, std::size_t(c.cell.length)));
    json.Key(keys.marker);
    if (const char* m = MarkerName(c.marker))
        json.String(m);
    else
        json.Null();
}

}  // namespace

// Fixed keys for programs, kept apart from the translatable wording of StateMeaning. Void leaves
// the switch by break, so a value outside the enumeration also ends as "void".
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

const char* StateMeaning(CellState s) {
    switch (s) {
        case CellState::NoOdds:
            // QT_TRANSLATE_NOOP only marks the text for translation and gives back the source
            // text, so RankData writes the English wording whatever the language is.
            return QT_TRANSLATE_NOOP("L10n", "no odds above 0");
        case CellState::Capped:
            return QT_TRANSLATE_NOOP("L10n", "capped: longer than the field holds");
        case CellState::Scratched:
            return QT_TRANSLATE_NOOP("L10n", "scratched");
        case CellState::Void:
            return QT_TRANSLATE_NOOP("L10n", "no such runner or pair");
        case CellState::Odds:
            break;
    }
    return "";
}

// Begins the output; the calls then go Races, Race and EndRace for each race, EndRaces, Close.
// Only JSON has an object around the whole document. JSON Lines opens one for each race, and CSV
// has none.
JsonWriter& RaceDocument::Open() {
    doc_ = JsonWriter(out_.buf(), r_.format == Format::Json && !r_.compact);
    if (r_.format == Format::Json) doc_.BeginObject();
    // The UTF-8 byte order mark, by which a spreadsheet knows the encoding. It has to stand before
    // the header row that Races appends.
    if (r_.format == Format::Csv && r_.excel) out_.buf() += "\xEF\xBB\xBF";
    // Set in both directions, so that a setting left by an earlier document does not reach this
    // one.
    NeutraliseFormulas(r_.format == Format::Csv && r_.excel);
    return doc_;
}

// JSON opens the array under key, CSV writes its header row, and JSON Lines needs nothing here. An
// empty csvHeader leaves the header row out.
void RaceDocument::Races(const char* key, const std::string& csvHeader) {
    if (r_.format == Format::Json) {
        doc_.Key(key).BeginArray();
    } else if (r_.format == Format::Csv && !csvHeader.empty()) {
        out_.buf() += csvHeader;
        out_.buf() += "\r\n";
    }
}

// In JSON the races share doc_, since they are elements of one array. In JSON Lines each race gets
// a fresh writer, because each line is a document of its own and must not carry on the state of
// the line before it.
JsonWriter& RaceDocument::Race() {
    if (r_.format == Format::Json) {
        doc_.BeginObject();
        return doc_;
    }
    line_ = JsonWriter(out_.buf(), false);
    if (r_.format == Format::Jsonl) line_.BeginObject();
    return line_;
}

// Must follow each race in CSV too, where there is no object to close, because of the call to
// Boundary. That call comes last, when the closing brace and the line end are already in the
// buffer, so it falls between whole races.
void RaceDocument::EndRace() {
    if (r_.format == Format::Json) {
        doc_.EndObject();
    } else if (r_.format == Format::Jsonl) {
        line_.EndObject();
        out_.buf() += '\n';
    }
    out_.Boundary();
}

void RaceDocument::EndRaces() {
    if (r_.format == Format::Json) doc_.EndArray();
}

// Closes the object that Open began. The line end is for JSON alone: JSON Lines and CSV have ended
// their last line with the race.
void RaceDocument::Close() {
    if (r_.format == Format::Json) {
        doc_.EndObject();
        out_.buf() += '\n';
    }
}

std::string ListCsvHeader() { return Trimmed(kRaceCsvHeader); }

void ListData(RaceDocument& doc, const Race& race) {
    if (doc.json()) {
        PutRaceJson(doc.Race(), RefOf(race));
    } else {
        std::string& out = doc.buf();
        AppendRaceCsv(out, RefOf(race));
        // The row ends with the comma after record. It is overwritten by the CR, so the row has as
        // many columns as the header that Trimmed cut.
        out.back() = '\r';
        out += '\n';
    }
    doc.EndRace();
}

// The last two columns stand in the other order in RankCsvHeader, so the two headers and their row
// writers can't be exchanged.
std::string ShowCsvHeader() {
    return std::string(kRaceCsvHeader) + kCellCsvHeader + ",book_pct,fair_odds";
}

// JSON gives the cells of the chosen tables first and then, under "market", an object for each of
// the same tables with its pool figures. CSV has no place for a race-level object, so there the
// table's book is repeated on each cell's row.
void ShowData(RaceDocument& doc, const Race& race, std::optional<odds::OddsTable> table,
              const PayoutRates& rates) {
    if (doc.json()) {
        JsonWriter& json = doc.Race();
        PutRaceJson(json, RefOf(race));
        for (odds::OddsTable t : TablesOf(table)) {
            json.Key(TableKey(t)).BeginArray();
            PutCellsJson(json, *race.record, t);
            json.EndArray();
        }
        json.Key("market").BeginObject();
        for (odds::OddsTable t : TablesOf(table)) {
            json.Key(TableKey(t)).BeginObject(true);
            PutMarketJson(json, PoolFiguresOf(*race.record, t, rates));
            json.EndObject();
        }
        json.EndObject();
    } else {
        // The race's columns are the same on each of its rows: made once.
        std::string prefix;
        AppendRaceCsv(prefix, RefOf(race));
        // Each row also holds its table's book and the cell's odds without
        // the takeout.
        for (odds::OddsTable t : TablesOf(table))
            AppendCellRowsCsv(doc.buf(), prefix, *race.record, t, BookPctOf(*race.record, t));
    }
    doc.EndRace();
}

std::string RankCsvHeader() {
    return std::string(kRaceCsvHeader) + kCellCsvHeader +
           ",rank,share_pct,meaning,fair_odds,book_pct";
}

// RankTable splits a table into ranked cells, which have a rank and a share, and unranked ones,
// which get the meaning of their state instead. JSON keeps them in two arrays; CSV writes both
// kinds under one header, the ranked first, and leaves the columns that don't apply empty.
void RankData(RaceDocument& doc, const Race& race, std::optional<odds::OddsTable> table,
              const PayoutRates& rates) {
    if (doc.json()) {
        JsonWriter& json = doc.Race();
        PutRaceJson(json, RefOf(race));
        for (odds::OddsTable t : TablesOf(table)) {
            const Ranking k = RankTable(*race.record, t);
            json.Key(TableKey(t)).BeginObject();
            json.Key("market").BeginObject(true);
            PutMarketJson(json, MarketOf(race, t, rates));
            json.EndObject();
            json.Key("ranked").BeginArray();
            for (const Ranked& e : k.ranked) {
                json.BeginObject(true);
                PutCellJson(json, e.cell, t);
                json.Key("rank").Int(e.rank);
                json.Key("share_pct").Fixed(e.share * 100.0, 4);
                // The share is a fraction: 0.25 gives a share_pct of 25.0000 and fair odds of
                // 4.00. The division needs the share of a ranked cell to be other than 0.
                json.Key("fair_odds").Fixed(1.0 / e.share, 2);
                json.EndObject();
            }
            json.EndArray();
            json.Key("unranked").BeginArray();
            for (const Cell& c : k.unranked) {
                json.BeginObject(true);
                PutCellJson(json, c, t);
                json.Key("meaning").String(Meaning(c));
                json.EndObject();
            }
            json.EndArray();
            json.EndObject();
        }
    } else {
        std::string prefix;
        AppendRaceCsv(prefix, RefOf(race));
        std::string& out = doc.buf();
        for (odds::OddsTable t : TablesOf(table)) {
            const Ranking k = RankTable(*race.record, t);
            // Made once for each table, with its leading comma, because book_pct is the last
            // column of ranked and unranked rows alike.
            std::string book = ",";
            AppendFixed(book, MarketOf(race, t, rates).bookPct, 2);
            for (const Ranked& e : k.ranked) {
                out += prefix;
                AppendCellCsv(out, e.cell, t);
                out += ',';
                AppendInt(out, e.rank);
                out += ',';
                AppendFixed(out, e.share * 100.0, 4);
                // The second comma passes over the meaning column, which is empty for a ranked
                // cell.
                out += ",,";
                AppendFixed(out, 1.0 / e.share, 2);
                out += book;
                out += "\r\n";
            }
            for (const Cell& c : k.unranked) {
                out += prefix;
                AppendCellCsv(out, c, t);
                // These commas leave rank and share_pct empty and open meaning. The single comma
                // after the meaning opens fair_odds, also left empty, and book brings its own.
                out += ",,,";
                AppendCsvField(out, Meaning(c));
                out += ',';
                out += book;
                out += "\r\n";
            }
        }
    }
    doc.EndRace();
}

// The order here is the order in which DiffData and DiffDataOnly append: status, race key and
// label, the old side, the new side, then the cell's columns. A change to one has to be made in
// all three.
std::string DiffCsvHeader(bool marked) {
    std::string header =
        "status,course,course_name,meeting,day,race,date,label,"
        "old_index,old_odds_kind,old_announced,old_file,old_member,old_record,"
        "new_index,new_odds_kind,new_announced,new_file,new_member,new_record,"
        "table,first,second,old_value,old_text,old_marker,new_value,new_text,new_marker,"
        "change_pct,fell,state_change";
    if (marked) header += ",rules";
    return header;
}

void DiffData(RaceDocument& doc, const RaceMovement& m, std::optional<odds::OddsTable> table,
              bool marked) {
    if (doc.json()) {
        JsonWriter& json = doc.Race();
        // A line of JSON Lines stands alone, so it says itself that the race is in both snapshots.
        // DiffDataOnly puts its own status in the same place.
        if (doc.request().format == Format::Jsonl) json.Key("status").String("both");
        PutRaceKeyJson(json, m.after->fields);
        json.Key("label").String(Utf8(m.after->label));
        PutSideJson(json, "old", *m.before);
        PutSideJson(json, "new", *m.after);
        for (odds::OddsTable t : TablesOf(table)) {
            json.Key(TableKey(t)).BeginArray();
            for (const Movement& mv : m.tables[int(t)]) {
                json.BeginObject(true);
                // The runner or pair is taken from the old cell and stands for both, so the two
                // cells of a movement have to be the same selection.
                PutWhoJson(json, mv.before, t);
                PutSideCellJson(json, {"old_value", "old_text", "old_marker"}, mv.before);
                PutSideCellJson(json, {"new_value", "new_text", "new_marker"}, mv.after);
                json.Key("change_pct");
                if (mv.changePct)
                    json.Fixed(*mv.changePct, 1);
                else
                    json.Null();
                json.Key("fell").Bool(mv.fell);
                json.Key("state_change");
                if (mv.stateChanged)
                    json.String(StateKey(StateOf(mv.after)));
                else
                    json.Null();
                // The alert is an index into m.alerts. The test asks whether there is one, so
                // index 0 counts as an alert like the others.
                if (marked && mv.alert)
                    PutAlertJson(json, m.alerts[*mv.alert], false);
                else if (marked)
                    PutNoAlertJson(json, false);
                json.EndObject();
            }
            json.EndArray();
        }
    } else {
        // Status, key and both snapshots are the same for every row of the race, so they are made
        // once. The key and label are those of the new side.
        std::string prefix = "both,";
        AppendKeyCsv(prefix, m.after->fields);
        AppendSideCsv(prefix, m.before);
        AppendSideCsv(prefix, m.after);
        std::string& out = doc.buf();
        for (odds::OddsTable t : TablesOf(table)) {
            for (const Movement& mv : m.tables[int(t)]) {
                out += prefix;
                out += TableKey(t);
                out += ',';
                AppendInt(out, mv.before.first);
                out += ',';
                // A second of 0 means that the cell has no second runner; the column then stays
                // empty instead of showing 0.
                if (mv.before.second) AppendInt(out, mv.before.second);
                // The old cell goes first, as in the header. Each value here is preceded by its
                // comma, not followed by it, so the row can end without one.
                for (const Cell* c : {&mv.before, &mv.after}) {
                    out += ',';
                    AppendValueCsv(out, *c);
                    out += ',';
                    AppendCsvField(out,
                                   std::string_view(c->cell.text, std::size_t(c->cell.length)));
                    out += ',';
                    if (const char* name = MarkerName(c->marker)) out += name;
                }
                out += ',';
                if (mv.changePct) AppendFixed(out, *mv.changePct, 1);
                // The first comma ends change_pct, which is empty when there is no change to give,
                // and the last one opens state_change.
                out += mv.fell ? ",yes," : ",no,";
                if (mv.stateChanged) out += StateKey(StateOf(mv.after));
                if (marked) {
                    out += ',';
                    if (mv.alert) out += RulesCsv(m.alerts[*mv.alert]);
                }
                out += "\r\n";
            }
        }
    }
    doc.EndRace();
}

// Writes a race that has no movements to show, as one object or one row. The compared race is
// optional and appears in JSON only, by its index.
void DiffDataOnly(RaceDocument& doc, const Race& race, const char* status, const Race* compared) {
    // The ending of status decides which side's columns the race fills; the other side's stay
    // empty. A new status word for the old side has to end in "old" too.
    const bool inOld = std::string_view(status).ends_with("old");
    if (doc.json()) {
        JsonWriter& json = doc.Race();
        if (doc.request().format == Format::Jsonl) json.Key("status").String(status);
        PutRaceJson(json, RefOf(race));
        if (compared) json.Key("compared_index").Int(compared->index);
    } else {
        std::string& out = doc.buf();
        out += status;
        out += ',';
        AppendKeyCsv(out, race.fields);
        AppendSideCsv(out, inOld ? &race : nullptr);
        AppendSideCsv(out, inOld ? nullptr : &race);
        out += ",,,,,,,,,,,\r\n";
    }
    doc.EndRace();
}

}  // namespace qodds
