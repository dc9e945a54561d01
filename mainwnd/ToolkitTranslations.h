#pragma once
// The toolkit's own texts (the standard buttons of message boxes, the file and folder dialogs)
// in the user's language, chosen by the rule of the string table (platform/Lang.h): Korean for
// a Korean locale, the toolkit's English otherwise. UI thread, after the QApplication exists.

// Installs the toolkit's Korean translation when the user's language is Korean. True when a
// translation was installed; false for English, or when the translation files are missing
// (the toolkit then stays in English).
bool InstallToolkitTranslations();
