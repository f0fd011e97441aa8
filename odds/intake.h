// Loading the records of dropped files into the race store.
#pragma once

#include <functional>
#include <string>

#include "odds/record.h"

namespace odds {

// Returns the name at a drop index: the file system's bytes, whole.
using NameFetcher = std::function<std::string(unsigned index)>;

// Reads the files named by the drop, in its order, straight into the store
// and returns the number of records accepted (0 to 36). A record counts only
// if it was read whole and ends in CR LF; a file stops at its first bad or
// short record; names that cannot be opened, are not regular files or hold a
// zero byte are skipped. Every name is fetched, and every regular file opened,
// even once the store is full.
int LoadDroppedFiles(unsigned nameCount, const NameFetcher& fetchName,
                     RaceRecord (&store)[kStoreSlots]);

}  // namespace odds
