/*
 * Imports CSV rows of race results into the database beside its snapshots, and reads the stored
 * ones back. Both ways in first open the snapshot store for reading, which checks the database and
 * gives the name shown in messages, then the results engine the target calls for. An import is one
 * transaction over all its files: a row is looked up by its race, added if the race has no result
 * yet, and otherwise compared with the stored one, which is kept. Commit comes once at the end,
 * and only if no database call failed.
 */
#include "cli/store/results.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/intake/names.h"
#include "cli/l10n/l10n.h"
#include "cli/store/store.h"

namespace qodds {
namespace {

// A results file is a season's rows at most; anything far beyond is not one.
constexpr std::size_t kMaxCsvBytes = 64u << 20;

// The whole FILE, "-" standard input.
bool ReadWhole(const std::string& file, std::string& out, std::string& why) {
    std::FILE* f = file == "-" ? stdin : std::fopen(file.c_str(), "rb");
    if (!f) {
        why = std::strerror(errno);
        return false;
    }
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        out.append(buf, n);
        // Checked after the append, so out can pass the limit by at most one buffer, and endless
        // input still stops here. Exactly 64 MiB is accepted.
        if (out.size() > kMaxCsvBytes) {
            why = L10n::tr("larger than a file of results can be (64 MiB)");
            break;
        }
    }
    // fread returns 0 at the end and on an error alike, so ferror tells them apart. errno is taken
    // before fclose can change it.
    const bool failed = std::ferror(f) != 0;
    if (failed) why = std::strerror(errno);
    if (f != stdin) std::fclose(f);
    return why.empty();
}

// The first five fields of the row as the user wrote them: the race.
std::string RaceAsWritten(std::string_view text, long long line) {
    for (long long k = 1; k < line && !text.empty(); ++k) {
        const auto nl = text.find('\n');
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    }
    std::string_view row = text.substr(0, text.find('\n'));
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    std::size_t end = 0;
    // Stops on the fifth comma and leaves it out: a,b,c,d,e,f,g gives a,b,c,d,e. A row with fewer
    // commas is taken whole.
    for (int commas = 0; end < row.size(); ++end)
        if (row[end] == ',' && ++commas == 5) break;
    return DisplayName(std::string(row.substr(0, end)));
}

std::string Shown(const std::string& file) {
    return file == "-" ? L10n::tr("standard input") : DisplayName(file);
}

std::string RowShown(const ResultRow& row) {
    if (row.isVoid) return "void";
    return row.places[0] + "," + row.places[1] + "," + row.places[2];
}

}  // namespace

std::unique_ptr<ResultsDb> OpenResultsDb(const std::string& target, const std::string& shown,
                                         DbMode mode) {
    return IsPostgresTarget(target) ? LoadPostgresResultsDb(target, shown, mode)
                                    : OpenSqliteResultsDb(target, shown, mode);
}

int ImportResults(const Request& r, const std::function<void(const std::string&)>& report) {
    std::string shown;
    std::unique_ptr<ResultsDb> db;
    try {
        // The snapshot store's own checks first: a file of another program,
        // of a newer schema, or with no races is refused before anything is
        // made in it.
        shown = OpenSnapshotDb(r.db, DbMode::Read)->Shown();
        // The snapshot store above was a temporary and is closed by now, so the two do not hold
        // the database at the same time.
        db = OpenResultsDb(r.db, shown, DbMode::Write);
    } catch (const DbError& e) {
        report(e.what());
        return 1;
    }
    long long read = 0, added = 0, known = 0, leftOut = 0;
    bool filesFailed = false;
    std::string dbError;
    for (const std::string& file : r.files) {
        std::string text, why;
        if (!ReadWhole(file, text, why)) {
            report(Shown(file) + ": " + why);
            filesFailed = true;
            continue;
        }
        std::vector<ResultProblem> problems;
        const std::vector<RaceResult> results = ReadResultsCsv(text, problems);
        // Problems count as rows read: 9 good rows and 1 bad make 10 read and 1 left out. The good
        // ones then go to added, known or leftOut, unless a database error ends the run.
        read += static_cast<long long>(results.size() + problems.size());
        leftOut += static_cast<long long>(problems.size());
        for (const ResultProblem& p : problems)
            report(Arg(L10n::tr("%1: line %2: %3; the row is left out"),
                       {Shown(file), std::to_string(p.line), p.why}));
        // Every row in the order of the file, so that the messages come in
        // the order of their lines.
        for (const RaceResult& result : results) {
            try {
                const long long race = db->RaceId(result.key);
                const auto where = [&] {
                    return Arg(L10n::tr("%1: line %2: %3"),
                               {Shown(file), std::to_string(result.line),
                                RaceAsWritten(text, result.line)});
                };
                if (!race) {
                    ++leftOut;
                    report(Arg(L10n::tr("%1: no such race is stored; the row is left out"),
                               {where()}));
                    continue;
                }
                const ResultRow row = RowOf(result);
                // A race listed twice in one run is found here the second time, since the
                // transaction sees its own rows.
                std::optional<ResultRow> stored = db->Stored(race);
                if (!stored && db->Add(race, row, NameText(file), result.line)) {
                    ++added;
                    continue;
                }
                // Add gave false: another run's row came in after the lookup, so it is read and
                // compared like one found at first.
                if (!stored) stored = db->Stored(race);
                if (!stored) throw DbError(shown + ": a result was stored and is gone");
                // Comparing texts is enough because RowOf sorts a dead heat: 7=3 and 3=7 both
                // become "3=7". The file and line of origin do not count.
                if (stored->isVoid == row.isVoid && stored->places[0] == row.places[0] &&
                    stored->places[1] == row.places[1] && stored->places[2] == row.places[2]) {
                    ++known;
                } else {
                    ++leftOut;
                    report(Arg(L10n::tr("%1: another result of the race is stored (%2); it is "
                                        "kept and the row is left out"),
                               {where(), RowShown(*stored)}));
                }
            } catch (const DbError& e) {
                dbError = e.what();
                break;
            }
        }
        if (!dbError.empty()) break;
    }
    if (dbError.empty()) {
        try {
            db->Commit();
        } catch (const DbError& e) {
            dbError = e.what();
        }
    }
    db.reset();  // rolls back what was not committed
    const std::string line =
        Arg(read == 1 ? L10n::tr("%1: %2 result read, %3 new, %4 stored before")
                      : L10n::tr("%1: %2 results read, %3 new, %4 stored before"),
            {shown, std::to_string(read), std::to_string(added), std::to_string(known)});
    if (EndStoreRun(dbError, line, leftOut,
                    L10n::tr("standard output: write failed; the results were stored: %1"), report))
        return 1;
    return filesFailed || leftOut ? 1 : 0;
}

// out is assigned only after All has returned, so a failure leaves the caller's list as it was. A
// stored row that cannot be read goes to report and does not make this false.
bool ReadResults(const std::string& target, std::vector<RaceResult>& out,
                 const std::function<void(const std::string&)>& report) {
    try {
        const std::string shown = OpenSnapshotDb(target, DbMode::Read)->Shown();
        out = OpenResultsDb(target, shown, DbMode::Read)->All(report);
        return true;
    } catch (const DbError& e) {
        report(e.what());
        return false;
    }
}

}  // namespace qodds
