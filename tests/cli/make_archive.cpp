// Writes an archive of files for the script tests, by libarchive's writer:
//
//   quillora-test-archive FORMAT FILTER OPTIONS OUT NAME=FILE...
//
// OPTIONS is libarchive's writer option string, "" for none; NAME is the
// member's name (bytes as given), FILE the file whose bytes it holds.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/cli/archive_maker.h"

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s FORMAT FILTER OPTIONS OUT NAME=FILE...\n", argv[0]);
        return 2;
    }
    std::vector<testsupport::Member> members;
    for (int k = 5; k < argc; ++k) {
        const std::string arg = argv[k];
        const std::size_t eq = arg.find('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "%s: expected NAME=FILE\n", argv[k]);
            return 2;
        }
        std::ifstream in(arg.substr(eq + 1), std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot read\n", argv[k]);
            return 2;
        }
        members.push_back({arg.substr(0, eq), std::string(std::istreambuf_iterator<char>(in), {})});
    }
    const std::string bytes = testsupport::MakeArchive(argv[1], argv[2], members, argv[3]);
    if (bytes.empty()) {
        std::fprintf(stderr, "%s %s: the writer refused\n", argv[1], argv[2]);
        return 1;
    }
    std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return out ? 0 : 1;
}
