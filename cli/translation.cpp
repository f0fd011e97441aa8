#include "cli/translation.h"

#include <cstdlib>

#include "cli/l10n.h"

namespace qodds {

// The tables made from cli/translations/*.ts at build time (cli/CMakeLists.txt).
std::span<const Catalog> ToolCatalogs();

void LoadTranslation() {
    SetTranslation(ChooseCatalog(
        ToolCatalogs(), [](const char* name) -> const char* { return std::getenv(name); }));
}

}  // namespace qodds
