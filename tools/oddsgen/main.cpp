#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tools/oddsgen/oddsgen.h"

int main(int argc, char** argv) {
    const std::string_view program = argc > 0 ? argv[0] : "quillora-oddsgen";
    std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const oddsgen::ParseResult parsed = oddsgen::ParseArgs(args);
    if (parsed.help) {
        std::fputs(oddsgen::Usage(program).c_str(), stdout);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "%s: %s\n%s", argv[0], parsed.error.c_str(),
                     oddsgen::Usage(program).c_str());
        return 2;
    }
    const oddsgen::Options& o = *parsed.options;
    const std::string bytes = oddsgen::WriteDay(oddsgen::PlanDay(o.day), o.damagedRecord);

    std::FILE* f = std::fopen(o.output.c_str(), "wb");
    if (!f) {
        std::perror(o.output.c_str());
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written) {
        std::perror(o.output.c_str());
        return 1;
    }
    return 0;
}
