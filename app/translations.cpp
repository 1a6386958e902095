#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstddef>
#include <memory>

namespace zazav {

// translations/zazav_en.ts as lrelease compiles it (made when the program is built).
extern const unsigned char kEnglishTranslation[];
extern const std::size_t kEnglishTranslationSize;

namespace {

std::unique_ptr<QTranslator>& Installed() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

}  // namespace

bool LoadQtTranslations(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QLocale(QLocale::Korean, QLocale::SouthKorea), QStringLiteral("qt"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

bool InstallTranslations(const QLocale& locale) {
  RemoveTranslations();
  if (locale.language() != QLocale::English) return false;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(kEnglishTranslation, static_cast<int>(kEnglishTranslationSize))) {
    return false;
  }
  QCoreApplication::installTranslator(translator.get());
  Installed() = std::move(translator);
  return true;
}

void RemoveTranslations() {
  if (Installed()) QCoreApplication::removeTranslator(Installed().get());
  Installed().reset();
}

}  // namespace zazav
