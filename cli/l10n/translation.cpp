#include "cli/l10n/translation.h"

#include <cstdlib>

#include "cli/l10n/l10n.h"

namespace qodds {

// The tables made from cli/l10n/translations/*.ts at build time (cli/CMakeLists.txt).
std::span<const Catalog> ToolCatalogs();

namespace {

const Catalog* chosen = nullptr;

// The tool's lookup, which its modules call too (cli/modules/boundary.h).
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
