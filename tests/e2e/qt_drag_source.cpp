// A drag source made with the toolkit itself, as many file managers are: a
// small window that drags the files it was given once the mouse is pressed
// on it.
//
//   quillora-e2e-qt-drag FILE...
//
// It prints "dragging" once the drag has the pointer, "action N" each time
// the target under the pointer answers with another action (1 a copy: the
// drop is taken there), and "result N", the drop action the drag ended
// with; and stays: a target may read the names after the drop, and a source
// gone by then would not answer. It ends when it is stopped.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class Source : public QWidget {
public:
    explicit Source(QList<QUrl> urls) : urls_(std::move(urls)) {}

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setUrls(urls_);
        drag->setMimeData(mime);
        QObject::connect(drag, &QDrag::actionChanged, [](Qt::DropAction action) {
            std::printf("action %d\n", int(action));
            std::fflush(stdout);
        });
        // Run by the drag's own loop, which has the pointer by then.
        QTimer::singleShot(0, [] {
            std::printf("dragging\n");
            std::fflush(stdout);
        });
        const Qt::DropAction result = drag->exec(Qt::CopyAction);
        std::printf("result %d\n", int(result));
        std::fflush(stdout);
    }

private:
    QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i) urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    if (urls.isEmpty()) {
        std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
        return 1;
    }
    Source w(urls);
    w.setWindowTitle(QStringLiteral("quillora-e2e-qt-drag"));
    w.resize(120, 120);
    w.show();
    return app.exec();
}
