// The real main window, offscreen, takes 10,000 drops (or DROPS) in turn:
// good files, missing ones, folders, empty and short files, FIFOs, a sparse
// file, a symlink loop, /proc/self/mem. Between drops the bet kind and the
// race change. Prints the resident size and the open descriptors after the
// warm-up and at the end; fails when the descriptors grew.
//
//   quillora_soak [DROPS]
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "bench/measure.h"
#include "bench/rows.h"
#include "bench/scratch_files.h"
#include "odds/record.h"
#include "res/quillora_res.h"
#include "ui/QuilloraDlg.h"
#include "winplat/qt/driver.h"
#include "winplat/qt/start.h"

namespace {

namespace fs = std::filesystem;
using userbench::DropOn;
using userbench::NowNs;
using userbench::ScratchFiles;

// Finds the line that starts with key and reads the number behind it: atol passes over the blanks
// and stops at the unit, so "VmRSS:   5120 kB" gives 5120. A key that is not there gives -1.
long StatusKiB(const char* key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

int OpenDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n - 1;  // the directory's own
}

// Writes the awkward files, opens the window, then drops, clicks and chooses in one loop. Returns
// 0 or 1 as the program's exit status.
int Soak(ScratchFiles& files, int drops) {
    const std::string d = files.dir + "/soak";
    fs::create_directories(d + "/sub");
    const std::string all =
        ScratchFiles::Read(files.twoDays[0]) + ScratchFiles::Read(files.twoDays[1]);
    const std::string rec = all.substr(0, odds::kRecordSize);
    ScratchFiles::Write(d + "/empty.dat", "");
    ScratchFiles::Write(d + "/short.dat", rec.substr(0, 600));
    // The same record with its last two bytes as LF CR; it is written between two unchanged ones,
    // so a reader meets it in mid-file.
    std::string lfcr = rec;
    lfcr[odds::kRecordSize - 2] = '\n';
    lfcr[odds::kRecordSize - 1] = '\r';
    ScratchFiles::Write(d + "/lfcr.dat", rec + lfcr + rec);
    // Three whole records and then ten bytes that do not make a fourth.
    ScratchFiles::Write(d + "/tail.dat", all.substr(0, 3 * odds::kRecordSize) + "0123456789");
    ::mkfifo((d + "/pipe").c_str(), 0600);
    ::symlink((d + "/loop").c_str(), (d + "/loop").c_str());
    // Drop i takes set i % 6, so each set comes round again every six drops. The pipe has no
    // writer, so a plain blocking open of it would hang the run.
    const std::vector<std::vector<std::string>> drops_ = {
        files.twoDays,
        {d + "/missing.dat", d + "/sub", d + "/empty.dat", d + "/short.dat"},
        {d + "/lfcr.dat", files.twoDays[1], "/dev/null", d + "/pipe"},
        {files.sparse, d + "/tail.dat", d + "/loop"},
        {d + "/short.dat", "/proc/self/mem", d + "/tail.dat"},
        {files.twoDays[1], files.twoDays[0], files.twoDays[1]},
    };

    CQuilloraDlg dlg;
    if (!dlg.Create(IDD_MAIN)) throw std::runtime_error("no main window");
    QWidget* window = winplat::widgetOf(dlg);
    winplat::DialogDriver driver(dlg);
    QApplication::processEvents();

    // The default 10,000 drops warm up for 1,000, and 500 drops for 50. Below 10 drops this is 0
    // and the sample is taken before the first drop. It is always less than drops, so the loop
    // always reaches it.
    const int warm = std::min(1000, drops / 10);
    long warmRss = 0;
    int warmFds = 0;
    const int startFds = OpenDescriptors();
    const long long t0 = NowNs();
    long long loaded = 0;
    for (int i = 0; i < drops; ++i) {
        // Sampled before drop number warm, when the events of the drop before it have been
        // processed.
        if (i == warm) {
            warmRss = StatusKiB("VmRSS:");
            warmFds = OpenDescriptors();
            std::printf("after %d drops (warm-up): RSS %.1f MiB, %d open descriptors\n", i,
                        double(warmRss) / 1024, warmFds);
            // Pushes the warm-up line out at once, so that it shows during a long run even when
            // the output goes to a pipe.
            std::fflush(stdout);
        }
        DropOn(window, drops_[std::size_t(i) % drops_.size()]);
        loaded += dlg.m_nRaceCount;
        QApplication::processEvents();
        // Between drops: the other bet kind, and another race when there is one.
        driver.click(i % 3 == 0 ? IDC_HORSE : IDC_BRACKET);
        // Steps of 7 spread the choice over the list: with 36 races, drop 6 picks 42 % 36 = 6. The
        // list is asked again each time because the drop may have changed its length.
        if (dlg.m_cbRace.GetCount() > 1)
            driver.choose(IDC_RACE_LIST, (i * 7) % dlg.m_cbRace.GetCount());
        QApplication::processEvents();
    }
    const double secs = double(NowNs() - t0) / 1e9;
    const long endRss = StatusKiB("VmRSS:");
    const int endFds = OpenDescriptors();
    std::printf("after %d drops: RSS %.1f MiB (peak %.1f MiB), %d open descriptors\n", drops,
                double(endRss) / 1024, double(StatusKiB("VmHWM:")) / 1024, endFds);
    std::printf("descriptors before the first drop: %d; races loaded in all: %lld; %.1f s\n",
                startFds, loaded, secs);
    std::printf("RSS growth after warm-up: %+.1f KiB over %d drops\n", double(endRss - warmRss),
                drops - warm);
    // The descriptor count alone decides the result, and any difference from the warm-up count
    // fails. Memory growth is only printed.
    return endFds == warmFds ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is no number reads as 0 and is raised to 1, so at least one drop is made.
    const int drops = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    try {
        // Declared before the toolkit and so destroyed after it: the folder outlives everything
        // that might still use its files.
        ScratchFiles files;
        winplat::RegisterResources(&quillora::ProgramResources());
        const winplat::Toolkit toolkit({argv[0], winplat::Screen::Offscreen, true});
        return Soak(files, drops);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soak: %s\n", e.what());
        return 1;
    }
}
