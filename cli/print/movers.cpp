/*
 * Writes a movers board as two text tables or as JSON and CSV records. MoversText sends the
 * steamers and then the drifters through Section, which adds a line a mover by TextRow; MoversData
 * runs both sides through one lambda that hands a mover to MoverJson or MoverCsv, as doc.json()
 * says. Rows are appended straight to the output's buffer, so a row has to be whole before
 * Boundary is called. The CSV header and MoverCsv's appends form one column order and have to
 * change together.
 */
#include "cli/print/movers.h"

#include <cstdio>

#include "cli/l10n/l10n.h"
#include "cli/print/fields.h"

namespace qodds {
namespace {

// A win move concerns one horse, any other a pair: "win 7", "bq 3-5", "q 3-11". A table that is
// neither Win nor BracketQuinella falls to "q".
std::string Who(const Alert& m) {
    const char* t = m.table == odds::OddsTable::Win               ? "win"
                    : m.table == odds::OddsTable::BracketQuinella ? "bq"
                                                                  : "q";
    char buf[24];
    if (m.table == odds::OddsTable::Win)
        std::snprintf(buf, sizeof buf, "%s %d", t, m.first);
    else
        std::snprintf(buf, sizeof buf, "%s %d-%d", t, m.first, m.second);
    return buf;
}

// The forecast test comes first, so a forecast shows "fcst" even if it carries a time; without a
// parsed time the raw text is shown as it stands.
std::string Clock(const Snapshot& s) {
    if (s.fields.oddsKind == OddsKind::Forecast) return "fcst";
    return s.fields.announced ? ClockText(*s.fields.announced) : s.fields.announcedRaw;
}

// Two rules join as "a,b", which is why MoverCsv puts the result through AppendCsvField; no rules
// give an empty string, and TextRow then leaves the column off.
std::string Rules(const Alert& m) {
    std::string s;
    for (AlertRule r : m.rules) s += std::string(s.empty() ? "" : ",") + RuleKey(r);
    return s;
}

// One line: the label as the race list shows it (CP932, a column a byte),
// then the move.
void TextRow(std::string& out, const Mover& v, bool colour) {
    const std::string& label = v.race->fields().label;
    // Padded before the change to UTF-8, since a kanji is two bytes and two columns in CP932 but
    // three bytes in UTF-8. A label of 20 bytes gets 14 blanks; one of 34 or more is kept whole
    // and pushes the figures right.
    std::string line = label.size() < 34 ? label + std::string(34 - label.size(), ' ') : label;
    char buf[160];
    // The rank change is before minus now, so a climb from 5th to 2nd shows +3. These widths make
    // 55 columns, 89 with the label.
    std::snprintf(buf, sizeof buf, " %-8s %6.1f %6.1f %+6.1f %+6.2f %+4d  %5s-%-5s",
                  Who(v.move).c_str(), v.move.oddsBefore, v.move.oddsNow, v.move.changePct,
                  v.move.sharePoints, v.move.rankBefore - v.move.rankNow, Clock(*v.from).c_str(),
                  Clock(*v.to).c_str());
    out += Utf8(line);
    // The escapes stay out of the padded text, where they would count as columns. A share change
    // of exactly 0 takes the blue.
    if (colour) out += v.move.sharePoints > 0 ? "\x1b[31m" : "\x1b[34m";
    out += buf;
    if (colour) out += "\x1b[0m";
    const std::string rules = Rules(v.move);
    if (!rules.empty()) out += "  " + rules;
    out += '\n';
}

void Section(Out& out, const std::string& title, const std::vector<Mover>& movers, bool colour) {
    out.buf() += title + "\n";
    if (movers.empty()) {
        // An empty side keeps its title but gets no column heading.
        out.buf() += "  " + L10n::tr("none") + "\n";
        return;
    }
    out.buf() += L10n::tr(
                     "race                               who       from     to  chg %  share rank  "
                     "times        rule") +
                 "\n";
    for (const Mover& v : movers) {
        TextRow(out.buf(), v, colour);
        out.Boundary();
    }
}

// Unlike Clock, this writes neither "fcst" nor raw text: a reader of the JSON gets a time or null.
void PutClock(JsonWriter& j, const char* key, const Snapshot& s) {
    j.Key(key);
    if (s.fields.announced)
        j.String(ClockText(*s.fields.announced));
    else
        j.Null();
}

void MoverJson(JsonWriter& j, const Mover& v, const char* side) {
    j.Key("side").String(side);
    PutRaceKeyJson(j, v.race->fields());
    j.Key("label").String(Utf8(v.race->fields().label));
    j.Key("table").String(TableKey(v.move.table));
    // The second number is passed as 0 for a win move, whatever the alert holds there.
    PutWhoJson(j, v.move.first, v.move.table == odds::OddsTable::Win ? 0 : v.move.second);
    j.Key("odds_first").Fixed(v.move.oddsBefore, 1);
    j.Key("odds_last").Fixed(v.move.oddsNow, 1);
    j.Key("change_pct").Fixed(v.move.changePct, 1);
    j.Key("share_first_pct").Fixed(v.move.shareBefore, 2);
    j.Key("share_last_pct").Fixed(v.move.shareNow, 2);
    j.Key("share_points").Fixed(v.move.sharePoints, 2);
    j.Key("rank_first").Int(v.move.rankBefore);
    j.Key("rank_last").Int(v.move.rankNow);
    PutClock(j, "announced_first", *v.from);
    PutClock(j, "announced_last", *v.to);
    // "rule" repeats the first entry of "rules" below; front() needs a list that is not empty,
    // hence the test.
    j.Key("rule");
    if (v.move.rules.empty())
        j.Null();
    else
        j.String(RuleKey(v.move.rules.front()));
    j.Key("rules").BeginArray(true);
    for (AlertRule r : v.move.rules) j.String(RuleKey(r));
    j.EndArray();
}

void MoverCsv(std::string& out, const Mover& v, const char* side) {
    const RaceFields& f = v.race->fields();
    char buf[256];
    out += side;
    std::snprintf(buf, sizeof buf, ",%d,", f.key.course);
    out += buf;
    // A null course name leaves the field empty, but its commas stay, so the later columns keep
    // their places; a missing date or time is treated alike.
    AppendCsvField(out, f.courseName ? Utf8(f.courseName) : std::string());
    std::snprintf(buf, sizeof buf, ",%d,%d,%d,", f.key.meeting, f.key.day, f.key.raceNo);
    out += buf;
    if (f.date) out += IsoDate(*f.date);
    out += ',';
    AppendCsvField(out, Utf8(f.label));
    std::snprintf(buf, sizeof buf, ",%s,%d,", TableKey(v.move.table), v.move.first);
    out += buf;
    // second is empty for a horse, as in the other commands' CSV.
    if (v.move.table != odds::OddsTable::Win) out += std::to_string(v.move.second);
    std::snprintf(buf, sizeof buf, ",%.1f,%.1f,%.1f,%.2f,%.2f,%.2f,%d,%d,", v.move.oddsBefore,
                  v.move.oddsNow, v.move.changePct, v.move.shareBefore, v.move.shareNow,
                  v.move.sharePoints, v.move.rankBefore, v.move.rankNow);
    out += buf;
    if (v.from->fields.announced) out += ClockText(*v.from->fields.announced);
    out += ',';
    if (v.to->fields.announced) out += ClockText(*v.to->fields.announced);
    out += ',';
    AppendCsvField(out, Rules(v.move));
    out += "\r\n";
}

}  // namespace

// Twenty-two names, in the order MoverCsv appends its fields.
const char kMoversCsvHeader[] =
    "side,course,course_name,meeting,day,race,date,label,table,first,second,odds_first,odds_last,"
    "change_pct,share_first_pct,share_last_pct,share_points,rank_first,rank_last,"
    "announced_first,announced_last,rules";

void MoversText(Out& out, const MoversBoard& board, bool colour) {
    Section(out, L10n::tr("Steamers (backed: implied share up)"), board.steamers, colour);
    out.buf() += "\n";
    Section(out, L10n::tr("Drifters (implied share down)"), board.drifters, colour);
}

void MoversData(RaceDocument& doc, const MoversBoard& board) {
    doc.Open();
    const auto side = [&](const char* key, const char* name, const std::vector<Mover>& movers,
                          const std::string& header) {
        doc.Races(key, header);
        for (const Mover& v : movers) {
            if (doc.json()) {
                MoverJson(doc.Race(), v, name);
            } else {
                // Called for its effect on the document alone; the record itself goes into
                // doc.buf().
                doc.Race();
                MoverCsv(doc.buf(), v, name);
            }
            doc.EndRace();
        }
        doc.EndRaces();
    };
    // The column names go with the first side and the second passes an empty header, as both sides
    // share one set of columns.
    side("steamers", "steamer", board.steamers, kMoversCsvHeader);
    side("drifters", "drifter", board.drifters, std::string());
    doc.Close();
}

}  // namespace qodds
