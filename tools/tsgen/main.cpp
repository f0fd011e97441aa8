// quillora-tsgen FUNCTION OUT.cpp LANGUAGE=FILE.ts...: writes the tables of
// the translations to OUT.cpp, reached through qodds::FUNCTION().
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "tools/tsgen/tsgen.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: quillora-tsgen FUNCTION OUT.cpp LANGUAGE=FILE.ts...\n";
        return 2;
    }
    std::vector<tsgen::Catalog> catalogs;
    for (int k = 3; k < argc; ++k) {
        const std::string arg = argv[k];
        // The first '=' splits, so the path may hold more of them; an empty language is refused.
        const auto eq = arg.find('=');
        if (eq == std::string::npos || eq == 0) {
            std::cerr << "quillora-tsgen: " << arg << ": not LANGUAGE=FILE.ts\n";
            return 2;
        }
        const std::string path = arg.substr(eq + 1);
        std::ifstream in(path, std::ios::binary);
        std::ostringstream xml;
        if (in.is_open()) xml << in.rdbuf();
        // Judged by in, not xml: an empty file inserts nothing, which sets xml's failbit, yet it
        // counts as read and is left for ReadTs to refuse.
        if (!in.is_open() || in.bad()) {
            std::cerr << "quillora-tsgen: " << path << ": cannot be read\n";
            return 1;
        }
        tsgen::Catalog& c = catalogs.emplace_back();
        c.language = arg.substr(0, eq);
        std::string error;
        if (!tsgen::ReadTs(xml.str(), c.messages, error)) {
            std::cerr << "quillora-tsgen: " << path << ": " << error << "\n";
            return 1;
        }
    }
    const std::string out = argv[2];
    // Opened only once the catalogs have all been read, so a bad input leaves an earlier OUT.cpp
    // untouched.
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << tsgen::WriteCpp(catalogs, argv[1]);
    // A failed open or write leaves the stream failed, so this one test catches both; flushing
    // brings out errors of text still buffered.
    if (!file.flush()) {
        std::cerr << "quillora-tsgen: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}
