#include "cli/translation.h"

#include <cstdlib>

#include "cli/l10n.h"

namespace qodds {

// The tables made from cli/translations/*.ts at build time (cli/CMakeLists.txt).
std::span<const Catalog> ToolCatalogs();

namespace {

const Catalog* chosen = nullptr;

// The tool's lookup, which its modules call too (cli/modules.h).
std::string Lookup(const char* context, const char* source) {
    const char* t = Find(*chosen, context, source);
    return t ? t : std::string();
}

}  // namespace

void LoadTranslation() {
    chosen = ChooseCatalog(ToolCatalogs(),
                           [](const char* name) -> const char* { return std::getenv(name); });
    if (chosen) SetTranslation(Lookup);
}

}  // namespace qodds
