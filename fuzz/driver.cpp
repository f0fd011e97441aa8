// Runs a fuzz target once on standard input when no argument is given (under
// afl-fuzz, or a finding reproduced by hand), and over every file of the
// folders or files given as arguments (the replay of the seeds and findings
// in the test suite). AFL++'s persistent mode needs its LLVM or GCC-plugin
// compilers, neither of which builds this program here, so every input is a
// run of its own.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_target.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An input exactly as long as its bytes, so that a read past its end is one
// a memory checker sees.
void RunOn(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
    exact.shrink_to_fit();
    FuzzOne(exact.empty() ? nullptr : exact.data(), exact.size());
}

int Replay(int argc, char** argv) {
    std::size_t runs = 0;
    for (int k = 1; k < argc; ++k) {
        const fs::path arg = argv[k];
        std::error_code ec;
        std::vector<fs::path> files;
        if (fs::is_directory(arg, ec)) {
            for (const auto& e : fs::directory_iterator(arg, ec))
                if (e.is_regular_file()) files.push_back(e.path());
            std::sort(files.begin(), files.end());
        } else if (fs::is_regular_file(arg, ec)) {
            files.push_back(arg);
        } else if (k == 1) {
            std::fprintf(stderr, "%s: no such corpus\n", argv[k]);
            return 2;
        }
        for (const auto& f : files) {
            RunOn(ReadFile(f));
            ++runs;
        }
    }
    std::printf("%zu inputs replayed\n", runs);
    // A replay that found nothing to run proves nothing.
    return runs > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) return Replay(argc, argv);
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    RunOn(bytes);
    return 0;
}
