// The grid as a list of raw drawing steps, taken from the program's own
// drawing through a context that only writes them down, and painted again
// with one plain QPainter: the floor the benchmarks hold the window against.
#pragma once

#include <string>
#include <vector>

#include "odds/record.h"
#include "odds/table.h"
#include "winplat/base/recording_dc.h"

class QPainter;
class QFont;
class QString;

namespace bench {

// A fill or a text of the grid, with the colours it is drawn in.
using GridOp = CRecordingDC::Call;

std::vector<GridOp> RecordGrid(const odds::RaceRecord* records, int raceCount, int curRace,
                               odds::OddsTable shown, const CRect& client);
int CountTexts(const std::vector<GridOp>& ops);

// How a text's box is drawn: Measured as a plain program writes it, the
// text's advance asked of the font metrics and filled before the text is
// drawn, which shapes the text twice; Opaque by the painter itself, drawing
// the text in opaque mode, which shapes it once. The boxes are the same: the
// advance by the font's height.
enum class TextBoxes { Measured, Opaque };

// Paints the steps: each fill, and each text with its box in the background
// colour.
void PaintOps(QPainter& p, const QFont& font, const std::vector<GridOp>& ops,
              TextBoxes style = TextBoxes::Measured);

// The grid's font, as the program makes it, of a face at a size in pixels.
QFont GridFont(const QString& face, int pixelSize);

}  // namespace bench
