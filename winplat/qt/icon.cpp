/*
 * Turns registered icon resources into handles and pixmaps. LoadIcon and LoadImage both go through
 * iconHandle, which makes a handle on first use and then returns the same one for the same id and
 * size. iconPixmap picks or scales the image a handle shows, and GetIconSize reads its dimensions
 * back.
 */
#include <cstdlib>
#include <map>

#include "qt_private.h"

namespace {

struct IconKey {
    UINT id;
    int size;
    bool operator<(const IconKey& o) const { return id != o.id ? id < o.id : size < o.size; }
};

// Icon handles last until the program ends, as the program never frees them.
HICON iconHandle(UINT id, int size) {
    static std::map<IconKey, std::unique_ptr<HICON__>> cache;
    auto it = cache.find({id, size});
    if (it != cache.end()) return it->second.get();
    const auto* images = winplat::FindIcon(id);
    // A failed lookup is not cached, so the id is looked up again on the next call.
    if (!images || images->empty()) return nullptr;
    auto h = std::make_unique<HICON__>();
    for (const winplat::IconImage& img : *images) h->icon.addPixmap(QPixmap(img.xpm.data()));
    h->pixmap = winplat::iconPixmap(id, size);
    // Taken before the move, which leaves h null.
    HICON raw = h.get();
    cache.emplace(IconKey{id, size}, std::move(h));
    return raw;
}

}  // namespace

namespace winplat {

QPixmap iconPixmap(UINT id, int size) {
    const auto* images = FindIcon(id);
    if (!images || images->empty()) return QPixmap();
    const IconImage* best = &images->front();
    for (const IconImage& img : *images) {
        if (img.size == size) return QPixmap(img.xpm.data());
        // A tie keeps the earlier image: for size 24 with images of 16 and 32 in that order, both
        // are 8 away and the 16 is scaled up.
        if (std::abs(img.size - size) < std::abs(best->size - size)) best = &img;
    }
    return QPixmap(best->xpm.data())
        .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace winplat

HICON LoadIcon(HINSTANCE /*hInstance*/, LPCTSTR lpIconName) {
    return iconHandle(UINT(reinterpret_cast<std::uintptr_t>(lpIconName)),
                      GetSystemMetrics(SM_CXICON));
}

HANDLE LoadImage(HINSTANCE /*hInst*/, LPCTSTR name, UINT type, int cx, int cy, UINT fuLoad) {
    if (type != IMAGE_ICON) return nullptr;
    if (cx == 0 && (fuLoad & LR_DEFAULTSIZE)) cx = GetSystemMetrics(SM_CXICON);
    (void)cy;
    // Only the width counts, as icons come out square; one that is still zero or negative becomes
    // 32.
    return iconHandle(UINT(reinterpret_cast<std::uintptr_t>(name)), cx > 0 ? cx : 32);
}

int GetSystemMetrics(int nIndex) {
    switch (nIndex) {
        case SM_CXICON:
        case SM_CYICON:
            return 32;
        case SM_CXSMICON:
        case SM_CYSMICON:
            return 16;
        default:
            return 0;
    }
}

CSize GetIconSize(HICON hIcon) {
    if (!hIcon) return {};
    return {hIcon->pixmap.width(), hIcon->pixmap.height()};
}
