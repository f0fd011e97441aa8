// The translation of the tool's texts: the language the environment asks for,
// out of the tables compiled into the tool.
#pragma once

namespace qodds {

// Chooses the translation for the locale's language (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG; see ChooseCatalog in l10n.h). Without one, texts stay
// English. Reads no file and loads no library.
void LoadTranslation();

}  // namespace qodds
