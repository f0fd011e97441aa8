// The files the user benchmarks drop, in a temporary folder removed at the
// end: two meeting days of 18 races each as the generator writes them, the
// first 36 records alone, the same in a 4 GiB sparse file, and on demand
// 10,000 names.
#pragma once

#include <string>
#include <vector>

namespace userbench {

class ScratchFiles {
public:
    ScratchFiles();
    ~ScratchFiles();
    ScratchFiles(const ScratchFiles&) = delete;
    ScratchFiles& operator=(const ScratchFiles&) = delete;

    // 10,000 names: the first file fills the store, each later one holds a
    // record of its own.
    const std::vector<std::string>& ManyNames();

    static void Write(const std::string& path, const std::string& bytes);
    static std::string Read(const std::string& path);

    std::string dir;
    std::vector<std::string> twoDays;
    std::string small, sparse;
    std::vector<std::string> many;
};

}  // namespace userbench
