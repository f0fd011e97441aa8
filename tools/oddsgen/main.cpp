#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "res/version.h"
#include "tools/oddsgen/oddsgen.h"

int main(int argc, char** argv) {
    constexpr std::string_view program = "quillora-oddsgen";
    std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const oddsgen::ParseResult parsed = oddsgen::ParseArgs(args);
    if (parsed.help || parsed.version) {
        const std::string text = parsed.help ? oddsgen::Usage(program)
                                             : std::string(program) + " " + kFileVersion + "\n";
        if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
            std::perror("quillora-oddsgen: standard output");
            return 1;
        }
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program.data(), parsed.error.c_str(),
                     program.data());
        return 2;
    }
    const oddsgen::Options& o = *parsed.options;
    const std::string bytes = oddsgen::WriteDay(oddsgen::PlanDay(o.day), o.damagedRecord);

    std::FILE* f = std::fopen(o.output.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "%s: ", program.data());
        std::perror(o.output.c_str());
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "%s: ", program.data());
        std::perror(o.output.c_str());
        return 1;
    }
    return 0;
}
