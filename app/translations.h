// The languages of the windows: Korean, their own, unless the user's locale asks for English,
// which has its translation built into the program; Qt's own texts (standard buttons, file
// dialogs, the overwrite question) in Korean to match them.
#pragma once

#include <QLocale>

class QCoreApplication;

namespace zazav {

// Installs the English translation when locale's language is English; the windows stay Korean
// otherwise. Returns whether a translation is in use. Call it before the windows are created.
bool InstallTranslations(const QLocale& locale = QLocale());
// Takes the installed translation away again (the windows made afterwards are Korean).
void RemoveTranslations();

// Installs Qt's Korean translations (Debian's qt6-translations-l10n) on app; returns false,
// changing nothing, when they are not installed.
bool LoadQtTranslations(QCoreApplication& app);

}  // namespace zazav
