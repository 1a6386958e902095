// Qt's own texts (standard buttons, file dialogs, the overwrite question) in Korean, to match the
// program's.
#pragma once

class QCoreApplication;

namespace zazav {

// Installs Qt's Korean translations (Debian's qt6-translations-l10n) on app; returns false,
// changing nothing, when they are not installed.
bool LoadQtTranslations(QCoreApplication& app);

}  // namespace zazav
