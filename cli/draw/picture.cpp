/*
 * Draws the parts the tool's pictures share and writes them as PNG. DrawAndSave starts the
 * toolkit, calls the caller's draw function and passes the image to SavePicture, which encodes it
 * in memory before it opens the target. DrawTitles and DrawHeading leave their pen set on the
 * painter, so whatever is drawn next must set its own.
 */
#include "cli/draw/picture.h"

#include <QBuffer>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/draw/chart_rules.h"
#include "cli/l10n/l10n.h"
#include "res/quillora_res.h"
#include "winplat/qt/start.h"

namespace qodds {

QFont ChartFont(double pixels, bool bold) {
    QFont font;
    font.setFamilies({"IPAPGothic", "IPAGothic", "Noto Sans CJK JP", "DejaVu Sans"});
    // The size is cut to whole pixels: 12.9 gives 12.
    font.setPixelSize(int(pixels));
    font.setBold(bold);
    return font;
}

QImage BlankPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

void DrawTitles(QPainter& p, int width, const QString& title, const QString& subtitle) {
    p.setPen(Qt::black);
    p.setFont(ChartFont(18, true));
    p.drawText(QRectF(0, 8, width, 26), Qt::AlignHCenter | Qt::AlignVCenter, title);
    p.setFont(ChartFont(12));
    p.setPen(QColor(chart::kSubtitle.r, chart::kSubtitle.g, chart::kSubtitle.b));
    p.drawText(QRectF(0, 34, width, 18), Qt::AlignHCenter | Qt::AlignVCenter, subtitle);
}

void DrawHeading(QPainter& p, const QRectF& box, int number) {
    p.fillRect(box, Qt::black);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, QString::number(number));
}

bool SavePicture(const QImage& image, const std::string& path, std::string& why) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encoding comes before fopen, which empties an existing file, so a picture that fails to
    // encode leaves the old file alone.
    if (!image.save(&buffer, "PNG")) {
        why = L10n::tr("the picture could not be encoded");
        return false;
    }
    // "-" writes standard output, as png -o - does.
    std::FILE* f = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
    if (!f) {
        why = std::strerror(errno);
        return false;
    }
    const bool written =
        std::fwrite(png.constData(), 1, std::size_t(png.size()), f) == std::size_t(png.size());
    const int err = errno;
    // Buffered bytes may fail only here. The call stands left of || so that the file is closed
    // even after a short write; err keeps that write's errno, which closing may change.
    if ((f == stdout ? std::fflush(f) : std::fclose(f)) != 0 || !written) {
        why = std::strerror(written ? errno : err);
        return false;
    }
    return true;
}

bool DrawAndSave(const std::function<QImage()>& draw, const std::string& path, std::string& why) {
    winplat::RegisterResources(&quillora::ProgramResources());
    const winplat::Toolkit toolkit({"quillora-odds", winplat::Screen::Offscreen, false});
    return SavePicture(draw(), path, why);
}

}  // namespace qodds
