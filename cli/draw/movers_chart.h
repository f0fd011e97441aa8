// The day's movers as a board taken in at a glance: the races down, each
// with its largest steamers and drifters first, in two colours.
#pragma once

#include <string>

#include "cli/model/movers.h"

namespace qodds {

// Writes a PNG of the board to path (file-system bytes; "-" standard
// output); false with why when it could not.
bool DrawMoversBoard(const MoversBoard& board, const std::string& path, std::string& why);

}  // namespace qodds
