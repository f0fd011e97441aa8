// The brackets against the quinella pairs they cover, in the viewer's
// bracket triangle: each bracket pair's odds beside the odds of its pairs
// bought one by one, coloured by which side pays more.
#pragma once

#include <string>

#include "cli/model/races.h"

namespace qodds {

// Writes a PNG of the race's bracket triangle to path (file-system bytes;
// "-" standard output); false with why when it could not.
bool DrawBracketComparison(const Race& race, const std::string& path, std::string& why);

}  // namespace qodds
