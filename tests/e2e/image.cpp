/*
 * Decodes X window dumps into RGB pixels and judges areas of the resulting pictures. FromXwd
 * builds the Image that the functions below read. LargestWhiteRect searches for an area, while
 * CheckTextBox and CheckPlain judge a given one and answer with a description of the mismatch, or
 * nothing. Image::at and Image::set do not check their position, so loops here keep within the
 * picture or ask Contains first.
 */
#include "image.h"

#include <X11/XWDFile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stack>

namespace e2e {

std::string ToString(Rgb c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

namespace {

// Header fields are stored most significant byte first, whatever order the pixels use. The caller
// makes sure that four bytes exist from at onwards.
std::uint32_t Be32(const std::string& s, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data() + at);
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Scales a masked channel to 0..255.
int Channel(std::uint32_t pixel, std::uint32_t mask) {
    // A mask without a set bit would keep the search for its lowest bit from ending.
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const std::uint32_t max = mask >> shift;
    // With mask 0x7C00 the shift is 10 and max is 31, so a raw 16 becomes 16 * 255 / 31 = 131 and
    // 31 becomes 255.
    return int(((pixel & mask) >> shift) * 255 / max);
}

int MaxDiff(Rgb a, Rgb b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// The ends may come in either order, as text can be darker or lighter than its background. Ends
// 224 and 0 with tolerance 12 accept -12 to 236.
bool Between(int v, int a, int b, int tol) {
    return v >= std::min(a, b) - tol && v <= std::max(a, b) + tol;
}

}  // namespace

std::optional<Image> Image::FromXwd(const std::string& bytes, std::string* error) {
    auto fail = [&](const char* why) {
        *error = why;
        return std::optional<Image>();
    };
    // Comes before the fields are read: the highest index used, 19, ends at byte 79 of the
    // 100-byte header.
    if (bytes.size() < sz_XWDheader) return fail("xwd dump too short");
    auto field = [&](int index) { return Be32(bytes, std::size_t(index) * 4); };
    const std::uint32_t headerSize = field(0), version = field(1), format = field(2);
    const int w = int(field(4)), h = int(field(5));
    const std::uint32_t byteOrder = field(7), bpp = field(11), bytesPerLine = field(12);
    const std::uint32_t redMask = field(14), greenMask = field(15), blueMask = field(16);
    const std::uint32_t ncolors = field(19);
    if (version != XWD_FILE_VERSION || format != 2 /* ZPixmap */)
        return fail("xwd dump is not a ZPixmap of version 7");
    if (bpp != 32 && bpp != 24) return fail("xwd dump is not 24 or 32 bits a pixel");
    // The header size counts the window name stored after the fixed fields; the colour table lies
    // between that and the pixels.
    const std::size_t data = std::size_t(headerSize) + std::size_t(ncolors) * sz_XWDColor;
    if (bytes.size() < data + std::size_t(bytesPerLine) * std::size_t(h))
        return fail("xwd dump shorter than its pixels");

    Image img(w, h);
    const auto* base = reinterpret_cast<const unsigned char*>(bytes.data() + data);
    const std::size_t step = bpp / 8;
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = base + std::size_t(y) * bytesPerLine;
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = row + std::size_t(x) * step;
            std::uint32_t v = 0;
            for (std::size_t i = 0; i < step; ++i) {
                // The first byte taken must be the most significant one. With LSBFirst, the bytes
                // 10 20 30 00 (hex) are taken from the last and give 0x00302010.
                const std::size_t k = byteOrder == 0 /* LSBFirst */ ? step - 1 - i : i;
                v = (v << 8) | p[k];
            }
            img.set(x, y, {Channel(v, redMask), Channel(v, greenMask), Channel(v, blueMask)});
        }
    }
    return img;
}

bool Image::WritePpm(const std::string& path) const {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", w_, h_);
    for (const Rgb& c : px_) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(c.r),
                                      static_cast<unsigned char>(c.g),
                                      static_cast<unsigned char>(c.b)};
        std::fwrite(rgb, 1, 3, f);
    }
    return std::fclose(f) == 0;
}

