// A race's fields and its snapshot's in JSON and CSV, as every output that
// names races writes them; a cell's are in cells.cpp.
#include "cli/print/fields.h"

#include <cstring>
#include <deque>

#include "cli/intake/input.h"
#include "cli/model/races.h"
#include "cli/print/output.h"

namespace qodds {
namespace {

// The few texts of the course table and the odds kinds, converted once;
// each stays where it is while more are added.
const std::string& Utf8Of(const char* cp932) {
    // The key is the pointer, not the text behind it, so callers must pass strings that stay at
    // their address unchanged, as those of a fixed table do. A deque keeps references to its
    // elements valid when more are added at the end. Each thread has its own cache, so no lock is
    // needed.
    static thread_local std::deque<std::pair<const char*, std::string>> cache;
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

const std::string& ShownFile(const std::string& bytes) {
    // Remembers the last name only, which pays when many races in a row come from one file. The
    // reference returned changes with the next call for another name on the same thread, so copy
    // the text to keep it longer.
    static thread_local std::string lastBytes, lastShown;
    // The test for empty makes the first call convert even when the name is empty and so equals
    // the initial lastBytes.
    if (bytes != lastBytes || lastShown.empty()) {
        lastBytes = bytes;
        lastShown = bytes == "-" ? bytes : NameText(bytes);
    }
    return lastShown;
}

// The parsed date may be null; date_raw is written in either case, so a reader still sees what the
// field held.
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
    PutSourceJson(json, source);
}

void PutSourceJson(JsonWriter& json, const Source& source) {
    json.Key("file").String(ShownFile(source.file));
    json.Key("member");
    if (source.member.empty())
        json.Null();
    else
        json.String(source.member);
    json.Key("record").Int(source.record);
}

namespace {

template <std::size_t N>
[[gnu::always_inline]] inline char* Lit(char* p, const char (&text)[N]) {
    // N counts the terminating zero of the literal, which is left out. The result is the place for
    // the next byte, so calls can be nested.
    std::memcpy(p, text, N - 1);
    return p + N - 1;
}

// A JSON string as JsonWriter::String writes it, at p, which has room for
// six bytes a byte of it and two.
char* PutJsonText(char* p, std::string_view s) {
    // The scan comes before the first write, so a text that needs escaping starts from an
    // untouched p. The usual text is copied in one piece.
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') {
            std::string escaped;
            AppendJsonString(escaped, s);
            std::memcpy(p, escaped.data(), escaped.size());
            return p + escaped.size();
        }
    *p++ = '"';
    std::memcpy(p, s.data(), s.size());
    p += s.size();
    *p++ = '"';
    return p;
}

// Needs n from 0 to 99: 7 gives "07". Callers check the range first, since a larger n would give a
// character that is no digit.
char* PutTwo(char* p, int n) {
    p[0] = char('0' + n / 10);
    p[1] = char('0' + n % 10);
    return p + 2;
}

// A date as PutDate writes it: "YYYY-MM-DD", or null.
char* PutDateJson(char* p, const std::optional<CalendarDate>& date) {
    if (!date) return Lit(p, "null");
    // Only parts that fit four, two and two digits are written here, so 2024 goes out as 20 and
    // 24. Others are left to IsoDate, which PutDate uses too.
    if (date->year < 0 || date->year > 9999 || date->month < 0 || date->month > 99 ||
        date->day < 0 || date->day > 99)
        return PutJsonText(p, IsoDate(*date));
    *p++ = '"';
    p = PutTwo(PutTwo(p, date->year / 100), date->year % 100);
    *p++ = '-';
    p = PutTwo(p, date->month);
    *p++ = '-';
    p = PutTwo(p, date->day);
    *p++ = '"';
    return p;
}

// PutRaceJson's keys in a compact document, written whole.
void PutRaceJsonCompact(JsonWriter& json, const RaceRef& race) {
    const RaceFields& f = *race.fields;
    const Source& source = *race.source;
    const std::string label = Utf8(f.label);
    const std::string& file = ShownFile(source.file);
    const std::string* courseName = f.courseName ? &Utf8Of(f.courseName) : nullptr;
    // This call may add to the cache while courseName points into it, which the deque allows.
    const std::string& kindText = Utf8Of(f.oddsKindText);
    const std::size_t room =
        512 + 6 * (f.dateRaw.size() + f.announcedRaw.size() + f.createdRaw.size() + label.size() +
                   file.size() + source.member.size() + kindText.size() +
                   (courseName ? courseName->size() : 0));
    // The number of members written at this level, with or without index. The code and name inside
    // course are not counted. It has to be kept in step with the lines below.
    InPlace w(json.RawMembers(race.index >= 0 ? 19 : 18));
    char* p = w.Room(room);
    // A negative index means that the race has none, and the member is left out, not written as
    // null.
    if (race.index >= 0) {
        p = WriteInt(Lit(p, "\"index\":"), race.index);
        *p++ = ',';
    }
    p = WriteInt(Lit(p, "\"course\":{\"code\":"), f.key.course);
    p = Lit(p, ",\"name\":");
    p = courseName ? PutJsonText(p, *courseName) : Lit(p, "null");
    // The brace at the start closes the course object.
    p = WriteInt(Lit(p, "},\"meeting\":"), f.key.meeting);
    p = WriteInt(Lit(p, ",\"day\":"), f.key.day);
    p = WriteInt(Lit(p, ",\"race\":"), f.key.raceNo);
    p = PutDateJson(Lit(p, ",\"date\":"), f.date);
    p = PutJsonText(Lit(p, ",\"date_raw\":"), f.dateRaw);
    p = PutJsonText(Lit(p, ",\"label\":"), label);
    p = f.oddsKind == OddsKind::Forecast ? Lit(p, ",\"odds_kind\":\"forecast\"")
                                         : Lit(p, ",\"odds_kind\":\"advance\"");
    p = PutJsonText(Lit(p, ",\"odds_kind_text\":"), kindText);
    p = Lit(p, ",\"announced\":");
    // The time is in minutes: 565 gives 09:25. The limit of 6000 keeps the hours within the two
    // digits PutTwo can write; other values take the slower way through ClockText.
    if (f.announced && *f.announced >= 0 && *f.announced < 100 * 60) {
        *p++ = '"';
        p = PutTwo(p, *f.announced / 60);
        *p++ = ':';
        p = PutTwo(p, *f.announced % 60);
        *p++ = '"';
    } else {
        p = f.announced ? PutJsonText(p, ClockText(*f.announced)) : Lit(p, "null");
    }
    p = PutJsonText(Lit(p, ",\"announced_raw\":"), f.announcedRaw);
    p = WriteInt(Lit(p, ",\"entered\":"), f.entered);
    p = WriteInt(Lit(p, ",\"scratched\":"), f.scratched);
    p = PutDateJson(Lit(p, ",\"created\":"), f.created);
    p = PutJsonText(Lit(p, ",\"created_raw\":"), f.createdRaw);
    p = PutJsonText(Lit(p, ",\"file\":"), file);
    p = Lit(p, ",\"member\":");
    p = source.member.empty() ? Lit(p, "null") : PutJsonText(p, source.member);
    p = WriteInt(Lit(p, ",\"record\":"), source.record);
    // p is now the real end of the text, somewhere within the room asked for.
    w.Advance(p);
}

}  // namespace

void PutRaceJson(JsonWriter& json, const RaceRef& race) {
    if (!json.pretty()) {
        PutRaceJsonCompact(json, race);
        return;
    }
    if (race.index >= 0) json.Key("index").Int(race.index);
    PutRaceKeyJson(json, *race.fields);
    json.Key("label").String(Utf8(race.fields->label));
    PutSnapshotJson(json, *race.fields, *race.source);
}

// Absent names and dates leave their columns empty, but each comma is written, the last one too,
// so the caller appends its next column directly.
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

// Twenty columns, in the order in which AppendRaceCsv writes them. The comma at the end lets the
// cell columns follow; Trimmed in data.cpp removes it where none do.
const char kRaceCsvHeader[] =
    "index,course,course_name,meeting,day,race,date,date_raw,label,odds_kind,odds_kind_text,"
    "announced,announced_raw,entered,scratched,created,created_raw,file,member,record,";

void AppendRaceCsv(std::string& out, const RaceRef& race) {
    const RaceFields& f = *race.fields;
    // Without an index the column stays empty but keeps its comma, unlike in JSON, where the
    // member disappears.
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

}  // namespace qodds
