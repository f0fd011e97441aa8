// quillora-iconpng DIR NAME: writes DIR/SIZExSIZE/apps/NAME.png for the icon
// theme's sizes, each from the window icon's image whose size divides it.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "res/quillora_icon_16.xpm"
#include "res/quillora_icon_32.xpm"
#include "tools/iconpng/iconpng.h"

namespace {

// Copies the C strings between the two pointers, giving ReadXpm the line count that it checks the
// header against.
std::vector<std::string> Lines(const char* const* begin, const char* const* end) {
    return std::vector<std::string>(begin, end);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: quillora-iconpng DIR NAME\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const std::string name = argv[2];
    const auto small =
        iconpng::ReadXpm(Lines(std::begin(quillora_icon_16), std::end(quillora_icon_16)));
    const auto large =
        iconpng::ReadXpm(Lines(std::begin(quillora_icon_32), std::end(quillora_icon_32)));
    if (!small || !large) {
        std::cerr << "quillora-iconpng: the icon's XPM images cannot be read\n";
        return 1;
    }
    for (int size : {16, 32, 48, 64, 128}) {
        // The large image is preferred wherever it fits. With images 16 and 32 pixels wide, size
        // 48 takes the small one three times enlarged, while 64 and 128 take the large one.
        const iconpng::Rgba& source = size % large->width == 0 ? *large : *small;
        if (size % source.width != 0) {
            std::cerr << "quillora-iconpng: no image divides size " << size << "\n";
            return 1;
        }
        const auto sub = dir / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        // The error code keeps create_directories from throwing. A directory that could not be
        // made shows up below, when the file does not open.
        std::error_code ec;
        std::filesystem::create_directories(sub, ec);
        const auto file = sub / (name + ".png");
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << iconpng::EncodePng(iconpng::Enlarge(source, size / source.width));
        // A stream that failed to open or to write stays failed, so this one test covers both.
        // Files of earlier sizes are left in place.
        if (!out.flush()) {
            std::cerr << "quillora-iconpng: cannot write " << file << "\n";
            return 1;
        }
    }
    return 0;
}