std::optional<Rect> LargestWhiteRect(const Image& img) {
    // Largest rectangle under the histogram of white columns ending at each
    // row, row by row.
    std::vector<int> height(std::size_t(img.width()) + 1, 0);
    Rect best;
    long bestArea = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x)
            height[std::size_t(x)] = img.at(x, y) == kWhite ? height[std::size_t(x)] + 1 : 0;
        // Columns whose rectangles can still grow to the right, their heights rising strictly from
        // the bottom of the stack to the top.
        std::stack<int> open;
        for (int x = 0; x <= img.width(); ++x) {
            // The extra column past the right edge has height 0 and so closes all columns still
            // open.
            const int hx = x < img.width() ? height[std::size_t(x)] : 0;
            // Equal heights are popped too, and the last of them gets the full width: heights 2, 2
            // give area 2 at x = 1, then 4 at x = 2.
            while (!open.empty() && height[std::size_t(open.top())] >= hx) {
                const int hTop = height[std::size_t(open.top())];
                open.pop();
                const int left = open.empty() ? 0 : open.top() + 1;
                const long area = long(hTop) * long(x - left);
                if (area > bestArea) {
                    bestArea = area;
                    best = {left, y - hTop + 1, x - left, hTop};
                }
            }
            open.push(x);
        }
    }
    if (bestArea == 0) return std::nullopt;
    return best;
}

// The start pixel counts, so the result is 0 when it has another colour or lies outside. The step
// must not be (0, 0), or a match would never end.
int RunLength(const Image& img, int x, int y, int dx, int dy, Rgb c) {
    int n = 0;
    while (img.Contains(x, y) && img.at(x, y) == c) {
        ++n;
        x += dx;
        y += dy;
    }
    return n;
}

std::optional<std::string> CheckTextBox(const Image& img, Rect box, Rgb bg, Rgb fg, int minFull) {
    constexpr int kBlendTolerance = 12;
    constexpr int kNearText = 48;
    constexpr int kNearBackground = 6;
    int foreign = 0, nearFg = 0, leaning = 0, nearBg = 0;
    std::optional<Rgb> firstForeign;
    for (int y = box.y; y < box.y + box.h; ++y) {
        for (int x = box.x; x < box.x + box.w; ++x) {
            if (!img.Contains(x, y)) return "box reaches off the screen";
            const Rgb p = img.at(x, y);
            // Each channel is tested by itself, so a pixel whose channels are mixed in different
            // proportions still counts as a blend.
            const bool blend = Between(p.r, bg.r, fg.r, kBlendTolerance) &&
                               Between(p.g, bg.g, fg.g, kBlendTolerance) &&
                               Between(p.b, bg.b, fg.b, kBlendTolerance);
            if (!blend) {
                ++foreign;
                if (!firstForeign) firstForeign = p;
            }
            if (MaxDiff(p, fg) <= kNearText) ++nearFg;
            if (blend && MaxDiff(p, fg) < MaxDiff(p, bg)) ++leaning;
            if (MaxDiff(p, bg) <= kNearBackground) ++nearBg;
        }
    }
    const int area = box.w * box.h;
    std::string what;
    // Foreign pixels may make up 1 % of the box, or 2 pixels if that is more: a 20 x 12 box allows
    // 2, one of 1000 pixels allows 10.
    if (foreign > std::max(2, area / 100))
        what += std::to_string(foreign) + " pixels neither background nor text, first " +
                ToString(*firstForeign) + "; ";
    if (nearFg < minFull || leaning < 4)
        what += "only " + std::to_string(nearFg) + " pixels in the text colour and " +
                std::to_string(leaning) + " nearer to it than to the background; ";
    // Three tenths must be background: 72 of 240 pixels pass, 71 do not.
    if (nearBg * 10 < area * 3)
        what += "only " + std::to_string(nearBg) + " of " + std::to_string(area) +
                " pixels in the background colour; ";
    if (what.empty()) return std::nullopt;
    return "want text " + ToString(fg) + " on " + ToString(bg) + ": " + what;
}

std::optional<std::string> CheckPlain(const Image& img, Rect box, Rgb c) {
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x) {
            if (!img.Contains(x, y)) return "area reaches off the screen";
            if (!(img.at(x, y) == c))
                return "want plain " + ToString(c) + ", found " + ToString(img.at(x, y)) +
                       " at screen (" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
    return std::nullopt;
}

}  // namespace e2e
