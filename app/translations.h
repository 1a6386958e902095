// The languages of the windows: Korean, their own, unless the user's locale asks for English,
// which has its translation built into the program.
#pragma once

#include <QLocale>

namespace zazav {

// Installs the English translation when locale's language is English; the windows stay Korean
// otherwise. Returns whether a translation is in use. Call it before the windows are created.
bool InstallTranslations(const QLocale& locale = QLocale());
// Takes the installed translation away again (the windows made afterwards are Korean).
void RemoveTranslations();

}  // namespace zazav
