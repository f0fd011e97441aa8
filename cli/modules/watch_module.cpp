// The watch module's entry point: the folders' follower, the snapshot
// databases and the alerts kept in them.
#include "cli/modules/host.h"
#include "cli/watch/watch.h"

namespace qodds {
namespace {

// --notify's connection, through the notification module, which alone
// loads libdbus.
std::unique_ptr<Notifier> OpenDesktopNotifier(std::string& why) {
    const NotifyModule* m = LoadNotifyModule(why);
    return m ? m->openNotifier("quillora-odds", why) : nullptr;
}

int WatchWithModules(const Request& request, const ReportFn& report) {
    return Watch(request, report, &OpenDesktopNotifier);
}

}  // namespace
}  // namespace qodds

extern "C" const qodds::WatchModule* quillora_odds_watch_module(const qodds::ModuleHost* host) {
    if (!qodds::AcceptHost(host)) return nullptr;
    qodds::SetArchiveReader(&qodds::CallReadArchive);
    static const qodds::WatchModule table{&qodds::WatchWithModules};
    return &table;
}
