// The database module's side of the PostgreSQL engine: loaded for the first
// postgresql:// target, so that libpq is mapped only for PostgreSQL.
#include "cli/modules/host.h"

namespace qodds {

std::unique_ptr<SnapshotDb> LoadPostgresDb(const std::string& url, DbMode mode,
                                           const DbSettings& settings) {
    std::string why;
    const PgModule* m = LoadPgModule(why);
    if (!m) throw DbError(Arg(L10n::tr("cannot load the database module: %1"), {why}));
    return m->openPostgresDb(url, mode, settings);
}

std::unique_ptr<ResultsDb> LoadPostgresResultsDb(const std::string& url, const std::string& shown,
                                                 DbMode mode) {
    std::string why;
    const PgModule* m = LoadPgModule(why);
    if (!m) throw DbError(Arg(L10n::tr("cannot load the database module: %1"), {why}));
    return m->openPostgresResultsDb(url, shown, mode);
}

}  // namespace qodds
