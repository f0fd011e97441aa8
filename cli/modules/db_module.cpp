// The database module's entry point.
#include "cli/modules/modules.h"
#include "cli/store/store.h"

extern "C" const qodds::DbModule* quillora_odds_db_module(const qodds::ModuleHost* host) {
    if (!host || host->abi != qodds::kModuleAbi) return nullptr;
    qodds::SetTranslation(host->translation);
    static const qodds::DbModule table{&qodds::Store, &qodds::ReadStored};
    return &table;
}
