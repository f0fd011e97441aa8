// The unpacking module's entry point.
#include "cli/modules/modules.h"

extern "C" const qodds::ArchiveModule* quillora_odds_archive_module(const qodds::ModuleHost* host) {
    if (!host || host->abi != qodds::kModuleAbi) return nullptr;
    qodds::SetTranslation(host->translation);
    static const qodds::ArchiveModule table{&qodds::ReadArchive};
    return &table;
}
