#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "res/version.h"
#include "tools/oddsgen/oddsgen.h"
#include "tools/oddsgen/results.h"

namespace {

int Write(std::string_view program, const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "%s: ", program.data());
        std::perror(path.c_str());
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "%s: ", program.data());
        std::perror(path.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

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
    // The results follow the day's last snapshot of each race.
    const auto results = [&](const std::vector<oddsgen::Race>& last) {
        return o.results.empty()
                   ? 0
                   : Write(program, o.results, oddsgen::WriteResults(last, o.day.seed));
    };
    if (o.series.snapshots == 0) {
        const std::vector<oddsgen::Race> day = oddsgen::PlanDay(o.day);
        if (const int code = Write(program, o.output, oddsgen::WriteDay(day, o.damagedRecord)))
            return code;
        return results(day);
    }
    const std::vector<std::vector<oddsgen::Race>> series = oddsgen::PlanSeries(o.day, o.series);
    for (const std::vector<oddsgen::Race>& snapshot : series) {
        const std::string name = oddsgen::SnapshotFileName(o.output, snapshot.front().announced);
        if (const int code = Write(program, name, oddsgen::WriteDay(snapshot))) return code;
    }
    return results(series.back());
}
