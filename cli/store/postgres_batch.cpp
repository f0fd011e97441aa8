// The store's batches on PostgreSQL: the races and snapshots of a batch
// looked up by their keys in one question each (arrays joined against the
// unique indexes), and only the new rows put in by COPY, with identity
// values drawn for them alone, so that storing again what is stored costs
// a question a batch and draws nothing.
#include <poll.h>

#include <string_view>
#include <unordered_map>

#include "cli/store/postgres_db.h"

namespace qodds::pg {
namespace {

// A value in COPY's text form.
void CopyText(std::string& out, const std::string& s) {
    for (const char c : s) {
        switch (c) {
            // Tab ends a column in this form, newline ends a row and a backslash starts an escape,
            // so a value holding one would shift or split the row. Doubling the backslash also
            // keeps a text that reads \N from being taken for null.
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
}

}  // namespace

// Query returns with the COPY still open, since Answer does not drain a PGRES_COPY_IN result. From
// then on the connection takes nothing but copy data until the end is sent and the results are
// read.
void PostgresDb::Copy(const std::string& table, const std::string& columns, const std::string& data,
                      const std::string& doing) {
    const Result start = Query("COPY " + table + " (" + columns + ") FROM STDIN", doing);
    Expect(start, PGRES_COPY_IN, doing);
    // Sent in pieces of up to 1 MiB: 2.5 MiB goes as 1, 1 and 0.5. The position moves on after
    // libpq has accepted a piece.
    for (std::size_t at = 0; at < data.size();) {
        const std::size_t n = std::min<std::size_t>(data.size() - at, 1 << 20);
        const int r = PQputCopyData(conn_, data.data() + at, int(n));
        if (r < 0) Fail(doing, PQerrorMessage(conn_));
        // On a non-blocking connection 0 means that nothing was taken, so the same piece is
        // offered again once the socket is writable.
        if (r == 0) {
            Wait(POLLOUT);
            continue;
        }
        at += n;
        // Emptying libpq's buffer after each piece keeps it from growing to the size of the whole
        // text.
        Flush();
    }
    for (;;) {
        const int r = PQputCopyEnd(conn_, nullptr);
        if (r < 0) Fail(doing, PQerrorMessage(conn_));
        if (r == 1) break;
        Wait(POLLOUT);
    }
    // The server's verdict on the rows comes here, not while they are sent. The results after it
    // are read until null, without which the connection would refuse the next query.
    Result end(Next());
    while (PGresult* more = Next()) PQclear(more);
    Expect(end, PGRES_COMMAND_OK, doing);
}

// Draws n values from the column's own sequence in one round trip. Sequences are not rolled back,
// so a run that fails after this leaves a gap in the numbers.
std::vector<long long> PostgresDb::Ids(const char* table, const char* column, std::size_t n) {
    std::vector<long long> ids;
    if (n == 0) return ids;
    const std::string count = std::to_string(n);
    const char* v[] = {count.c_str()};
    const Result r = Rows(std::string("SELECT nextval(pg_get_serial_sequence('") + table + "', '" +
                              column + "')) FROM generate_series(1, $1::int)",
                          std::string("numbering the ") + table, 1, v);
    for (int k = 0; k < PQntuples(r.get()); ++k)
        ids.push_back(std::atoll(PQgetvalue(r.get(), k, 0)));
    return ids;
}

void PostgresDb::Races() {
    std::vector<db::RaceRow> asked;
    std::unordered_map<std::string, std::size_t> at;  // a race's key: its place in asked
    // The spaces keep neighbouring numbers apart: course 1, meeting 12 and course 11, meeting 2
    // would otherwise both begin with 112.
    const auto keyOf = [](const db::RaceRow& r) {
        return std::to_string(r.course) + ' ' + std::to_string(r.meeting) + ' ' +
               std::to_string(r.day) + ' ' + std::to_string(r.race) + ' ' + r.date;
    };
    for (Pending& p : batch_) {
        if (const long long* id = races_.Find(p.race)) {
            p.raceId = *id;
            continue;
        }
        // A race enters the question once, however many records name it: keys A, B, A give A place
        // 0 and B place 1, and the third emplace fails and adds nothing.
        if (at.emplace(keyOf(p.race), asked.size()).second) asked.push_back(p.race);
    }
    if (asked.empty()) return;
    std::vector<int> course, meeting, day, race;
    std::vector<std::string> date;
    for (const db::RaceRow& r : asked) {
        course.push_back(r.course);
        meeting.push_back(r.meeting);
        day.push_back(r.day);
        race.push_back(r.race);
        date.push_back(r.date);
    }
    // The array texts must outlive the query, as v holds pointers into them.
    const std::string a[] = {ArrayOf(course), ArrayOf(meeting), ArrayOf(day), ArrayOf(race),
                             ArrayOf(date)};
    const char* v[] = {a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str(), a[4].c_str()};
    // WITH ORDINALITY numbers the array elements from 1, so n tells which race a row answers, in
    // whatever order the rows come. The join drops races that are not stored, and their ids stay 0
    // below.
    const Result found = Rows(
        "SELECT k.n, r.race_id FROM unnest($1::int[], $2::int[], $3::int[], $4::int[], "
        "$5::text[]) WITH ORDINALITY AS k (course, meeting, day, race, race_date, n) "
        "JOIN races r USING (course, meeting, day, race, race_date)",
        "looking up the races", 5, v);
    std::vector<long long> ids(asked.size(), 0);
    for (int k = 0; k < PQntuples(found.get()); ++k)
        ids[std::size_t(std::atoll(PQgetvalue(found.get(), k, 0)) - 1)] =
            std::atoll(PQgetvalue(found.get(), k, 1));
    std::size_t missing = 0;
    for (long long id : ids) missing += id == 0;
    // As many ids are drawn as there are zeros, and the loop below takes one for each zero, so
    // next stays within drawn.
    const std::vector<long long> drawn = Ids("races", "race_id", missing);
    std::string copy;
    std::size_t next = 0;
    for (std::size_t k = 0; k < asked.size(); ++k) {
        if (ids[k] != 0) continue;
        ids[k] = drawn[next++];
        const db::RaceRow& r = asked[k];
        copy += std::to_string(ids[k]) + '\t' + std::to_string(r.course) + '\t';
        if (r.courseName)
            CopyText(copy, r.courseName);
        else
            copy += "\\N";
        copy += '\t' + std::to_string(r.meeting) + '\t' + std::to_string(r.day) + '\t' +
                std::to_string(r.race) + '\t';
        CopyText(copy, r.date);
        copy += '\n';
    }
    if (!copy.empty())
        Copy("races", "race_id, course, course_name, meeting, day, race, race_date", copy,
             "storing the races");
    // Remembered after the COPY has succeeded, both the races found and those just added, so that
    // later batches can skip the question.
    for (std::size_t k = 0; k < asked.size(); ++k) races_.Put(asked[k], ids[k]);
    for (Pending& p : batch_)
        if (p.raceId == 0) p.raceId = ids[at[keyOf(p.race)]];
}

void PostgresDb::FlushBatch() {
    if (batch_.empty()) return;
    // Must come first: the snapshot keys below begin with the race ids it fills in.
    Races();
    // The snapshots asked about: each key once, as the batch first has it.
    std::unordered_map<std::string, std::size_t> first;
    std::vector<std::size_t> asked;
    for (std::size_t k = 0; k < batch_.size(); ++k) {
        Pending& p = batch_[k];
        p.key = std::to_string(p.raceId) + ' ' + p.snapshot.oddsKind + ' ' + p.snapshot.announced +
                ' ' + p.snapshot.created;
        // Both first and asked hold places in batch_, unlike the places in asked that Races keeps.
        if (first.emplace(p.key, k).second) asked.push_back(k);
    }
    std::vector<long long> race;
    std::vector<std::string> kind, announced, created;
    for (std::size_t k : asked) {
        race.push_back(batch_[k].raceId);
        kind.push_back(batch_[k].snapshot.oddsKind);
        announced.push_back(batch_[k].snapshot.announced);
        created.push_back(batch_[k].snapshot.created);
    }
    const std::string a[] = {ArrayOf(race), ArrayOf(kind), ArrayOf(announced), ArrayOf(created)};
    const char* v[] = {a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str()};
    // The last argument asks for binary results: raw arrives as plain bytes, and n as an
    // eight-byte big-endian integer, hence Be64 below.
    const Result found = Rows(
        "SELECT k.n, s.raw FROM unnest($1::bigint[], $2::text[], $3::text[], $4::text[]) "
        "WITH ORDINALITY AS k (race_id, odds_kind, announced, created, n) "
        "JOIN snapshots s USING (race_id, odds_kind, announced, created)",
        "looking up the snapshots", 4, v, 1);
    // The record stored under each key asked about, if any.
    std::vector<std::string> stored(batch_.size());
    std::vector<char> isStored(batch_.size(), 0);
    for (int k = 0; k < PQntuples(found.get()); ++k) {
        // Two steps back to the record: with keys A, A, B asked is {0, 2}, so an answer with n = 2
        // means asked[1], which is batch_[2].
        const std::size_t n = asked[std::size_t(Be64(PQgetvalue(found.get(), k, 0)) - 1)];
        isStored[n] = 1;
        stored[n].assign(PQgetvalue(found.get(), k, 1),
                         std::size_t(PQgetlength(found.get(), k, 1)));
    }
    std::vector<std::size_t> fresh;
    for (std::size_t k = 0; k < batch_.size(); ++k) {
        Pending& p = batch_[k];
        // A key met earlier in the batch and not stored is about to be,
        // with the record that met it first.
        const std::size_t f = first[p.key];
        const std::string_view against =
            isStored[f] ? std::string_view(stored[f])
                        : std::string_view(reinterpret_cast<const char*>(batch_[f].record.bytes),
                                           odds::kRecordSize);
        // The first record of a key that is not stored goes in and keeps the added value it came
        // with. With three records of one new key, the second equal to the first and the third
        // not, the first is stored, the second is Known and the third is Conflict.
        if (f == k && !isStored[f]) {
            fresh.push_back(k);
            continue;
        }
        p.added = against == std::string_view(reinterpret_cast<const char*>(p.record.bytes),
                                              odds::kRecordSize)
                      ? Added::Known
                      : Added::Conflict;
    }
    // Stored before anything is reported: if a COPY fails, the exception leaves before the batch's
    // records are announced. The reports then follow the order of Add, ahead of the COMMIT.
    AddSnapshots(fresh);
    for (const Pending& p : batch_) settings_.added(p.added, p.source);
    batch_.clear();
}

void PostgresDb::AddSnapshots(const std::vector<std::size_t>& fresh) {
    if (fresh.empty()) return;
    const std::vector<long long> ids = Ids("snapshots", "snapshot_id", fresh.size());
    static const char kHex[] = "0123456789abcdef";
    std::string rows;
    // One text for each odds table, filled in the same pass as the snapshot rows, because a
    // connection runs one COPY at a time.
    std::string cells[3];
    db::CellRow cell[odds::kQuinellaPairs];
    char line[96];
    for (std::size_t k = 0; k < fresh.size(); ++k) {
        const Pending& p = batch_[fresh[k]];
        const std::string id = std::to_string(ids[k]);
        const db::SnapshotRow& s = p.snapshot;
        rows += id + '\t' + std::to_string(p.raceId) + '\t' + s.oddsKind + '\t';
        CopyText(rows, s.announced);
        rows += '\t';
        CopyText(rows, s.created);
        rows += '\t' + std::to_string(s.entered) + '\t' + std::to_string(s.scratched) + '\t';
        CopyText(rows, p.source.file);
        rows += '\t';
        if (p.source.member.empty())
            rows += "\\N";
        else
            CopyText(rows, p.source.member);
        // Two backslashes reach the server, which COPY reads as one, leaving \x and hex digits,
        // the input form of bytea. A byte of 175 is written as af.
        rows += '\t' + std::to_string(p.source.record) + "\t\\\\x";
        for (const unsigned char b : p.record.bytes) {
            rows += kHex[b >> 4];
            rows += kHex[b & 15];
        }
        rows += '\n';
        for (int t = 0; t < 3; ++t) {
            const odds::OddsTable table = kTables[t];
            db::CellsOf(p.record, table, cell);
            std::string& out = cells[t];
            for (int c = 0; c < CellCount(table); ++c) {
                const db::CellRow& r = cell[c];
                const int n =
                    table == odds::OddsTable::Win
                        ? std::snprintf(line, sizeof line, "%s\t%d\t", id.c_str(), r.a)
                        : std::snprintf(line, sizeof line, "%s\t%d\t%d\t", id.c_str(), r.a, r.b);
                out.append(line, std::size_t(n));
                // A cell has either a marker or odds, and the other column is null: odds of 12.5
                // end the row with 12.5, a tab and \N.
                if (r.marker) {
                    out += "\\N\t";
                    out += r.marker;
                    out += '\n';
                } else {
                    // The buffer can be reused here because the ids at the start of the row have
                    // already been appended to out.
                    out.append(
                        line, std::size_t(std::snprintf(line, sizeof line, "%.1f\t\\N\n", r.odds)));
                }
            }
        }
    }
    Copy("snapshots",
         "snapshot_id, race_id, odds_kind, announced, created, entered, scratched, file, "
         "member, record_no, raw",
         rows, "storing the snapshots");
    for (int t = 0; t < 3; ++t)
        Copy(TableKey(kTables[t]), db::CellColumns(kTables[t]), cells[t],
             std::string("storing the ") + TableKey(kTables[t]) + " odds");
}

}  // namespace qodds::pg
