/*
 * Looks up dialogs, icons, the version and strings in one registered module, held as a plain
 * pointer for the whole program. Without a module, or for an unknown id, a lookup gives nullptr or
 * an empty text.
 */
#include "winplat/base/resource.h"

#include "winplat/base/cstring.h"

namespace winplat {

namespace {
const ResourceModule* g_module = nullptr;
}

void RegisterResources(const ResourceModule* module) { g_module = module; }

const ResourceModule* Resources() { return g_module; }

const DialogTemplate* FindDialog(UINT id) {
    if (!g_module) return nullptr;
    auto it = g_module->dialogs.find(id);
    // Points into the module's own map, so it is valid only as long as that entry is.
    return it == g_module->dialogs.end() ? nullptr : &it->second;
}

const VersionInfo* FindVersion() { return g_module ? &g_module->version : nullptr; }

const std::vector<IconImage>* FindIcon(UINT id) {
    if (!g_module) return nullptr;
    auto it = g_module->icons.find(id);
    return it == g_module->icons.end() ? nullptr : &it->second;
}

}  // namespace winplat

BOOL CString::LoadString(UINT nID) {
    const winplat::ResourceModule* module = winplat::Resources();
    if (module) {
        auto it = module->strings.find(nID);
        if (it != module->strings.end()) {
            m_s = it->second;
            // An entry whose text is empty reports FALSE, just like a missing one.
            return !m_s.empty();
        }
    }
    m_s.clear();
    return FALSE;
}
