// What a user feels, each beside its floor: the program against a bare Qt
// dialog or raw painting, measured in turns in one run, with medians and the
// ratio (measure.h), row by row (rows.h). The soak is a program of its own
// (soak.cpp).
//
//   quillora_userbench [--reps N] [--rows start,drop,intake,x] [--out FILE]
#include <QFontInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>

#include "bench/measure.h"
#include "bench/probed.h"
#include "bench/rows.h"
#include "bench/scratch_files.h"
#include "res/quillora_res.h"
#include "ui/QuilloraDlg.h"
#include "winplat/qt/driver.h"
#include "winplat/qt/start.h"

int main(int argc, char** argv) {
    using namespace userbench;
    int reps = 21;
    const char* out = nullptr;
    std::string rows = "start,drop,intake,x";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc)
            reps = std::max(3, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc)
            rows = argv[++i];
        else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
    }
    try {
        ScratchFiles files;
        winplat::RegisterResources(&quillora::ProgramResources());
        const winplat::Toolkit toolkit({argv[0], winplat::Screen::Offscreen, true});
        // The family the window's face stands for here, which the bare dialog takes.
        std::string face, drawnWith;
        {
            CQuilloraDlg probe;
            if (!probe.Create(IDD_MAIN)) throw std::runtime_error("no main window");
            const QFont font = winplat::widgetOf(probe)->font();
            face = font.family().toStdString();
            drawnWith = QFontInfo(font).family().toStdString();
        }

        std::fprintf(stderr, "measuring, %d rounds a row...\n", reps);
        int shownRecord = 0;
        auto wanted = [&](const char* part) { return rows.find(part) != std::string::npos; };
        if (wanted("start")) {
            auto env = ProbedEnvironment(files.dir);
            env.push_back("QT_QPA_PLATFORM=offscreen");
            StartupRows("offscreen", env, reps, face);
        }
        if (wanted("drop") || wanted("x")) DropRows(files, reps * 10, &shownRecord);
        if (wanted("intake")) IntakeRows(files, reps);
        if (wanted("x")) DesktopRows(files, reps, shownRecord, face);

        char date[64];
        const std::time_t now = std::time(nullptr);
        std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
        char heading[512];
        std::snprintf(heading, sizeof heading,
                      "%s, %ld cores (nproc), %d rounds a row, medians; face %s, drawn with %s",
                      date, Cores(), reps, face.c_str(), drawnWith.c_str());
        std::FILE* table = out ? std::fopen(out, "w") : nullptr;
        for (std::FILE* f : {stdout, table})
            if (f) PrintTable(f, heading);
        if (table) std::fclose(table);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
