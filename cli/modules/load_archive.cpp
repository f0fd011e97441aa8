// The tool's side of the unpacking module, loaded only for a FILE that is
// not a plain file of records.
#include "cli/modules/host.h"

namespace qodds {

ArchiveEnd CallReadArchive(const ArchiveInput& in, std::uint64_t maxDecoded,
                           const MemberTaker& take) {
    std::string why;
    const ArchiveModule* m = LoadArchiveModule(why);
    if (!m) return {false, Arg(L10n::tr("cannot load the unpacking module: %1"), {why})};
    return m->readArchive(in, maxDecoded, take);
}

}  // namespace qodds
