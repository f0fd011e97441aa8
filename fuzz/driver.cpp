// Runs a fuzz target over every file of the folders or files given as
// arguments (the replay of the seeds and findings in the test suite), and
// without arguments on standard input: once (under afl-fuzz built by
// afl-g++, or a finding reproduced by hand), or input after input in one
// process in AFL++'s persistent mode, which only its Clang compiler offers.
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

#ifdef QUILLORA_FUZZ_PERSISTENT
// AFL++'s macros are GNU statement expressions.
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma clang diagnostic ignored "-Wgnu-statement-expression"
#include <unistd.h>
__AFL_FUZZ_INIT();
#endif

int main(int argc, char** argv) {
    if (argc > 1) return Replay(argc, argv);
#ifdef QUILLORA_FUZZ_PERSISTENT
    __AFL_INIT();
    const unsigned char* buf = __AFL_FUZZ_TESTCASE_BUF;
    while (__AFL_LOOP(100000)) {
        const std::size_t len = __AFL_FUZZ_TESTCASE_LEN;
        RunOn(std::vector<std::uint8_t>(buf, buf + len));
    }
    return 0;
#endif
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    RunOn(bytes);
    return 0;
}
