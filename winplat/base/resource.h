// The program's resources: dialog templates, the string table and icons. The
// program registers its module before start; tests may register their own.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "winplat/base/wintypes.h"

namespace winplat {

enum class ControlClass { Button, Static, ComboBox };

struct DialogItem {
    ControlClass cls;
    std::string text;  // CP932; for an icon static the icon's resource id in decimal
    int id;
    DWORD style;
    int x, y, cx, cy;  // dialog units
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::string title;                 // CP932
    int pointSize = 9;
    std::string face;  // CP932
    std::vector<DialogItem> items;
};

// One image of an icon as XPM text lines.
struct IconImage {
    int size;
    std::vector<const char*> xpm;
};

// The version resource, with the names the desktop knows the program by.
struct VersionInfo {
    std::string fileVersion;     // "1.0.1.0"
    std::string productVersion;  // "1.0.1.0"
    std::string internalName;    // the program's file name, e.g. for the window class
    std::string desktopId;       // the id of its desktop entry, without ".desktop"
};

struct ResourceModule {
    VersionInfo version;
    std::map<UINT, DialogTemplate> dialogs;
    std::map<UINT, std::string> strings;  // CP932
    std::map<UINT, std::vector<IconImage>> icons;
};

// The module stays owned by the caller and must outlive its use.
void RegisterResources(const ResourceModule* module);
const ResourceModule* Resources();

const DialogTemplate* FindDialog(UINT id);
// The registered module's version resource; nullptr without a module.
const VersionInfo* FindVersion();
const std::vector<IconImage>* FindIcon(UINT id);

// The system's own text of a window-menu command, CP932.
LPCTSTR SystemMenuText(UINT command);

}  // namespace winplat
