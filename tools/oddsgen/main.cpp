/*
 * Turns a parsed command line into files of odds records and an exit code: 0 when done, 1 when
 * reading or writing the system fails, 2 for a bad command line. main plans the races with PlanDay
 * or PlanSeries, has WriteDay make the bytes, and hands them to Write, or in live mode to Live and
 * WritePieces. A failed write ends the run at once, so the results file, written last, appears
 * only after the odds files it belongs to.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "res/version.h"
#include "tools/oddsgen/oddsgen.h"
#include "tools/oddsgen/results.h"

namespace {

// Binary mode keeps the records' bytes as they are. program is printed through data(), so it must
// view a terminated string, as the literal in main does.
int Write(std::string_view program, const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "%s: ", program.data());
        std::perror(path.c_str());
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed after a short write too; it also flushes the
    // buffer, so a full disk may show only here.
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "%s: ", program.data());
        std::perror(path.c_str());
        return 1;
    }
    return 0;
}

// Reads errno, so it must run before another call can change it.
void Fail(std::string_view program, const std::string& path) {
    std::fprintf(stderr, "%s: %s: %s\n", program.data(), path.c_str(), std::strerror(errno));
}

// As a downloader finishes a file: written in pieces under a name for a file
// not yet whole, with a pause between them, then renamed into place.
int WritePieces(std::string_view program, const std::string& dir, const std::string& name,
                const std::string& bytes, std::chrono::duration<double> pause) {
    // Both names lie in the same folder, so the rename stays within one file system and the whole
    // file appears in one step.
    const std::string part = dir + "/." + name + ".part";
    const std::string whole = dir + "/" + name;
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Fail(program, part);
        return 1;
    }
    constexpr std::size_t kPieces = 4;
    // Rounded up: 10 bytes make pieces of 3, 3, 3 and 1, where rounding down would make five
    // pieces of 2.
    const std::size_t piece = (bytes.size() + kPieces - 1) / kPieces;
    for (std::size_t done = 0; done < bytes.size();) {
        if (done > 0) std::this_thread::sleep_for(pause);
        const std::size_t end = std::min(bytes.size(), done + piece);
        // write may take fewer bytes than asked, so the rest is offered again; a call interrupted
        // by a signal is repeated.
        while (done < end) {
            const ssize_t n = ::write(fd, bytes.data() + done, end - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                Fail(program, part);
                ::close(fd);
                return 1;
            }
            done += std::size_t(n);
        }
    }
    // The final name is given only after close has succeeded, when all bytes have been written.
    if (::close(fd) != 0 || ::rename(part.c_str(), whole.c_str()) != 0) {
        Fail(program, whole);
        return 1;
    }
    return 0;
}

// A snapshot at once, then one every --every seconds, each told on standard
// output as it lands.
int Live(std::string_view program, const oddsgen::Options& o) {
    // A folder that already exists will do; its parent must exist, as mkdir makes one level.
    if (::mkdir(o.liveDir.c_str(), 0755) != 0 && errno != EEXIST) {
        Fail(program, o.liveDir);
        return 1;
    }
    // At 60 seconds the pause is held to 0.25 seconds; at 1 second it is 0.1, so the three pauses
    // between four pieces fit well inside the interval.
    const std::chrono::duration<double> every(o.liveSeconds);
    // The pieces take a tenth of the pace at most, and a quarter second.
    const auto pause =
        std::min<std::chrono::duration<double>>(every / 10, std::chrono::milliseconds(250));
    auto next = std::chrono::steady_clock::now();
    bool first = true;
    for (const std::vector<oddsgen::Race>& snapshot : oddsgen::PlanSeries(o.day, o.series)) {
        if (!first) {
            // Counted from the planned time rather than from now, so the time spent writing
            // doesn't add up from snapshot to snapshot.
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(every);
            std::this_thread::sleep_until(next);
        }
        first = false;
        // The races of one snapshot share their announced time, so the first speaks for all.
        const std::string name = oddsgen::LiveFileName(o.day, snapshot.front().announced);
        if (const int code =
                WritePieces(program, o.liveDir, name, oddsgen::WriteDay(snapshot), pause))
            return code;
        std::printf("%s/%s\n", o.liveDir.c_str(), name.c_str());
        // Output to a pipe is buffered in blocks; without the flush a reader would get the names
        // late.
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr std::string_view program = "quillora-oddsgen";
    // Skips the program's name, if there is one: argc may be 0.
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
    if (!o.liveDir.empty()) return Live(program, o);
    // The results follow the day's last snapshot of each race.
    const auto results = [&](const std::vector<oddsgen::Race>& last) {
        return o.results.empty()
                   ? 0
                   : Write(program, o.results, oddsgen::WriteResults(last, o.day.seed));
    };
    if (o.series.snapshots == 0) {
        const std::vector<oddsgen::Race> day = oddsgen::PlanDay(o.day);
        // The one place where damagedRecord is passed on; ParseArgs refuses it for a series.
        if (const int code = Write(program, o.output, oddsgen::WriteDay(day, o.damagedRecord)))
            return code;
        return results(day);
    }
    const std::vector<std::vector<oddsgen::Race>> series = oddsgen::PlanSeries(o.day, o.series);
    for (const std::vector<oddsgen::Race>& snapshot : series) {
        const std::string name = oddsgen::SnapshotFileName(o.output, snapshot.front().announced);
        if (const int code = Write(program, name, oddsgen::WriteDay(snapshot))) return code;
    }
    // back() needs at least one snapshot; ParseArgs lets no series of fewer than two through.
    return results(series.back());
}
