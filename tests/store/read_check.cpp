// quillora_store_read_check DB RECORD_FILE: stores races of two courses, two
// years, two days and three numbers into DB (an SQLite file or a PostgreSQL
// URL) through the store's own interface, then reads back each selection a
// user can make: exactly the snapshots of the races chosen, in the order
// stored. On SQLite the plan of each reading must go through the indexes:
// the snapshots never scanned, the races scanned only when no leading
// column of an index is chosen. Prints what is wrong; exit 1 if anything.
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "cli/store/database.h"
#include "cli/store/results.h"
#include "cli/store/schema.h"

// The engine linked in, where the tool loads it from its module.
std::unique_ptr<qodds::SnapshotDb> qodds::LoadPostgresDb(const std::string& target, DbMode mode,
                                                         const DbSettings& settings) {
    // Both definitions stand outside the unnamed namespace, since they have to match the
    // declarations in qodds for the linker.
    return OpenPostgresDb(target, mode, settings);
}
std::unique_ptr<qodds::ResultsDb> qodds::LoadPostgresResultsDb(const std::string& url,
                                                               const std::string& shown,
                                                               DbMode mode) {
    return OpenPostgresResultsDb(url, shown, mode);
}

namespace {

using qodds::RaceSelection;

// Counted rather than ending the run at once, so one run reports what is wrong with every
// selection.
int failures = 0;

void Fail(const std::string& what) {
    std::fprintf(stderr, "read_check: %s\n", what.c_str());
    ++failures;
}

// Writes value as width decimal digits from the right, padded with zeros: 915 in four places
// becomes "0915". The value must not be negative, and digits beyond the width are dropped from the
// left.
void Put(odds::RaceRecord& r, std::size_t at, int width, int value) {
    for (int k = width - 1; k >= 0; --k, value /= 10) r.bytes[at + k] = char('0' + value % 10);
}

// What identifies a made race. The month is fixed at 11 and the day of the month follows from day,
// so neither is kept here.
struct Made {
    int course, meeting, day, race, year;
};

// Each part starts with a blank, so the text can be joined directly to a message or to the next
// part.
std::string Describe(const RaceSelection& s) {
    std::string d;
    if (s.course) d += " course=" + std::to_string(*s.course);
    if (s.date) d += " date=" + qodds::IsoDate(*s.date);
    if (s.number) d += " race=" + std::to_string(*s.number);
    if (s.meeting) d += " meeting=" + std::to_string(*s.meeting);
    if (s.day) d += " day=" + std::to_string(*s.day);
    return d.empty() ? " (none)" : d;
}

// The check's own answer to which races a selection means, worked out without the store. A
// criterion that is not set accepts every race. The date must be built as in main: day 1 is 7
// November, day 2 is 8 November.
bool Chosen(const RaceSelection& s, const Made& m) {
    const qodds::CalendarDate date{m.year, 11, 6 + m.day};
    return (!s.course || *s.course == m.course) && (!s.date || *s.date == date) &&
           (!s.number || *s.number == m.race) && (!s.meeting || *s.meeting == m.meeting) &&
           (!s.day || *s.day == m.day);
}

// The plan's lines of the query, as SQLite explains it.
std::vector<std::string> Plan(const std::string& path, const qodds::db::SnapshotQuery& q) {
    std::vector<std::string> lines;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + q.sql).c_str(), -1, &st, nullptr) !=
        SQLITE_OK) {
        Fail("explaining " + q.sql + ": " + sqlite3_errmsg(db));
    } else {
        // SQLite numbers parameters from 1 and the vector counts from 0, hence k + 1.
        for (std::size_t k = 0; k < q.params.size(); ++k) {
            if (q.params[k].isText)
                sqlite3_bind_text(st, int(k + 1), q.params[k].text.c_str(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_int64(st, int(k + 1), q.params[k].number);
        }
        // Column 3 of EXPLAIN QUERY PLAN is the readable detail, such as "SEARCH ..." or "SCAN
        // ..."; the columns before it are numbers.
        while (sqlite3_step(st) == SQLITE_ROW)
            lines.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    }
    // The statement must go before the connection, which would otherwise refuse to close. After a
    // failed prepare it is null, and finalizing null does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string target = argv[1];
    odds::RaceRecord base;
    std::ifstream in(argv[2], std::ios::binary);
    // The record read here supplies all bytes that are not overwritten below. A file shorter than
    // one record fails the read; exit 2 keeps such a wrong call apart from a failed check.
    if (!in.read(reinterpret_cast<char*>(base.bytes), odds::kRecordSize)) return 2;

    std::vector<Made> made;
    for (int course : {4, 6})
        for (int year : {2026, 2027})
            for (int day : {1, 2})
                for (int race : {1, 10, 11}) made.push_back({course, 5, day, race, year});
    {
        // The inner block ends the writer's life before the first reader is opened on the same
        // database.
        qodds::DbSettings settings;
        settings.added = [](qodds::Added, const qodds::Source&) {};
        const auto db = qodds::OpenSnapshotDb(target, qodds::DbMode::Write, settings);
        namespace f = odds::field;
        // The snapshot loop is the outer one: all 24 races at 9:00, then all 24 at 9:15. The two
        // snapshots of a race thus lie 24 apart, and a reading grouped by race would be noticed.
        for (int snapshot = 0; snapshot < 2; ++snapshot)
            for (std::size_t k = 0; k < made.size(); ++k) {
                const Made& m = made[k];
                odds::RaceRecord r = base;
                Put(r, f::kCourse, 2, m.course);
                Put(r, f::kMeeting, 2, m.meeting);
                Put(r, f::kDay, 2, m.day);
                Put(r, f::kRaceNo, 2, m.race);
                Put(r, f::kYear, 4, m.year);
                Put(r, f::kMonth, 2, 11);
                // Must agree with the date in Chosen, or selections by date would expect the wrong
                // races.
                Put(r, f::kDayOfMonth, 2, 6 + m.day);
                Put(r, f::kAnnounced, 4, 900 + 15 * snapshot);
                db->Add(r, qodds::Source{"made", "", (long long)(k + 1)});
            }
        db->Commit();
    }

    // The values are course, date, number, meeting and day. In snapshots the eight selections
    // expect 2, 12, 6, 2, 24, 16, 24 and 48; the last one sets nothing and reads everything.
    std::vector<RaceSelection> selections;
    selections.push_back(
        {4, qodds::CalendarDate{2026, 11, 7}, 11, 5, 1});  // one race by its whole key
    selections.push_back(
        {std::nullopt, qodds::CalendarDate{2027, 11, 8}, std::nullopt, std::nullopt, std::nullopt});
    selections.push_back(
        {6, qodds::CalendarDate{2026, 11, 7}, std::nullopt, std::nullopt, std::nullopt});
    selections.push_back({6, qodds::CalendarDate{2027, 11, 8}, 10, std::nullopt, std::nullopt});
    selections.push_back({4, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    selections.push_back({std::nullopt, std::nullopt, 11, std::nullopt, std::nullopt});
    selections.push_back({std::nullopt, std::nullopt, std::nullopt, 5, 2});
    selections.push_back({});
    const bool sqlite = !qodds::IsPostgresTarget(target);
    for (const RaceSelection& s : selections) {
        const std::string about = Describe(s);
        std::size_t expected = 0;
        // Two snapshots were stored for each race.
        for (const Made& m : made) expected += Chosen(s, m) ? 2 : 0;
        std::size_t got = 0;
        long long last = 0;
        const auto read = qodds::OpenSnapshotDb(target, qodds::DbMode::Read);
        read->ForEach(
            s,
            [&](const odds::RaceRecord& r, const qodds::Source& source) {
                ++got;
                const qodds::RaceKey key = qodds::KeyOf(r);
                // The values follow the order of Made's members: all are plain ints, so a swap
                // would compile.
                const Made m{key.course, key.meeting, key.day, key.raceNo, key.year};
                // Checked for each snapshot, so that a wrong race cannot hide behind a right
                // count.
                if (!Chosen(s, m)) Fail(about + ": a snapshot of another race read");
                // Stored first the 9:00 snapshots of every race, then the
                // 9:15 ones: read in the order stored.
                const long long at = odds::ReadNumField(r.at(odds::field::kAnnounced), 4);
                // Equal times pass; a fall from 915 back to 900 does not.
                if (at < last) Fail(about + ": not in the order stored");
                last = at;
                if (source.file != "made") Fail(about + ": the file's name is lost");
            },
            [&](const std::string& message) { Fail(about + ": " + message); });
        if (got != expected)
            Fail(about + ": " + std::to_string(got) + " snapshots read, not " +
                 std::to_string(expected));
        if (!sqlite) continue;
        // Explains the SQL that the store's own query builder gives for this selection, not a copy
        // of it kept here.
        const std::vector<std::string> plan = Plan(target, qodds::db::SelectSnapshots(s));
        std::string text;
        for (const std::string& line : plan) text += line + "; ";
        // A number alone, or meeting and day without course or date, leaves no leading index
        // column to search by; scanning the races is allowed then.
        const bool chosenByIndex = s.date || s.course;
        for (const std::string& line : plan) {
            // rfind from position 0 tests for a prefix. The empty selection is exempt, as it wants
            // every snapshot anyway.
            if (!s.empty() && line.rfind("SCAN s", 0) == 0)
                Fail(about + ": the snapshots are scanned: " + text);
            if (chosenByIndex && line.rfind("SCAN r", 0) == 0)
                Fail(about + ": the races are scanned: " + text);
        }
        // A missing SCAN line is not enough: the search has to appear in the plan. For the
        // snapshots it must name an index, while for the races below any kind of SEARCH will do.
        if (!s.empty() && text.find("SEARCH s USING INDEX") == std::string::npos)
            Fail(about + ": the snapshots not found by their index by race: " + text);
        if (chosenByIndex && text.find("SEARCH r USING") == std::string::npos)
            Fail(about + ": the races not found by an index: " + text);
    }
    // Not the count itself: an exit status keeps only its low eight bits, so 256 failures would
    // look like success.
    return failures ? 1 : 0;
}
