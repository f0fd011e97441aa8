// Screenshots as plain RGB pixels, and the pixel checks of the grid.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
std::string ToString(Rgb c);

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kGrey{224, 224, 224};
inline constexpr Rgb kGreen{0, 128, 0};
inline constexpr Rgb kMaroon{128, 0, 0};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kBlue{0, 0, 255};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

class Image {
public:
    Image() = default;
    Image(int w, int h) : w_(w), h_(h), px_(std::size_t(w) * std::size_t(h)) {}

    int width() const { return w_; }
    int height() const { return h_; }
    bool empty() const { return px_.empty(); }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
    Rgb at(int x, int y) const { return px_[std::size_t(y) * std::size_t(w_) + std::size_t(x)]; }
    void set(int x, int y, Rgb c) { px_[std::size_t(y) * std::size_t(w_) + std::size_t(x)] = c; }

    // Reads an X window dump (ZPixmap, true colour, 24 or 32 bits a pixel).
    static std::optional<Image> FromXwd(const std::string& bytes, std::string* error);
    bool WritePpm(const std::string& path) const;

private:
    int w_ = 0, h_ = 0;
    std::vector<Rgb> px_;
};

// The largest rectangle of pure white: where the empty grid is.
std::optional<Rect> LargestWhiteRect(const Image& img);

// Length of the run of pixels of colour c from (x, y) in the direction (dx, dy).
int RunLength(const Image& img, int x, int y, int dx, int dy, Rgb c);

// What a box of text drawn with an opaque background looks like: nearly all
// of it in the background colour or a blend towards the text colour, some
// pixels nearer the text colour than the background, and at least minFull
// close to the text colour itself. Returns a description of what is wrong,
// or nothing when the box matches.
std::optional<std::string> CheckTextBox(const Image& img, Rect box, Rgb bg, Rgb fg, int minFull);
// Every pixel of the rectangle in one colour.
std::optional<std::string> CheckPlain(const Image& img, Rect box, Rgb c);

}  // namespace e2e
