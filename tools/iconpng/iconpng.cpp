/*
 * Turns the text lines of an XPM image into pixels, enlarges them by whole factors and packs them
 * into the bytes of a PNG file. ReadXpm builds a palette from the colour lines and looks up each
 * pixel of the rows in it. EncodePng lays the pixels out as scanlines, wraps them in a zlib stream
 * and puts that between the header and end chunks. The one state kept between calls is the
 * constant CRC table.
 */
#include "tools/iconpng/iconpng.h"

#include <array>
#include <map>
#include <sstream>

namespace iconpng {

namespace {

// The result has the layout of Rgba pixels: "c #FF8000" gives 0xFFFF8000, opaque, and "c None"
// gives 0, fully transparent. Colour names such as "red" are not looked up and give nullopt.
std::optional<std::uint32_t> ParseColour(const std::string& colours) {
    // "c #RRGGBB" or "c None"; other visuals of the line are ignored.
    std::istringstream in(colours);
    std::string key, value;
    while (in >> key >> value) {
        if (key != "c") continue;
        if (value == "None" || value == "none") return 0u;
        if (value.size() == 7 && value[0] == '#') {
            try {
                return 0xFF000000u | std::uint32_t(std::stoul(value.substr(1), nullptr, 16));
            } catch (...) {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// The table holds the CRC of each single byte, lowest bit first, and is built on the first call.
// The value is inverted on entry and on exit, so an earlier result passed as crc continues that
// checksum.
std::uint32_t Crc32(const std::string& data, std::uint32_t crc = 0) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (unsigned char b : data) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutBe32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xFF));
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
    // The length counts the data alone, while the CRC covers the four type letters as well, hence
    // the joined body.
    PutBe32(out, std::uint32_t(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    PutBe32(out, Crc32(body));
}

// A zlib stream of stored (uncompressed) blocks: the icons are small, and
// this keeps the tool free of libraries.
std::string ZlibStored(const std::string& raw) {
    std::string out = "\x78\x01";
    std::size_t pos = 0;
    do {
        // A stored block's length has 16 bits, so longer data is split: a 128 × 128 icon has 128 *
        // 513 = 65664 raw bytes, written as blocks of 65535 and 129. Empty data still gets one
        // block, marked last.
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        const bool last = pos + n == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(char(n & 0xFF));
        out.push_back(char(n >> 8));
        // The length is repeated with its bits inverted, as the format demands.
        out.push_back(char(~n & 0xFF));
        out.push_back(char((~n >> 8) & 0xFF));
        out.append(raw, pos, n);
        pos += n;
    } while (pos < raw.size());
    // Adler-32 of the uncompressed bytes, which ends the stream, high byte first.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBe32(out, (b << 16) | a);
    return out;
}

}  // namespace

std::optional<Rgba> ReadXpm(const std::vector<std::string>& lines) {
    if (lines.empty()) return std::nullopt;
    int w = 0, h = 0, colours = 0, cpp = 0;
    {
        std::istringstream head(lines[0]);
        if (!(head >> w >> h >> colours >> cpp)) return std::nullopt;
    }
    if (w <= 0 || h <= 0 || colours <= 0 || cpp <= 0 || lines.size() < std::size_t(1 + colours + h))
        return std::nullopt;
    std::map<std::string, std::uint32_t> palette;
    for (int i = 0; i < colours; ++i) {
        const std::string& line = lines[std::size_t(1 + i)];
        if (line.size() < std::size_t(cpp)) return std::nullopt;
        // The key is cut off by position, since a space may be one of its characters.
        const auto colour = ParseColour(line.substr(std::size_t(cpp)));
        if (!colour) return std::nullopt;
        palette[line.substr(0, std::size_t(cpp))] = *colour;
    }
    Rgba img;
    img.width = w;
    img.height = h;
    img.pixels.reserve(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const std::string& row = lines[std::size_t(1 + colours + y)];
        // A row must hold exactly w keys of cpp characters, which keeps the substr calls below in
        // range.
        if (row.size() != std::size_t(w) * std::size_t(cpp)) return std::nullopt;
        for (int x = 0; x < w; ++x) {
            auto it = palette.find(row.substr(std::size_t(x * cpp), std::size_t(cpp)));
            if (it == palette.end()) return std::nullopt;
            img.pixels.push_back(it->second);
        }
    }
    return img;
}

// The factor must be at least 1. With factor 3, output columns 3 to 5 all read source column 1.
Rgba Enlarge(const Rgba& image, int factor) {
    Rgba out;
    out.width = image.width * factor;
    out.height = image.height * factor;
    out.pixels.resize(std::size_t(out.width) * std::size_t(out.height));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels[std::size_t(y * out.width + x)] =
                image.pixels[std::size_t((y / factor) * image.width + x / factor)];
    return out;
}

std::string EncodePng(const Rgba& image) {
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    PutBe32(ihdr, std::uint32_t(image.width));
    PutBe32(ihdr, std::uint32_t(image.height));
    // The explicit length is needed because the literal contains zero bytes.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, no interlace
    PutChunk(out, "IHDR", ihdr);
    std::string raw;
    raw.reserve(std::size_t(image.height) * (1 + 4 * std::size_t(image.width)));
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.pixels[std::size_t(y * image.width + x)];
            // PNG wants the bytes in the order R, G, B, A, while the pixel holds alpha on top.
            raw.push_back(char((p >> 16) & 0xFF));
            raw.push_back(char((p >> 8) & 0xFF));
            raw.push_back(char(p & 0xFF));
            raw.push_back(char(p >> 24));
        }
    }
    PutChunk(out, "IDAT", ZlibStored(raw));
    PutChunk(out, "IEND", "");
    return out;
}

}  // namespace iconpng
