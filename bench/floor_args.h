// The store floors' command line: [--append] DB FILE...
#pragma once

#include <cstring>

namespace floorbench {

// Whether the command line begins with --append, which is taken off it.
inline bool TakeAppend(int& argc, char**& argv) {
    if (argc < 2 || std::strcmp(argv[1], "--append") != 0) return false;
    --argc;
    ++argv;
    return true;
}

}  // namespace floorbench
