// The page server's module: cpp-httplib and the database readers, which
// no other command loads.
#include "cli/modules/modules.h"
#include "cli/serve/serve.h"

extern "C" const qodds::ServeModule* quillora_odds_serve_module(const qodds::ModuleHost* host) {
    if (!host || host->abi != qodds::kModuleAbi) return nullptr;
    qodds::SetTranslation(host->translation);
    static const qodds::ServeModule table{&qodds::Serve};
    return &table;
}
