#pragma once

#include "cli/model/history.h"
#include "cli/model/request.h"

namespace qodds {

// Writes the races the builder holds as the request asks (text, CSV, JSON
// or a chart) and returns the exit code: 0, 1 when inputFailed or writing
// failed, 2 when the request names no race held, 3 for --alert and a sharp
// fall. The history command feeds the builder from FILEs; a database of
// snapshots feeds it the records it kept.
int EmitHistory(const Request& request, HistoryBuilder& builder, bool inputFailed);

}  // namespace qodds
