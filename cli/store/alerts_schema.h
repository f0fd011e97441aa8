// The statements that make the watch's tables, in order.
#pragma once

#include <string>
#include <vector>

#include "cli/store/schema.h"

namespace qodds::db {

std::vector<std::string> WatchSchemaStatements(Dialect dialect);

}  // namespace qodds::db
