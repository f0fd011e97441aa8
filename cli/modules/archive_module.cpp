// The unpacking module's entry point.
#include "cli/modules/boundary.h"

extern "C" const qodds::ArchiveModule* quillora_odds_archive_module(const qodds::ModuleHost* host) {
    if (!qodds::AcceptHost(host)) return nullptr;
    // Static, so the pointer handed back outlives this call; the caller has nothing to free.
    static const qodds::ArchiveModule table{&qodds::ReadArchive};
    return &table;
}
