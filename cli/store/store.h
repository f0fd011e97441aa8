// `store`: the records of the FILEs kept in a snapshot database, and the
// snapshots read back from one.
#pragma once

#include <functional>
#include <string>

#include "cli/model/request.h"
#include "cli/store/database.h"

namespace qodds {

// Exit code: 0 stored (or stored before), 1 some FILE or record failed or
// the database refused; a database error stores nothing of the run.
int Store(const Request& request, const std::function<void(const std::string&)>& report);

// The end of a run that stores, once its transaction ended: why nothing was
// stored, or the counts line (with ", N left out") on standard output. 1
// when either failed; writeFailed (a translated text, %1 the line) says that
// what was committed stays stored though the line was lost.
int EndStoreRun(const std::string& dbError, std::string line, int leftOut,
                const std::string& writeFailed,
                const std::function<void(const std::string&)>& report);

// The snapshots of the selected races (every one for an empty selection) of
// the database at target, in the order stored, as the FILEs gave them. False, with the reason
// reported, when the database could not be read; a snapshot that cannot be used is reported and
// passed over.
bool ReadStored(const std::string& target, const RaceSelection& selection,
                const SnapshotVisitor& visit,
                const std::function<void(const std::string&)>& report);

}  // namespace qodds
