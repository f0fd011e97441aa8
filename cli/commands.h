// One function per command: load the FILEs, work, write the result.
#pragma once

#include "cli/flags/options.h"

namespace qodds {

// Returns the exit code: 0 done, 1 some FILE failed, 2 a request that
// cannot be met (such as a race that is not loaded).
int Run(const Request& request);

}  // namespace qodds
