/*
 * Drops the same two files on a real main window over and over and times this against a floor that
 * reads those files and paints the same grid with one painter. A first drop fills the window, and
 * the drawing steps, the font and the image size are then taken from it, so the floor can only be
 * built after that drop. Drops, event processing and both floors share one loop, and three rows
 * per table go to Report.
 */
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <stdexcept>

#include "bench/grid_ops.h"
#include "bench/measure.h"
#include "bench/rows.h"
#include "bench/scratch_files.h"
#include "odds/grid.h"
#include "ui/QuilloraDlg.h"
#include "winplat/qt/driver.h"

namespace userbench {

void DropOn(QWidget* target, const std::vector<std::string>& names) {
    QList<QUrl> urls;
    for (const auto& n : names) urls << QUrl::fromLocalFile(QFile::decodeName(n.c_str()));
    QMimeData mime;
    mime.setUrls(urls);
    winplat::dragAndDrop(target, mime);
}

// *shownRecord is written on both passes, so the caller is left with the record shown in the
// bracket quinella pass. Throws when the window cannot be created or a first drop is not taken.
void DropRows(ScratchFiles& files, int reps, int* shownRecord) {
    CQuilloraDlg dlg;
    if (!dlg.Create(IDD_MAIN)) throw std::runtime_error("no main window");
    QWidget* window = winplat::widgetOf(dlg);
    winplat::DialogDriver driver(dlg);
    QApplication::processEvents();
    for (odds::OddsTable table : {odds::OddsTable::Quinella, odds::OddsTable::BracketQuinella}) {
        driver.click(table == odds::OddsTable::Quinella ? IDC_HORSE : IDC_BRACKET);
        DropOn(window, files.twoDays);
        QApplication::processEvents();
        // Checked before anything is measured: the steps and the floor below are derived from this
        // state, so a missed click or drop would give times for a different grid.
        if (dlg.m_nShownKind != table || dlg.m_nRaceCount != 36)
            throw std::runtime_error("the window did not take the drop");
        *shownRecord = dlg.m_nCurRace;
        CRect client;
        dlg.m_stGrid.GetClientRect(&client);
        const auto ops =
            bench::RecordGrid(dlg.m_aRecords, dlg.m_nRaceCount, dlg.m_nCurRace, table, client);
        const QFont font = winplat::qtFont(dlg.m_fontCell);
        QImage image(client.Width(), client.Height(), QImage::Format_RGB32);
        const std::string name =
            table == odds::OddsTable::Quinella ? "quinella" : "bracket quinella";
        const std::string floorName =
            "read() + one QPainter, " + std::to_string(bench::CountTexts(ops)) + " texts";

        Row shown{"drop 36 races (2 files) → grid drawn and shown, " + name + ", offscreen",
                  floorName,
                  "ms",
                  {},
                  {},
                  "≤ 1.25"};
        Row handled{"  of it the drop handler alone (grid in the retained image)",
                    floorName,
                    "ms",
                    {},
                    {},
                    ""};
        Row lean{"  the same drop, grid drawn and shown",
                 "the same floor, each text drawn once in opaque mode",
                 "ms",
                 {},
                 {},
                 ""};
        std::vector<char> bytes(64 * 1024);
        // Returns milliseconds. The bytes read are overwritten and not parsed, and the painter is
        // ended before the clock is read so that its finishing work counts.
        auto floor = [&](bench::TextBoxes style) {
            const long long t0 = NowNs();
            for (const auto& path : files.twoDays) {
                const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                while (::read(fd, bytes.data(), bytes.size()) > 0) {
                }
                ::close(fd);
            }
            QPainter p(&image);
            bench::PaintOps(p, font, ops, style);
            p.end();
            return double(NowNs() - t0) / 1e6;
        };
        std::fprintf(stderr, "  grid %d x %d pixels, %d texts\n", client.Width(), client.Height(),
                     bench::CountTexts(ops));
        // Both floors draw the window's own grid, pixel for pixel.
        const QImage grid = winplat::retainedImage(dlg.m_stGrid);
        for (auto style : {bench::TextBoxes::Measured, bench::TextBoxes::Opaque}) {
            floor(style);
            // A pixel outside the retained image counts as different. The count is only printed; a
            // mismatch does not stop the run.
            int differ = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    differ += !grid.valid(x, y) || grid.pixel(x, y) != image.pixel(x, y);
            std::fprintf(stderr, "  floor %s: %d pixels differ from the window's grid\n",
                         style == bench::TextBoxes::Measured ? "measured" : "opaque", differ);
        }
        // The first 20 rounds warm up and leave no samples: with reps at 50, 70 rounds run and 50
        // are kept.
        for (int i = 0; i < reps + 20; ++i) {
            const long long t0 = NowNs();
            DropOn(window, files.twoDays);
            // Taken before events are processed, so t1 - t0 covers the drop call alone and t2 - t0
            // adds the painting. If t1 is 2 ms and t2 is 3 ms after t0, handled gets 2 and shown
            // gets 3.
            const long long t1 = NowNs();
            QApplication::processEvents();
            const long long t2 = NowNs();
            const double f = floor(bench::TextBoxes::Measured);
            const double g = floor(bench::TextBoxes::Opaque);
            if (i < 20) continue;
            handled.thing.push_back(double(t1 - t0) / 1e6);
            shown.thing.push_back(double(t2 - t0) / 1e6);
            // The same sample as in shown; only the floor beside it differs.
            lean.thing.push_back(double(t2 - t0) / 1e6);
            shown.base.push_back(f);
            handled.base.push_back(f);
            lean.base.push_back(g);
        }
        Report(shown);
        Report(handled);
        Report(lean);
    }
}

}  // namespace userbench
