/*
 * Compares the build strings by content, and only on a match installs the host's translation.
 */
#include <cstring>

#include "cli/modules/boundary.h"

namespace qodds {

bool AcceptHost(const ModuleHost* host) {
    if (!host || !host->build || std::strcmp(host->build, kModuleBuild) != 0) return false;
    SetTranslation(host->translation);
    return true;
}

}  // namespace qodds
