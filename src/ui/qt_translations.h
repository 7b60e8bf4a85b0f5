#pragma once
// Qt's own Japanese texts: the standard dialogs (file, font, colour, print) and the standard
// buttons speak Japanese like the rest of the program, whatever the system's language.

namespace kel::ui {

// Installs Qt's Japanese translations (qtbase_ja from Qt's translations folder, which Debian's
// qt6-translations-l10n package provides) into the application. false when they are not
// installed: the standard dialogs then stay in English. Call once, after the application object
// exists.
bool load_QtTranslations();

}  // namespace kel::ui
