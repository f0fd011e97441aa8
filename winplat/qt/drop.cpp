/*
 * Keeps the set of drop handles not yet finished: makeDrop adds to it, DragQueryFile checks it
 * before reading a handle, and DragFinish removes from it.
 */
#include <algorithm>
#include <set>

#include "qt_private.h"

namespace {

std::set<HDROP>& liveDrops() {
    static std::set<HDROP> drops;
    return drops;
}

}  // namespace

namespace winplat {

HDROP makeDrop(std::vector<std::string> names) {
    HDROP h = new HDROP__{std::move(names)};
    liveDrops().insert(h);
    return h;
}

bool isLiveDrop(HDROP h) { return liveDrops().count(h) != 0; }

}  // namespace winplat

UINT DragQueryFile(HDROP hDrop, UINT iFile, LPTSTR lpszFile, UINT cch) {
    if (!winplat::isLiveDrop(hDrop)) return 0;
    if (iFile == 0xFFFFFFFFu) return UINT(hDrop->names.size());
    if (iFile >= hDrop->names.size()) return 0;
    const std::string& name = hDrop->names[iFile];
    if (!lpszFile) return UINT(name.size());
    if (cch == 0) return 0;
    // One byte is kept for the terminator: a 10-byte name with cch 8 copies 7 bytes and returns 7.
    const std::size_t n = std::min<std::size_t>(name.size(), cch - 1);
    std::copy(name.begin(), name.begin() + std::ptrdiff_t(n), lpszFile);
    lpszFile[n] = '\0';
    return UINT(n);
}

void DragFinish(HDROP hDrop) {
    // Erasing comes first, so null or an already finished handle is not deleted.
    if (liveDrops().erase(hDrop)) delete hDrop;
}
