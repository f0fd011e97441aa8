/*
 * Keeps snapshot records in a database and reads them back. The form of the target string decides
 * between PostgreSQL and SQLite, and what follows works through the one interface both share. In a
 * storing run, records stream from the file reader into the database one by one while a callback
 * counts how each was taken, and a single commit follows once the files are read. The first
 * database error stops further adding and the commit, and the closing step then reports either
 * that error or the counts.
 */
#include "cli/store/store.h"

#include <cstdio>
#include <vector>

#include "cli/intake/input.h"
#include "cli/l10n/l10n.h"
#include "cli/l10n/messages.h"
#include "cli/store/schema.h"
#include "odds/course_table.h"

namespace qodds {
namespace {

// The FILE and member as messages name them.
std::string Shown(const Source& s) {
    // A member of an archive follows its file after a colon, so member a.csv of standard input
    // shows as "standard input: a.csv".
    std::string shown = s.file == "-" ? L10n::tr("standard input") : DisplayName(s.file);
    if (!s.member.empty()) shown += ": " + DisplayName(s.member);
    return shown;
}

}  // namespace

// A libpq string of keywords names a PostgreSQL database, never an SQLite
// file: "host=db password=..." taken for a file name would be made as one
// and its password printed back in every message.
bool IsKeywordString(const std::string& target) {
    // Only the first keyword of the target is compared with this list, as a whole word and in
    // lower case.
    static const char* const kKeys[] = {"host",
                                        "hostaddr",
                                        "port",
                                        "dbname",
                                        "user",
                                        "password",
                                        "passfile",
                                        "service",
                                        "options",
                                        "sslmode",
                                        "sslpassword",
                                        "connect_timeout",
                                        "application_name",
                                        "target_session_attrs"};
    // Blanks around the key are allowed: in " host = db" k is 1, end is 5 and eq is 6, so the key
    // is "host" and the answer true.
    std::size_t k = target.find_first_not_of(" \t");
    if (k == std::string::npos) return false;
    const std::size_t end = target.find_first_of(" \t=", k);
    // A plain file name such as odds.db has neither a blank nor an equals sign and ends here.
    if (end == std::string::npos) return false;
    const std::string key = target.substr(k, end - k);
    const std::size_t eq = target.find_first_not_of(" \t", end);
    // "host file.db" has a known first word but no equals sign after it, so it stays a file name.
    if (eq == std::string::npos || target[eq] != '=') return false;
    for (const char* known : kKeys)
        if (key == known) return true;
    return false;
}

bool IsPostgresTarget(const std::string& target) {
    // rfind with position 0 can match only at the start, so a URL prefix further inside a file
    // name does not count.
    return target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0 ||
           IsKeywordString(target);
}

std::unique_ptr<SnapshotDb> OpenSnapshotDb(const std::string& target, DbMode mode,
                                           const DbSettings& settings) {
    // An empty name matches no PostgreSQL form and would otherwise go on to SQLite. Both callers
    // in this file catch DbError.
    if (target.empty()) throw DbError("--db: the name is empty");
    return IsPostgresTarget(target) ? LoadPostgresDb(target, mode, settings)
                                    : OpenSqliteDb(target, mode, settings);
}

int Store(const Request& r, const std::function<void(const std::string&)>& report) {
    long long read = 0, added = 0, known = 0, conflicts = 0;
    DbSettings settings;
    settings.waitSeconds = r.waitSeconds;
    settings.notice = report;
    // The lambda holds the counters and report by reference, so it is valid only while this call
    // of Store runs.
    settings.added = [&](Added what, const Source& source) {
        switch (what) {
            case Added::New:
                ++added;
                break;
            case Added::Known:
                ++known;
                break;
            case Added::Conflict:
                ++conflicts;
                // A conflict does not end the run: the other records are still committed, and the
                // exit code becomes 1 at the end.
                report(Arg(L10n::tr("%1: record %2: another record of the same race, odds "
                                    "kind, announcement time and creation date is stored "
                                    "already; it is left out"),
                           {Shown(source), std::to_string(source.record)}));
                break;
        }
    };
    std::unique_ptr<SnapshotDb> db;
    try {
        db = OpenSnapshotDb(r.db, DbMode::Write, settings);
    } catch (const DbError& e) {
        report(e.what());
        return 1;
    }
    std::string dbError;
    LoadOptions options;
    // Zero keeps the default limit of LoadOptions.
    if (r.maxDecoded) options.maxDecoded = r.maxDecoded;
    options.report = report;
    const auto each = [&](const odds::RaceRecord& record, const Source& source) {
        // The transaction is lost after the first error: what follows would
        // only be told so, and hide the reason.
        if (!dbError.empty()) return;
        // Counted before Add, so this is the number of records handed to the database, whatever
        // became of them.
        ++read;
        try {
            db->Add(record, source);
        } catch (const DbError& e) {
            // The exception is kept as text instead of passing through ReadFiles, which goes on to
            // the end of the files.
            dbError = e.what();
        }
    };
    const bool filesRead = ReadFiles(r.files, each, options);
    // A file that failed to read does not prevent the commit: the records that did arrive are
    // stored, and filesRead only turns the exit code to 1.
    if (dbError.empty()) {
        try {
            db->Commit();
        } catch (const DbError& e) {
            dbError = e.what();
        }
    }
    // Taken now because the object is gone after the reset, and the counts line still needs the
    // name.
    const std::string shown = db->Shown();
    db.reset();  // rolls back what was not committed
    // Zero takes the plural text as well. With 5 read, 3 new, 1 known and 1 conflict the line ends
    // "5 snapshots read, 3 new, 1 stored before", and EndStoreRun adds ", 1 left out".
    const std::string line =
        Arg(read == 1 ? L10n::tr("%1: %2 snapshot read, %3 new, %4 stored before")
                      : L10n::tr("%1: %2 snapshots read, %3 new, %4 stored before"),
            {shown, std::to_string(read), std::to_string(added), std::to_string(known)});
    if (EndStoreRun(dbError, line, conflicts,
                    L10n::tr("standard output: write failed; the snapshots were stored: %1"),
                    report))
        return 1;
    return !filesRead || conflicts ? 1 : 0;
}

int EndStoreRun(const std::string& dbError, std::string line, int leftOut,
                const std::string& writeFailed,
                const std::function<void(const std::string&)>& report) {
    if (!dbError.empty()) {
        report(Arg(L10n::tr("%1; nothing of this run was stored"), {dbError}));
        return 1;
    }
    if (leftOut) line += Arg(L10n::tr(", %1 left out"), {std::to_string(leftOut)});
    std::fputs((line + "\n").c_str(), stdout);
    // The flush forces buffered text out here, so that a full disk or closed output shows now and
    // not at exit, after the code is settled. ferror also catches a failure of an earlier write.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        // Committed all the same: a reader of the messages must not think
        // the run lost.
        report(Arg(writeFailed, {line}));
        return 1;
    }
    return 0;
}

// A DbError can come in the middle of ForEach, when visit has already been given some snapshots,
// so a caller must check the result before treating them as the full set. Exceptions of other
// types pass through.
bool ReadStored(const std::string& target, const RaceSelection& selection,
                const SnapshotVisitor& visit,
                const std::function<void(const std::string&)>& report) {
    try {
        DbSettings settings;
        settings.notice = report;
        const std::unique_ptr<SnapshotDb> db = OpenSnapshotDb(target, DbMode::Read, settings);
        db->ForEach(selection, visit, report);
        return true;
    } catch (const DbError& e) {
        report(e.what());
        return false;
    }
}

}  // namespace qodds
