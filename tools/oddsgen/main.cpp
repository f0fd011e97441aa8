#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tools/oddsgen/oddsgen.h"

namespace {

int Write(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written) {
        std::perror(path.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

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
    if (o.series.snapshots == 0)
        return Write(o.output, oddsgen::WriteDay(oddsgen::PlanDay(o.day), o.damagedRecord));
    for (const std::vector<oddsgen::Race>& snapshot : oddsgen::PlanSeries(o.day, o.series)) {
        const std::string name = oddsgen::SnapshotFileName(o.output, snapshot.front().announced);
        if (const int code = Write(name, oddsgen::WriteDay(snapshot))) return code;
    }
    return 0;
}
