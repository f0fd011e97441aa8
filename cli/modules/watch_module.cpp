// The watch module's entry point: the folders' follower, the snapshot
// databases and the alerts kept in them.
#include "cli/modules/modules.h"
#include "cli/watch/watch.h"

extern "C" const qodds::WatchModule* quillora_odds_watch_module(const qodds::ModuleHost* host) {
    if (!host || host->abi != qodds::kModuleAbi) return nullptr;
    qodds::SetTranslation(host->translation);
    static const qodds::WatchModule table{&qodds::Watch};
    return &table;
}
