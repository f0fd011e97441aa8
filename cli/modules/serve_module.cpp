// The page server's module's entry point: cpp-httplib, the snapshot
// databases' readers and the page, which no other command loads.
#include "cli/modules/host.h"
#include "cli/serve/serve.h"

extern "C" const qodds::ServeModule* quillora_odds_serve_module(const qodds::ModuleHost* host) {
    if (!qodds::AcceptHost(host)) return nullptr;
    qodds::SetArchiveReader(&qodds::CallReadArchive);
    static const qodds::ServeModule table{&qodds::Serve};
    return &table;
}
