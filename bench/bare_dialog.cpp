// The floor of the window benchmarks: a plain Qt dialog with the main
// window's controls at the same places, which takes a drop of files by
// reading their bytes and paints the same grid with one QPainter.
//
//   quillora-bare-dialog [--face FAMILY] [--kind 0|1] [--record N]
//
// --face is the font family the window's faces stand for on this system,
// --kind the triangle drawn (0 bracket quinella, 1 quinella) and --record the
// record of the drop whose grid is drawn, as the window would choose it.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QUrl>
#include <cstring>

#include "bench/grid_ops.h"
#include "odds/grid.h"

namespace {

// Rounds to the nearest whole number, for values that are not negative, by adding half the divisor
// before dividing; the product is taken in 64 bits. 9 points at 96 dpi give (2*9*96 + 72) / 144 =
// 12.
int MulDiv(int n, int num, int den) { return int((2LL * n * num + den) / (2LL * den)); }

// Shows a picture made elsewhere: dropEvent draws the grid into image, and a repaint just copies
// it. Until the first drop image is null and the inside stays white.
class GridFrame : public QFrame {
public:
    explicit GridFrame(QWidget* parent) : QFrame(parent) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(2);
    }
    QImage image;

protected:
    void paintEvent(QPaintEvent* e) override {
        // The base class draws the sunken border; the picture then goes inside contentsRect, the
        // same rectangle whose size dropEvent gives the image.
        QFrame::paintEvent(e);
        QPainter p(this);
        const QRect c = contentsRect();
        if (image.isNull())
            p.fillRect(c, Qt::white);
        else
            p.drawImage(c.topLeft(), image);
    }
};

