// The PostgreSQL engine's entry point, called by the database module.
#include "cli/modules/boundary.h"

extern "C" const qodds::PgModule* quillora_odds_pg_module(const qodds::ModuleHost* host) {
    if (!qodds::AcceptHost(host)) return nullptr;
    static const qodds::PgModule table{&qodds::OpenPostgresDb, &qodds::OpenPostgresResultsDb};
    return &table;
}
