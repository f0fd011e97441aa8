#include "cli/print/fields.h"

#include "cli/intake/input.h"
#include "cli/model/races.h"
#include "cli/print/output.h"

namespace qodds {
namespace {

// The few texts of the course table and the odds kinds, converted once.
const std::string& Utf8Of(const char* cp932) {
    static thread_local std::vector<std::pair<const char*, std::string>> cache;
    for (const auto& [key, text] : cache)
        if (key == cp932) return text;
    cache.emplace_back(cp932, Utf8(cp932));
    return cache.back().second;
}

void PutDate(JsonWriter& json, const std::optional<CalendarDate>& date) {
    if (date)
        json.String(IsoDate(*date));
    else
        json.Null();
}

void AppendDate(std::string& out, const std::optional<CalendarDate>& date) {
    if (date) out += IsoDate(*date);
}

}  // namespace

std::string ShownFile(const std::string& bytes) {
    static thread_local std::string lastBytes, lastShown;
    if (bytes != lastBytes || lastShown.empty()) {
        lastBytes = bytes;
        lastShown = bytes == "-" ? bytes : NameText(bytes);
    }
    return lastShown;
}

void PutRaceKeyJson(JsonWriter& json, const RaceFields& f) {
    json.Key("course").BeginObject(true);
    json.Key("code").Int(f.key.course);
    json.Key("name");
    if (f.courseName)
        json.String(Utf8Of(f.courseName));
    else
        json.Null();
    json.EndObject();
    json.Key("meeting").Int(f.key.meeting);
    json.Key("day").Int(f.key.day);
    json.Key("race").Int(f.key.raceNo);
    json.Key("date");
    PutDate(json, f.date);
    json.Key("date_raw").String(f.dateRaw);
}

void PutSnapshotJson(JsonWriter& json, const RaceFields& f, const Source& source) {
    json.Key("odds_kind").String(OddsKindKey(f.oddsKind));
    json.Key("odds_kind_text").String(Utf8Of(f.oddsKindText));
    json.Key("announced");
    if (f.announced)
        json.String(ClockText(*f.announced));
    else
        json.Null();
    json.Key("announced_raw").String(f.announcedRaw);
    json.Key("entered").Int(f.entered);
    json.Key("scratched").Int(f.scratched);
    json.Key("created");
    PutDate(json, f.created);
    json.Key("created_raw").String(f.createdRaw);
    json.Key("file").String(ShownFile(source.file));
    json.Key("member");
    if (source.member.empty())
        json.Null();
    else
        json.String(source.member);
    json.Key("record").Int(source.record);
}

void PutRaceJson(JsonWriter& json, const RaceRef& race) {
    if (race.index >= 0) json.Key("index").Int(race.index);
    PutRaceKeyJson(json, *race.fields);
    json.Key("label").String(Utf8(race.fields->label));
    PutSnapshotJson(json, *race.fields, *race.source);
}

void AppendRaceKeyCsv(std::string& out, const RaceFields& f) {
    AppendInt(out, f.key.course);
    out += ',';
    if (f.courseName) out += Utf8Of(f.courseName);
    out += ',';
    AppendInt(out, f.key.meeting);
    out += ',';
    AppendInt(out, f.key.day);
    out += ',';
    AppendInt(out, f.key.raceNo);
    out += ',';
    AppendDate(out, f.date);
    out += ',';
}

const char kRaceCsvHeader[] =
    "index,course,course_name,meeting,day,race,date,date_raw,label,odds_kind,odds_kind_text,"
    "announced,announced_raw,entered,scratched,created,created_raw,file,member,record,";

void AppendRaceCsv(std::string& out, const RaceRef& race) {
    const RaceFields& f = *race.fields;
    if (race.index >= 0) AppendInt(out, race.index);
    out += ',';
    AppendRaceKeyCsv(out, f);
    AppendCsvField(out, f.dateRaw);
    out += ',';
    AppendCsvField(out, Utf8(f.label));
    out += ',';
    out += OddsKindKey(f.oddsKind);
    out += ',';
    out += Utf8Of(f.oddsKindText);
    out += ',';
    if (f.announced) out += ClockText(*f.announced);
    out += ',';
    AppendCsvField(out, f.announcedRaw);
    out += ',';
    AppendInt(out, f.entered);
    out += ',';
    AppendInt(out, f.scratched);
    out += ',';
    AppendDate(out, f.created);
    out += ',';
    AppendCsvField(out, f.createdRaw);
    out += ',';
    AppendCsvField(out, ShownFile(race.source->file));
    out += ',';
    AppendCsvField(out, race.source->member);
    out += ',';
    AppendInt(out, race.source->record);
    out += ',';
}

void PutWhoJson(JsonWriter& json, const CellData& c, odds::OddsTable table) {
    if (table == odds::OddsTable::Win) {
        json.Key("horse").Int(c.first);
    } else {
        json.Key("pair").BeginArray(true);
        json.Int(c.first);
        json.Int(c.second);
        json.EndArray();
    }
}

void PutValueJson(JsonWriter& json, const CellData& c) {
    if (c.marker == odds::OddsMarker::None)
        json.Tenths(c.tenths);
    else
        json.Null();
}

void PutCellJson(JsonWriter& json, const CellData& c, odds::OddsTable table) {
    PutWhoJson(json, c, table);
    json.Key("value");
    PutValueJson(json, c);
    json.Key("text").String(std::string_view(c.cell.text, std::size_t(c.cell.length)));
    json.Key("colour").String(ColourName(c.colour));
    json.Key("marker");
    if (const char* m = MarkerName(c.marker))
        json.String(m);
    else
        json.Null();
}

const char kCellCsvHeader[] = "table,first,second,value,text,colour,marker";

void AppendValueCsv(std::string& out, const CellData& c) {
    if (c.marker == odds::OddsMarker::None) AppendTenths(out, c.tenths);
}

void AppendCellCsv(std::string& out, const CellData& c, odds::OddsTable table) {
    out += TableKey(table);
    out += ',';
    AppendInt(out, c.first);
    out += ',';
    if (c.second) AppendInt(out, c.second);
    out += ',';
    AppendValueCsv(out, c);
    out += ',';
    // A cell's text holds no comma, quote or line end: only its blanks at
    // either end ask for quotes.
    const std::string_view text(c.cell.text, std::size_t(c.cell.length));
    if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) {
        out += '"';
        out += text;
        out += '"';
    } else {
        out += text;
    }
    out += ',';
    out += ColourName(c.colour);
    out += ',';
    if (const char* m = MarkerName(c.marker)) out += m;
}

}  // namespace qodds