class BareDialog : public QDialog {
public:
    // Lays the controls out in dialog units, so font, bx_ and by_ must be settled before the first
    // place or label call. dpi is static and so may be used in the initializer list; at 96 dpi the
    // cell font gets 96 * 90 / 720 = 12.
    BareDialog(const QString& face, int kind, int record)
        : kind_(kind), record_(record), cellFont_(bench::GridFont(face, dpi() * 90 / 720)) {
        setWindowTitle(QStringLiteral("Bare dialog"));
        QFont font(face);
        font.setPixelSize(MulDiv(9, dpi(), 72));
        setFont(font);
        const QFontMetrics fm(font);
        // Average letter width, rounded: the width of 52 letters over 26 is twice the average, and
        // adding 1 before halving rounds it. A total of 364 gives (14 + 1) / 2 = 7.
        bx_ = (fm.horizontalAdvance(
                   QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                   26 +
               1) /
              2;
        by_ = fm.height();
        // A horizontal unit is a quarter of bx_, a vertical one an eighth of by_. With 7 and 16
        // the window is 835 by 518 pixels.
        setFixedSize(MulDiv(477, bx_, 4), MulDiv(259, by_, 8));
        setAcceptDrops(true);

        auto* close = new QPushButton(QStringLiteral("閉じる"), this);
        close->setDefault(true);
        place(close, 410, 15, 60, 25);
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        auto* combo = new QComboBox(this);
        QRect r = rect(40, 5, 145, 155);
        // Qt takes the height as that of the closed box, so the 155 units are cut down to the
        // box's own preferred height.
        r.setHeight(std::min(r.height(), combo->sizeHint().height()));
        combo->setGeometry(r);
        label("ﾚｰｽ選択:", 5, 10, 29, 8);
        label("ｵｯｽﾞ種類:", 5, 30, 37, 8);
        label("", 45, 30, 45, 8);
        label("ｵｯｽﾞ発表時刻:", 94, 30, 53, 8);
        label("", 150, 30, 25, 8);
        label("登録頭数:", 180, 30, 37, 8);
        label("", 220, 30, 20, 8);
        label("取消頭数:", 250, 30, 37, 8);
        label("", 290, 30, 20, 8);
        label("ｵｯｽﾞﾃﾞｰﾀﾌｧｲﾙは、解凍してからﾄﾞﾗｯｸﾞ&ﾄﾞﾛｯﾌﾟしてください。", 126, 247, 225, 10);
        grid_ = new GridFrame(this);
        place(grid_, 5, 45, 465, 195);
        place(new QGroupBox(QStringLiteral("連勝の種類"), this), 315, 10, 75, 30);
        auto* bracket = new QPushButton(QStringLiteral("枠連"), this);
        auto* horse = new QPushButton(QStringLiteral("馬連"), this);
        // Auto-exclusive buttons under one parent form a group, so checking one unchecks the
        // other. The table drawn still comes from kind_.
        for (QPushButton* b : {bracket, horse}) {
            b->setCheckable(true);
            b->setAutoExclusive(true);
        }
        bracket->setChecked(true);
        place(bracket, 320, 20, 32, 15);
        place(horse, 355, 20, 32, 15);
        label("ﾃﾞｰﾀ作成日:", 195, 10, 45, 8);
        label("", 245, 10, 45, 8);
    }

protected:
    // Looks at the first URL alone; if that is no local file the drag is not accepted.
    void dragEnterEvent(QDragEnterEvent* e) override {
        const QMimeData* mime = e->mimeData();
        if (!mime->hasUrls() || mime->urls().isEmpty() || !mime->urls().front().isLocalFile())
            return;
        e->setDropAction(Qt::CopyAction);
        e->accept();
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    }
    // Reads whole records from the dropped files in their order into store_, then draws the chosen
    // one into the grid's image. count runs on across the files, so the records of a second file
    // follow those of the first.
    void dropEvent(QDropEvent* e) override {
        e->setDropAction(Qt::CopyAction);
        e->accept();
        int count = 0;
        for (const QUrl& url : e->mimeData()->urls()) {
            const int fd =
                ::open(QFile::encodeName(url.toLocalFile()).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            // The slot test comes before the read, so nothing is written past store_. A short
            // piece at a file's end is not counted, and the next file's first record overwrites
            // it.
            while (count < int(odds::kStoreSlots) &&
                   ::read(fd, store_[count].bytes, odds::kRecordSize) == ssize_t(odds::kRecordSize))
                ++count;
            ::close(fd);
        }
        const QSize size = grid_->contentsRect().size();
        // The image is kept from drop to drop while the frame's size stays the same.
        if (grid_->image.size() != size) grid_->image = QImage(size, QImage::Format_RGB32);
        // The record is capped at the last one read: 5 with three records gives 2, and with none
        // read the index is 0.
        const auto ops = bench::RecordGrid(store_, count, std::min(record_, std::max(0, count - 1)),
                                           odds::TableOfBetKind(kind_),
                                           CRect{0, 0, size.width(), size.height()});
        QPainter p(&grid_->image);
        bench::PaintOps(p, cellFont_, ops);
        p.end();
        // update only schedules a repaint, so the painter has let go of the image before
        // paintEvent draws it.
        grid_->update();
    }

private:
    static int dpi() {
        return QGuiApplication::primaryScreen()
                   ? qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY())
                   : 96;
    }
    // Turns dialog units into pixels, rounding position and size separately.
    QRect rect(int x, int y, int cx, int cy) const {
        return QRect(MulDiv(x, bx_, 4), MulDiv(y, by_, 8), MulDiv(cx, bx_, 4), MulDiv(cy, by_, 8));
    }
    void place(QWidget* w, int x, int y, int cx, int cy) { w->setGeometry(rect(x, y, cx, cy)); }
    // The label is a child of the dialog, which deletes it.
    void label(const char* text, int x, int y, int cx, int cy) {
        place(new QLabel(QString::fromUtf8(text), this), x, y, cx, cy);
    }

    int kind_;
    int record_;
    // Dialog base units in pixels, set by the constructor; rect divides by 4 across and by 8 down.
    int bx_ = 1, by_ = 1;
    GridFrame* grid_ = nullptr;
    QFont cellFont_;
    // Refilled from slot 0 at each drop; the count is not kept, as the picture is already drawn by
    // then.
    odds::RaceRecord store_[odds::kStoreSlots];
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // A fixed style keeps the desktop's theme out of the timings; the application takes ownership
    // of it.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);
    int kind = 0, record = 0;
    QString face = QStringLiteral("monospace");
    // An option needs a value after it, so a last word on its own is not read. The inner ++i steps
    // over the value.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--kind") == 0)
            kind = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--face") == 0)
            face = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--record") == 0)
            record = std::atoi(argv[++i]);
    }
    BareDialog dlg(face, kind, record);
    return dlg.exec();
}
