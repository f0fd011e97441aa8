// The layer's dialogs driven without a screen and looked at from outside: for
// the command-line tool's pictures, the benchmarks and the tests. Unlike
// window.h this speaks the toolkit's types, as its callers do.
#pragma once

#include <QFont>
#include <QImage>
#include <QMargins>
#include <QSize>
#include <QWidget>
#include <string>
#include <vector>

#include "winplat/qt/window.h"

class QMimeData;

namespace winplat {

// A dialog made by Create, driven as a user drives it. No step serves the
// events it causes: serveEvents() does, as the event loop would.
class DialogDriver {
public:
    explicit DialogDriver(CWnd& dialog) : m_dialog(dialog) {}

    // A drop of exactly these names (file-system bytes) on the window: what
    // the window system hands the window when files are dropped on it.
    void dropFiles(std::vector<std::string> names);
    // Entry index of list id chosen as a user chooses it in the open list:
    // selected, then the program told. False when there is no such entry.
    bool choose(int id, int index);
    // Control id clicked; false when it is no button.
    bool click(int id);
    // The window as it shows, at the screen's device pixels.
    QImage grab() const;

    static void serveEvents();

private:
    CWnd& m_dialog;
};

// A drop handle holding these names (file-system bytes), as the window system
// hands one to a window; DragFinish releases it.
HDROP makeDrop(std::vector<std::string> names);

// A drag from another program that enters the widget and is dropped there,
// carrying data; whether the window took the drop.
bool dragAndDrop(QWidget* target, const QMimeData& data);

// The widget of a window, null while it has none.
QWidget* widgetOf(const CWnd& wnd);
// The widget of control id of a dialog, null when there is none.
QWidget* controlWidget(const CWnd& dialog, int id);

struct ControlView {
    int id;  // -1 for a control without one
    QWidget* widget;
};
// The controls of a dialog in template order.
std::vector<ControlView> controlsOf(const CWnd& dialog);

// The pixels of one dialog unit of a dialog's font (x: 4 units, y: 8 units).
QSize dialogBaseUnits(const CWnd& dialog);
// The border of a control's widget around its client area.
QMargins clientInset(const CWnd& wnd);
// What the program drew into a window, kept between paints: for a frame the
// whole client area, for other windows what lies above their own painting.
QImage retainedImage(const CWnd& wnd);

// The toolkit's font behind a font of the program.
QFont qtFont(const CFont& font);

// The character cell of a font: its height and where the baseline lies in it.
// Fonts of East Asian scripts often give a line far taller than their em box
// (Noto CJK: 1.45 em); the cell is then the em box the glyphs are drawn in,
// so that a stand-in keeps the dialog's units and the table's rows.
struct CharCell {
    int height;
    int ascent;
};
CharCell charCell(const QFont& font);

// Icon id of the registered resources at size x size pixels, as a window
// shows it.
QImage resourceIcon(UINT id, int size);

}  // namespace winplat
