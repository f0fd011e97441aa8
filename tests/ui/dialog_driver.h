// Drives dialogs of the program through their widgets, as a user would, with
// the layer's own driver.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <utility>

#include "tests/support/record_builder.h"
#include "winplat/qt/driver.h"

namespace testdrive {

inline QWidget* Widget(CWnd& wnd) { return winplat::widgetOf(wnd); }

inline QWidget* Control(CWnd& dlg, int id) { return winplat::controlWidget(dlg, id); }

// Sends a drag entering and a drop of the URLs onto the widget; returns
// whether the drag was accepted.
inline bool DropUrls(QWidget* target, const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    return winplat::dragAndDrop(target, mime);
}

// A drag's data of one type, handed out exactly as given, as a drag from
// another program delivers it. QMimeData's own setData would keep a
// text/uri-list as URLs and give it back re-encoded (hex in upper case, every
// line ended in CR LF).
class RawMimeData : public QMimeData {
public:
    RawMimeData(QString type, QByteArray bytes)
        : type_(std::move(type)), bytes_(std::move(bytes)) {}
    QStringList formats() const override { return {type_}; }
    bool hasFormat(const QString& type) const override { return type == type_; }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override {
        return type == type_ ? QVariant(bytes_) : QVariant();
    }

private:
    QString type_;
    QByteArray bytes_;
};

// The same with the drag's data given as the raw bytes of a text/uri-list,
// which is what a drag from another program carries.
inline bool DropUriList(QWidget* target, const QByteArray& uriList) {
    RawMimeData mime(QStringLiteral("text/uri-list"), uriList);
    return winplat::dragAndDrop(target, mime);
}

inline bool DropFiles(QWidget* target, const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    return DropUrls(target, urls);
}

// Writes the bytes as the file `name` of the folder and drops that file on
// the window, as a user drops a file just saved.
inline void DropNewFile(CWnd& wnd, const QTemporaryDir& dir, const QString& name,
                        const std::string& bytes) {
    const QString path = dir.filePath(name);
    ASSERT_TRUE(testsupport::WriteFile(QFile::encodeName(path).toStdString(), bytes));
    ASSERT_TRUE(DropFiles(Widget(wnd), {path}));
}

// Runs the dialog modally with the action started inside its loop; a dialog
// still open after a while is ended with -2 so that a fault cannot hang.
inline INT_PTR RunModal(CDialog& dlg, std::function<void()> action) {
    QTimer::singleShot(0, [action] { action(); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&dlg] { dlg.EndDialog(-2); });
    guard.start(10000);
    return dlg.DoModal();
}

// The widget of the modal window opened last, when there is one.
inline QWidget* ModalWindow() { return QApplication::activeModalWidget(); }

}  // namespace testdrive
