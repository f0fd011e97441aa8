// What the tool's pictures share: their font and how they are written.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <functional>
#include <string>

namespace qodds {

// The charts' font at a size in pixels: a Japanese face where one is
// installed, so that course names and table names read.
QFont ChartFont(double pixels, bool bold = false);

// A white picture to draw on, width by height pixels.
QImage BlankPicture(int width, int height);

// A picture's title across its top, and below it, smaller and in grey, what
// it shows.
void DrawTitles(QPainter& p, int width, const QString& title, const QString& subtitle);

// A row's or column's number, white on black, as the viewer heads its grid.
void DrawHeading(QPainter& p, const QRectF& box, int number);

// Writes the picture as PNG to path (file-system bytes; "-" standard
// output); false with why when it could not, a full disk included.
bool SavePicture(const QImage& image, const std::string& path, std::string& why);

// Starts the toolkit offscreen, which a painter needs for its fonts (the
// picture is the same whatever the environment names, and needs no
// display), draws the picture and writes it as SavePicture does.
bool DrawAndSave(const std::function<QImage()>& draw, const std::string& path, std::string& why);

}  // namespace qodds
