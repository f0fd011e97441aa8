// The translation of the tool's texts, from Qt's translation files.
#pragma once

namespace qodds {

// Loads the translation of the locale's language (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG), if there is one, from beside the program (the build
// tree) or from the installed share folder. Without one, texts stay English.
// No application object is needed: png makes its own later.
void LoadTranslation();

}  // namespace qodds
