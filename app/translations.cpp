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

// Qt's file dialogs name a folder's type ("Folder", "Drive", ...) in the context
// QAbstractFileIconProvider, which Qt's Korean catalogue leaves out; its QFileDialog context has
// the same words. This answers the one context from the other.
class TFileTypeTranslator : public QTranslator {
 public:
  TFileTypeTranslator(const QTranslator* qt, QObject* parent) : QTranslator(parent), qt_(qt) {}

  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override {
    if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return QString();
    const QString own = qt_->translate(context, sourceText, disambiguation, n);
    return own.isEmpty() ? qt_->translate("QFileDialog", sourceText, nullptr, n) : own;
  }
  bool isEmpty() const override { return false; }

 private:
  const QTranslator* qt_;
};

}  // namespace

bool LoadQtTranslations(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QLocale(QLocale::Korean, QLocale::SouthKorea), QStringLiteral("qt"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  QCoreApplication::installTranslator(new TFileTypeTranslator(translator, translator));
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
