// The watch module's entry point: the folders' follower, the snapshot
// databases and the alerts kept in them.
#include "cli/modules/host.h"
#include "cli/watch/watch.h"

extern "C" const qodds::WatchModule* quillora_odds_watch_module(const qodds::ModuleHost* host) {
    if (!qodds::AcceptHost(host)) return nullptr;
    qodds::SetArchiveReader(&qodds::CallReadArchive);
    static const qodds::WatchModule table{&qodds::Watch};
    return &table;
}
