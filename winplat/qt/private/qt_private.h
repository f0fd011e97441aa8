// Inner working of the window layer over Qt. Only the layer's own sources and
// its own tests reach this folder; everyone else goes through window.h,
// start.h and driver.h.
#pragma once

#ifndef WINPLAT_QT_INSIDE
#error "qt_private.h is the window layer's own: include winplat/qt/driver.h or start.h instead"
#endif

#include <QComboBox>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegion>
#include <QWidget>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "winplat/base/resource.h"
#include "winplat/qt/driver.h"
#include "winplat/qt/window.h"

class QEventLoop;
class QKeyEvent;
class QStyle;

struct HICON__ {
    QPixmap pixmap;  // the image at the handle's size
    QIcon icon;      // every image of the resource
};

struct HDROP__ {
    std::vector<std::string> names;  // file-system bytes
};

struct CFont::Impl : CFont::ImplBase {
    QFont font;
};

namespace winplat {

// CP932 text as Qt holds it, by the base library's codec: every text that
// crosses into Qt passes here.
QString cp932ToUnicode(std::string_view text);

// Face names of the program mapped to installed fonts with Japanese glyphs.
QString mapFaceName(std::string_view cp932Face);

int screenDpi();

// The looks of the dialogs: the plain one from start-up, the 3-D one once the
// program switches it on. Both are made for QApplication::setStyle.
QStyle* createPlainStyle();
QStyle* createThreeDStyle();
// The face of a pressed button of the 3-D look.
QColor pressedFace(const QPalette& palette);
int MulDiv(int number, int numerator, int denominator);

// A window whose drag handlers take drops of files. On X11 and Wayland its
// drops are read by watchX11Drops and watchWaylandDrops below instead of by
// the toolkit.
class FileDropTarget {
public:
    // Whether a drop now would be read: the drag over the window was taken
    // and the window takes files now.
    virtual bool dropWanted() const = 0;
    // Whether the window takes files now, a modal window not blocking it.
    virtual bool filesWanted() const = 0;
    // The list the source sent for the drop, empty when none came in time;
    // whether the window took names from it.
    virtual bool takeDroppedList(const QByteArray& uriList) = 0;

protected:
    ~FileDropTarget() = default;
};

// On X11, a drop on a FileDropTarget that wants it is read without waiting in
// the event loop: the window repaints and answers while the source is asked,
// which is given up after the toolkit's time for an answer. Elsewhere the
// toolkit reads drops. Once per application; does nothing on other systems.
void watchX11Drops();

// The same on Wayland, through a data device of the program's own on the
// toolkit's connection; nothing changes where that cannot be had.
void watchWaylandDrops();
// Whether the drop ending over window is read by watchWaylandDrops' reader,
// so that the toolkit's drop event there is not read too.
bool waylandReadsDropOn(const QWidget* window);
// The drop ending over window is read by the toolkit (a drag of the
// program's own, whose data is in memory): the reader gives its read up.
void waylandLeavesDropOn(const QWidget* window);

enum class Kind {
    Dialog,
    PushButton,
    Radio,
    GroupBox,
    StaticText,
    StaticIcon,
    StaticFrame,
    ComboBox
};

struct ComboEntry {
    std::string text;  // CP932
    DWORD_PTR data = 0;
};

struct WndImpl {
    Kind kind = Kind::Dialog;
    int id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text;  // CP932

    QWidget* widget = nullptr;
    CWnd* wnd = nullptr;            // the program's object bound to this window
    std::unique_ptr<CWnd> standIn;  // answers for a control no object is bound to
    WndImpl* dialog = nullptr;      // the dialog a control belongs to
    QMargins inset;                 // non-client border of the control

    // Retained drawing of the program: for a frame the whole client area, for
    // every other window an overlay above the window's own painting.
    QImage surface;
    QRegion pending;   // client area awaiting repaint
    QRegion blitOnly;  // drawn at once by a client context, only to be shown
    QRegion served;    // served by the dialog's paint in the current pass
    // The painter a drawing context keeps open on the surface while it draws;
    // whoever else touches the surface ends it first.
    std::unique_ptr<QPainter> painter;
    const void* painterOwner = nullptr;

    // Combo box.
    std::vector<ComboEntry> entries;
    int curSel = -1;
    int droppedHeight = 0;  // of the box with its list dropped, in pixels

    // Dialog.
    std::vector<std::unique_ptr<WndImpl>> children;
    std::unique_ptr<CMenu> sysMenu;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    QSize baseUnits;
    int defaultId = 0;
    QEventLoop* loop = nullptr;
    bool ended = false;
    int result = 0;
    bool enabled = true;
    bool destroying = false;
    int paintDepth = 0;

    CWnd* cwnd();
    QRect clientRect() const;
    // The surface at the client area's size in logical pixels, held at the
    // device pixel ratio of the window's screen; ends an open painter.
    QImage& ensureSurface();
    void endPainting();
    WndImpl* child(int id) const;
    CWnd* dialogWnd() const { return dialog ? dialog->wnd : nullptr; }
    void notifyParent(UINT code);
};

// Builds the window of a dialog from its template; the dialog's object is
// bound to it. Returns nullptr when the template is missing.
WndImpl* createDialogWindow(CDialog* dlg, UINT templateId, CWnd* owner);
void destroyDialogWindow(WndImpl* impl);
LRESULT defaultProc(WndImpl* impl, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT controlProc(WndImpl* impl, UINT message, WPARAM wParam, LPARAM lParam);
void showSystemMenu(WndImpl* dialog, const QPoint& globalPos);
void refreshSystemMenu(WndImpl* dialog);
void paintSurface(WndImpl* impl, QPainter& painter, const QRegion& region);
void dispatchPaint(WndImpl* dialog);
QPixmap iconPixmap(UINT id, int size);
bool isLiveDrop(HDROP h);
// Lets assistive technology see the control as what it is to the program.
void attachAccessible(WndImpl* impl);
// Whether assistive technology listens: only then are drawn texts noted.
bool accessibilityListening();
// A text drawn into a window's retained surface, with its opaque box.
void noteDrawnText(WndImpl* w, const QRect& box, const QString& text, COLORREF fg, COLORREF bk);
// Whether a key press reaching the dialog was one that chose or cancelled in
// the control's open list, which keeps it (a drop-down list's).
bool listTookKey(WndImpl* control, const QKeyEvent* e);
// Makes the widget of one template control inside a dialog's widget.
QWidget* createControlWidget(WndImpl* impl, QWidget* parent, const DialogItem& item);

}  // namespace winplat
