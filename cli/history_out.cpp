// The history command's outputs: a table for people, long CSV, JSON and
// JSON Lines, and the charts.
#include <algorithm>
#include <cstdio>

#include "cli/chart.h"
#include "cli/formats.h"
#include "cli/history.h"
#include "cli/input.h"
#include "cli/l10n.h"
#include "cli/race_out.h"

namespace qodds {
namespace {

// The table is CP932 with few lines that are not plain ASCII (titles, the
// times of forecasts, scratchings); only those go through the converter.
// A line feed never stands inside a CP932 character.
std::string Utf8Lines(const std::string& cp932) {
    std::string out;
    out.reserve(cp932.size() + cp932.size() / 16);
    std::size_t at = 0;
    while (at < cp932.size()) {
        std::size_t end = cp932.find('\n', at);
        // Takes the line feed along. A last line without one runs to the end of the text, so each
        // pass moves forward and the loop ends.
        end = end == std::string::npos ? cp932.size() : end + 1;
        const std::string_view line(cp932.data() + at, end - at);
        // ASCII bytes are the same in UTF-8 and can be copied. The cast matters where char is
        // signed: a high byte would be negative and pass for ASCII.
        if (std::all_of(line.begin(), line.end(), [](char c) { return (unsigned char)c < 0x80; }))
            out += line;
        else
            out += Utf8(line);
        at = end;
    }
    return out;
}

bool Has(const std::vector<int>& ks, std::size_t k) {
    return std::find(ks.begin(), ks.end(), int(k)) != ks.end();
}

// The columns must follow the order in which RaceCsv writes: eight about the race, seven about the
// snapshot, then eleven about the cell.
const char kHistoryCsvHeader[] =
    "race_index,course,course_name,meeting,day,race,date,label,snapshot,odds_kind,announced,"
    "created,file,member,record,table,first,second,value,text,colour,marker,change_pct,"
    "change_from_first_pct,sharp_fall,scratching";

// Writes long CSV, one row for each cell at each snapshot: 18 horses over 3 snapshots give 54 rows
// for the win table. The parts that repeat are made once and copied into the rows.
void RaceCsv(std::string& out, const RaceHistory& race, int number,
             std::optional<odds::OddsTable> table, double threshold) {
    const RaceFields& f = race.fields();
    std::string key;
    AppendInt(key, number);
    key += ',';
    AppendInt(key, f.key.course);
    key += ',';
    // A missing value leaves its field empty, but the comma is still written, so later columns
    // keep their places.
    if (f.courseName) key += Utf8(f.courseName);
    key += ',';
    AppendInt(key, f.key.meeting);
    key += ',';
    AppendInt(key, f.key.day);
    key += ',';
    AppendInt(key, f.key.raceNo);
    key += ',';
    if (f.date) key += IsoDate(*f.date);
    key += ',';
    AppendCsvField(key, Utf8(f.label));
    key += ',';
    // Ready-made fields for each snapshot, in the order of race.snapshots. Line::cells has the
    // same order, so k picks the right entry below.
    std::vector<std::string> snapshot;
    for (std::size_t k = 0; k < race.snapshots.size(); ++k) {
        const Snapshot& s = race.snapshots[k];
        std::string c;
        // Counts from 0, as do the indices in the JSON lists of sharp falls and scratchings.
        AppendInt(c, (long long)k);
        c += ',';
        c += OddsKindKey(s.fields.oddsKind);
        c += ',';
        if (s.fields.announced) c += ClockText(*s.fields.announced);
        c += ',';
        if (s.fields.created) c += IsoDate(*s.fields.created);
        c += ',';
        AppendCsvField(c, ShownFile(s.source.file));
        c += ',';
        AppendCsvField(c, s.source.member);
        c += ',';
        AppendInt(c, s.source.record);
        c += ',';
        snapshot.push_back(std::move(c));
    }
    for (odds::OddsTable t : TablesOf(table)) {
        for (const Line& line : race.Lines(t, threshold)) {
            for (std::size_t k = 0; k < line.cells.size(); ++k) {
                const CellData& c = line.cells[k];
                out += key;
                out += snapshot[k];
                out += TableKey(t);
                out += ',';
                AppendInt(out, line.first);
                out += ',';
                // The win table has 0 here, which is written as an empty field.
                if (line.second) AppendInt(out, line.second);
                out += ',';
                AppendValueCsv(out, c);
                out += ',';
                AppendCsvField(out, std::string_view(c.cell.text, std::size_t(c.cell.length)));
                out += ',';
                out += ColourName(c.colour);
                out += ',';
                if (const char* m = MarkerName(c.marker)) out += m;
                out += ',';
                // Empty at the first snapshot and where either neighbour has no usable number, so
                // it is not mistaken for a change of 0.
                if (line.changePct[k]) AppendFixed(out, *line.changePct[k], 1);
                out += ',';
                // The change belongs to the whole line, so it stands on the row of the last
                // snapshot alone. No comma follows, because the next field brings its own.
                if (k + 1 == line.cells.size() && line.changeFromFirstPct)
                    AppendFixed(out, *line.changeFromFirstPct, 1);
                out += Has(line.sharpFalls, k) ? ",yes" : ",no";
                out += Has(line.scratchings, k) ? ",yes\r\n" : ",no\r\n";
            }
        }
    }
}

// With no entries it writes an empty array, not null, so a reader can loop over it without a test.
void IntList(JsonWriter& json, const std::vector<int>& ks) {
    json.BeginArray(true);
    for (int k : ks) json.Int(k);
    json.EndArray();
}

// Writes the members of an object that the caller has already opened and will close. In a line,
// values, markers and change_pct have one entry per snapshot, in the order of the snapshots array.
void RaceJson(JsonWriter& json, const RaceHistory& race, int number,
              std::optional<odds::OddsTable> table, double threshold) {
    const RaceFields& f = race.fields();
    json.Key("index").Int(number);
    PutRaceKeyJson(json, f);
    json.Key("label").String(Utf8(f.label));
    json.Key("snapshots").BeginArray();
    for (const Snapshot& s : race.snapshots) {
        json.BeginObject(true);
        PutSnapshotJson(json, s.fields, s.source);
        json.EndObject();
    }
    json.EndArray();
    for (odds::OddsTable t : TablesOf(table)) {
        json.Key(TableKey(t)).BeginArray();
        for (const Line& line : race.Lines(t, threshold)) {
            json.BeginObject();
            // The key tells a single horse from a pair, so the 0 that win lines hold as second
            // member does not reach the output.
            if (t == odds::OddsTable::Win) {
                json.Key("horse").Int(line.first);
            } else {
                json.Key("pair").BeginArray(true);
                json.Int(line.first);
                json.Int(line.second);
                json.EndArray();
            }
            json.Key("values").BeginArray(true);
            for (const CellData& c : line.cells) PutValueJson(json, c);
            json.EndArray();
            json.Key("markers").BeginArray(true);
            for (const CellData& c : line.cells) {
                if (const char* m = MarkerName(c.marker))
                    json.String(m);
                else
                    json.Null();
            }
            json.EndArray();
            json.Key("sharp_falls");
            // These are positions in the snapshots array: 2 means a fall between snapshots 1 and
            // 2.
            IntList(json, line.sharpFalls);
            json.Key("scratchings");
            IntList(json, line.scratchings);
            json.Key("change_pct").BeginArray(true);
            // The first entry is null, as there is no earlier snapshot to compare with.
            for (const std::optional<double>& c : line.changePct) {
                if (c)
                    json.Fixed(*c, 1);
                else
                    json.Null();
            }
            json.EndArray();
            json.Key("change_from_first_pct");
            if (line.changeFromFirstPct)
                json.Fixed(*line.changeFromFirstPct, 1);
            else
                json.Null();
            json.EndObject();
        }
        json.EndArray();
    }
}

// Works out the lines afresh for each table and stops at the first fall it finds.
bool AnySharpFall(const RaceHistory& race, std::optional<odds::OddsTable> table, double threshold) {
    for (odds::OddsTable t : TablesOf(table))
        for (const Line& line : race.Lines(t, threshold))
            if (!line.sharpFalls.empty()) return true;
    return false;
}

}  // namespace

// Picks the races, settles the alert, then takes one of three ways: a chart to a file, text, or
// data through RaceDocument. Unknown races and charts that cannot be drawn return before anything
// goes to the output stream.
int EmitHistory(const Request& r, HistoryBuilder& builder, bool inputFailed) {
    // Empties the builder, so a second call would find no races.
    const std::vector<RaceHistory> races = builder.Finish();
    // Indices into races; they double as the numbers that --race takes and the output shows.
    std::vector<int> chosen;
    for (int k = 0; k < int(races.size()); ++k)
        if (!r.race || k == *r.race) chosen.push_back(k);
    // Reached only when a race was asked for. An empty history without --race goes on and gives an
    // output without races.
    if (r.race && chosen.empty()) {
        Report(races.empty()
                   ? Arg(L10n::tr("--race %1: no such race: the history has none"),
                         {std::to_string(*r.race)})
                   : Arg(L10n::tr("--race %1: no such race: the history has %2, race 0 to %3"),
                         {std::to_string(*r.race), std::to_string(races.size()),
                          std::to_string(races.size() - 1)}));
        // After failed input the race may be missing for that reason, so the failure is reported
        // and not a wrong request.
        return inputFailed ? 1 : 2;
    }
    bool fell = false;
    if (r.alert)
        for (int k : chosen)
            fell = fell || AnySharpFall(races[std::size_t(k)], r.table, r.threshold);
    // With --alert, a sharp fall outranks failed input: both together give 3, failed input alone
    // 1.
    const auto code = [&](bool failed) { return r.alert && fell ? 3 : failed ? 1 : 0; };

    if (!r.output.empty()) {
        // A chart holds one race. With three races and no --race the call ends with 2, since the
        // user can choose; with none at all it ends with 1.
        if (chosen.size() != 1) {
            Report(races.empty()
                       ? L10n::tr("--png: no race to draw")
                       : Arg(L10n::tr("--png: one race is drawn: choose one of the %1 with --race, "
                                      "0 to %2"),
                             {std::to_string(races.size()), std::to_string(races.size() - 1)}));
            return races.empty() ? 1 : 2;
        }
        std::string why;
        // On failure, why holds the reason, which is reported after the file's name.
        if (!DrawHistoryChart(races[std::size_t(chosen[0])], r.table, r.threshold, r.output, why)) {
            Report(DisplayName(r.output) + ": " + why);
            return 1;
        }
        return code(inputFailed);
    }

    // CP932 applies to CSV alone; the other formats stay UTF-8 even when it is set.
    Out out(WriteOut,
            r.format == Format::Csv && r.cp932 ? Out::Encoding::Cp932 : Out::Encoding::Utf8);
    // Its writers append to the buffer of out, so out must outlive it, and data written straight
    // to that buffer keeps its place among theirs.
    RaceDocument doc(r, out);
    if (r.format == Format::Text) {
        bool first = true;
        for (int k : chosen) {
            // A blank line between races, none before the first.
            if (!first) out.buf() += "\n";
            first = false;
            // A null function pointer asks for a table without escapes.
            out.buf() += Utf8Lines(HistoryText(races[std::size_t(k)], k, TablesOf(r.table),
                                               r.threshold, r.colour ? ColourOn : nullptr));
            out.Boundary();
        }
        // The legend comes once, after the last race, and is left out when no race was written.
        if (!chosen.empty()) out.buf() += Utf8(HistoryLegend(r.threshold));
    } else {
        JsonWriter& json = doc.Open();
        // Has to come between Open and Races, while the document's own object is still open for
        // keys. JSON Lines has no such object and goes without the threshold.
        if (r.format == Format::Json) json.Key("threshold_pct").Fixed(r.threshold, 1);
        doc.Races("races", kHistoryCsvHeader);
        for (int k : chosen) {
            const RaceHistory& race = races[std::size_t(k)];
            if (doc.json())
                RaceJson(doc.Race(), race, k, r.table, r.threshold);
            else
                RaceCsv(out.buf(), race, k, r.table, r.threshold);
            doc.EndRace();
        }
        doc.EndRaces();
        doc.Close();
    }
    // A failed write gives 1 even when a sharp fall was found, because code() is not reached.
    if (!out.Finish()) {
        if (out.unmappable())
            Report(L10n::tr("--encoding cp932: the CSV holds characters that CP932 cannot show"));
        return 1;
    }
    return code(inputFailed);
}

}  // namespace qodds
