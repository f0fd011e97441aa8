#include "cli/store/store.h"

#include <cstdio>
#include <vector>

#include "cli/intake/input.h"
#include "cli/l10n/l10n.h"
#include "cli/store/schema.h"

namespace qodds {
namespace {

// The FILE and member as messages name them.
std::string Shown(const Source& s) {
    std::string shown = s.file == "-" ? L10n::tr("standard input") : DisplayName(s.file);
    if (!s.member.empty()) shown += ": " + DisplayName(s.member);
    return shown;
}

}  // namespace

bool IsPostgresUrl(const std::string& target) {
    return target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0;
}

std::unique_ptr<SnapshotDb> OpenSnapshotDb(const std::string& target, DbMode mode) {
    if (target.empty()) throw DbError("--db: the name is empty");
    return IsPostgresUrl(target) ? LoadPostgresDb(target, mode) : OpenSqliteDb(target, mode);
}

int Store(const Request& r, const std::function<void(const std::string&)>& report) {
    std::unique_ptr<SnapshotDb> db;
    try {
        db = OpenSnapshotDb(r.db, DbMode::Write);
    } catch (const DbError& e) {
        report(e.what());
        return 1;
    }
    long long read = 0, added = 0, known = 0, conflicts = 0;
    std::string dbError;
    LoadOptions options;
    if (r.maxDecoded) options.maxDecoded = r.maxDecoded;
    options.report = report;
    const auto each = [&](const odds::RaceRecord& record, const Source& source) {
        if (!dbError.empty()) return;
        ++read;
        try {
            switch (db->Add(record, source)) {
                case Added::New:
                    ++added;
                    break;
                case Added::Known:
                    ++known;
                    break;
                case Added::Conflict:
                    ++conflicts;
                    report(Arg(L10n::tr("%1: record %2: another record of the same race, odds "
                                        "kind, announcement time and creation date is stored "
                                        "already; it is left out"),
                               {Shown(source), std::to_string(source.record)}));
                    break;
            }
        } catch (const DbError& e) {
            dbError = e.what();
        }
    };
    const bool filesRead = ReadFiles(r.files, each, options);
    if (dbError.empty()) {
        try {
            db->Commit();
        } catch (const DbError& e) {
            dbError = e.what();
        }
    }
    const std::string shown = db->Shown();
    db.reset();  // rolls back what was not committed
    if (!dbError.empty()) {
        report(Arg(L10n::tr("%1; nothing of this run was stored"), {dbError}));
        return 1;
    }
    std::string line =
        Arg(read == 1 ? L10n::tr("%1: %2 snapshot read, %3 new, %4 stored before")
                      : L10n::tr("%1: %2 snapshots read, %3 new, %4 stored before"),
            {shown, std::to_string(read), std::to_string(added), std::to_string(known)});
    if (conflicts) line += Arg(L10n::tr(", %1 left out"), {std::to_string(conflicts)});
    std::printf("%s\n", line.c_str());
    const bool written = std::fflush(stdout) == 0;
    if (!written) report("standard output: write failed");
    return !filesRead || conflicts || !written ? 1 : 0;
}

bool ReadStored(const std::string& target, const SnapshotVisitor& visit,
                const std::function<void(const std::string&)>& report) {
    try {
        const std::unique_ptr<SnapshotDb> db = OpenSnapshotDb(target, DbMode::Read);
        db->ForEach(visit, report);
        return true;
    } catch (const DbError& e) {
        report(e.what());
        return false;
    }
}

}  // namespace qodds
