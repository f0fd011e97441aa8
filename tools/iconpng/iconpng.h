// The program's icon as PNG files for the desktop's icon theme, drawn from
// the same XPM images the window shows, enlarged by whole factors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace iconpng {

// Straight RGBA, row by row from the top.
struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB
};

// Reads an XPM image (the lines of its C array); nullopt when malformed.
std::optional<Rgba> ReadXpm(const std::vector<std::string>& lines);
// Each pixel becomes a factor × factor block: no smoothing.
Rgba Enlarge(const Rgba& image, int factor);
// The image as a PNG file's bytes.
std::string EncodePng(const Rgba& image);

}  // namespace iconpng
