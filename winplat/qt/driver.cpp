/*
 * Acts on a dialog through the Qt widgets behind its windows and reads back its picture, controls
 * and metrics. The id-based actions find their widget through controlWidget, while dropFiles sends
 * the window a message carrying a handle from makeDrop. The window queries go through CWnd::impl
 * and return an empty or null value when it is null.
 */
#include "winplat/qt/driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>

#include "qt_private.h"

namespace winplat {

void DialogDriver::dropFiles(std::vector<std::string> names) {
    HDROP drop = makeDrop(std::move(names));
    // A handler that calls DragFinish itself takes the handle out of the live set, so the second
    // call below does not delete it again.
    m_dialog.SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    // Released here when the program did not finish it, as after a real drop.
    DragFinish(drop);
}

bool DialogDriver::choose(int id, int index) {
    auto* combo = qobject_cast<QComboBox*>(controlWidget(m_dialog, id));
    if (!combo || index < 0 || index >= combo->count()) return false;
    combo->setCurrentIndex(index);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so it is emitted by hand
    // once the new index is in place.
    emit combo->activated(index);
    return true;
}

bool DialogDriver::click(int id) {
    auto* button = qobject_cast<QAbstractButton*>(controlWidget(m_dialog, id));
    if (!button) return false;
    // QAbstractButton::click does nothing on a disabled button, so true means the button was
    // found, not that it reacted.
    button->click();
    return true;
}

QImage DialogDriver::grab() const {
    QWidget* w = widgetOf(m_dialog);
    return w ? w->grab().toImage() : QImage();
}

void DialogDriver::serveEvents() { QApplication::processEvents(); }

bool dragAndDrop(QWidget* target, const QMimeData& data) {
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // As in a real drag, a widget that refuses the enter event gets no drop.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

QWidget* widgetOf(const CWnd& wnd) { return wnd.impl() ? wnd.impl()->widget : nullptr; }

QWidget* controlWidget(const CWnd& dialog, int id) {
    const WndImpl* c = dialog.impl() ? dialog.impl()->child(id) : nullptr;
    return c ? c->widget : nullptr;
}

std::vector<ControlView> controlsOf(const CWnd& dialog) {
    std::vector<ControlView> controls;
    if (dialog.impl())
        for (const auto& c : dialog.impl()->children) controls.push_back({c->id, c->widget});
    return controls;
}

QSize dialogBaseUnits(const CWnd& dialog) {
    return dialog.impl() ? dialog.impl()->baseUnits : QSize();
}

QMargins clientInset(const CWnd& wnd) { return wnd.impl() ? wnd.impl()->inset : QMargins(); }

QImage retainedImage(const CWnd& wnd) { return wnd.impl() ? wnd.impl()->surface : QImage(); }

QFont qtFont(const CFont& font) { return font.impl() ? font.impl()->font : QFont(); }

QImage resourceIcon(UINT id, int size) { return iconPixmap(id, size).toImage(); }

}  // namespace winplat
