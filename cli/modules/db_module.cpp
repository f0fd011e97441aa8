// The database module's entry point: the store and its SQLite engine. The
// FILEs it stores may be archives, which it unpacks through the unpacking
// module, as the tool does.
#include "cli/modules/host.h"
#include "cli/store/results.h"
#include "cli/store/store.h"

extern "C" const qodds::DbModule* quillora_odds_db_module(const qodds::ModuleHost* host) {
    if (!qodds::AcceptHost(host)) return nullptr;
    qodds::SetArchiveReader(&qodds::CallReadArchive);
    static const qodds::DbModule table{&qodds::Store, &qodds::ReadStored, &qodds::ImportResults,
                                       &qodds::ReadResults};
    return &table;
}
