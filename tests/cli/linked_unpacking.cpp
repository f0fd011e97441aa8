// The tests of the intake unpack archives with the unpacking linked in, as
// the modules do; the program loads it as a module instead.
#include "cli/intake/input.h"

namespace {
const bool kLinked = (qodds::SetArchiveReader(&qodds::ReadArchive), true);
}
