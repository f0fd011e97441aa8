/*
 * Times odds::LoadDroppedFiles alone, on names handed over through a drop handle. The local
 * function load makes the handle, runs the intake into a shared store and checks that 36 records
 * came in. For the many names the other side is plain system calls, while the sparse file is set
 * against a small one through the same load, so that only the files differ.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "bench/measure.h"
#include "bench/rows.h"
#include "bench/scratch_files.h"
#include "odds/intake.h"
#include "winplat/qt/driver.h"

namespace userbench {

void IntakeRows(ScratchFiles& files, int reps) {
    // Static, so that the records stay off the stack; every load uses it again.
    static odds::RaceRecord store[odds::kStoreSlots];
    auto load = [](const std::vector<std::string>& names) {
        HDROP h = winplat::makeDrop(names);
        const long long t0 = NowNs();
        // Fetched as the window fetches them.
        const int n = odds::LoadDroppedFiles(
            unsigned(names.size()),
            [h](unsigned index) {
                // The first call gives the length without the terminator and the second copies the
                // name: 10 bytes need a buffer of 11 and give a string of 10.
                const UINT len = DragQueryFile(h, index, nullptr, 0);
                std::vector<char> name(std::size_t(len) + 1, '\0');
                DragQueryFile(h, index, name.data(), len + 1);
                return std::string(name.data(), len);
            },
            store);
        const long long t1 = NowNs();
        // Released outside the timed part and before the check, so that a throw does not leak the
        // handle.
        DragFinish(h);
        if (n != 36) throw std::runtime_error("the intake did not fill the store");
        return double(t1 - t0) / 1e6;
    };
    const auto& many = files.ManyNames();
    Row names{"intake of a drop of 10,000 names (store full after the first)",
              "open + close of the names",
              "ms",
              {},
              {},
              "≤ 1.5"};
    Interleave(
        2, reps, [&] { return load(many); },
        [&] {
            const long long t0 = NowNs();
            for (const auto& n : many) {
                const int fd = ::open(n.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd >= 0) ::close(fd);
            }
            return double(NowNs() - t0) / 1e6;
        },
        names);
    Report(names);
    // What the intake's own calls cost when nothing else is done around them:
    // a look that keeps devices unopened, then the open and close.
    Row calls{"  the same intake", "stat + open + close of the names", "ms", {}, {}, ""};
    Interleave(
        2, reps, [&] { return load(many); },
        [&] {
            const long long t0 = NowNs();
            for (const auto& n : many) {
                struct stat st;
                // Opening a FIFO for reading would block until a writer came, so the kind of file
                // is looked at before the open.
                if (::stat(n.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
                const int fd = ::open(n.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd >= 0) ::close(fd);
            }
            return double(NowNs() - t0) / 1e6;
        },
        calls);
    Report(calls);

    Row sparse{"intake of a 4 GiB sparse file (36 records first)",
               "the records in a 44 KB file",
               "µs",
               {},
               {},
               "≈ 1.00"};
    // load returns milliseconds and this row is in µs, hence the factor: 0.05 becomes 50. With
    // reps at 30, each side gets 300 samples.
    Interleave(
        20, reps * 10, [&] { return load({files.sparse}) * 1000; },
        [&] { return load({files.small}) * 1000; }, sparse);
    Report(sparse);
}

}  // namespace userbench
