// `serve`: the race day as a page in the browser, served by the tool itself
// on the user's machine, live as snapshots are stored.
#pragma once

#include <functional>
#include <string>

#include "cli/model/request.h"

namespace qodds {

// Exit code: 0 stopped by SIGINT or SIGTERM, 1 when the address cannot be
// taken or a watched folder cannot be followed, 2 for a --listen that
// cannot be used.
int Serve(const Request& request, const std::function<void(const std::string&)>& report);

}  // namespace qodds
