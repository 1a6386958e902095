/*
 * Picks a family that shows Hangul by checking names against Qt's list of families that support
 * the Korean writing system: first the caller's names, then a fixed list of gothic faces. It then
 * builds a QFont whose family list begins with that choice.
 */
#include "app/korean_font.h"

#include <QFontDatabase>

namespace zazav {

namespace {

const QStringList& GothicFaces() {
  static const QStringList faces{
      QStringLiteral("굴림"),
      QStringLiteral("Gulim"),
      QStringLiteral("돋움"),
      QStringLiteral("Dotum"),
      QStringLiteral("NanumGothic"),
      QStringLiteral("나눔고딕"),
      QStringLiteral("NanumBarunGothic"),
      QStringLiteral("Noto Sans CJK KR"),
      QStringLiteral("Noto Sans KR"),
      QStringLiteral("UnDotum"),
      QStringLiteral("Baekmuk Gulim"),
      QStringLiteral("Malgun Gothic"),
  };
  return faces;
}

}  // namespace

QString KoreanFontFamily(const QStringList& families) {
  const QStringList korean = QFontDatabase::families(QFontDatabase::Korean);
  // Matching ignores letter case, but the name is returned as the caller or the list spells it.
  for (const QStringList* list : {&families, &GothicFaces()}) {
    for (const QString& family : *list) {
      if (korean.contains(family, Qt::CaseInsensitive)) return family;
    }
  }
  if (!korean.isEmpty()) return korean.first();
  return families.isEmpty() ? QString() : families.first();
}

QFont KoreanFont(const QStringList& families, int pixelSize) {
  QFont font;
  // The chosen family comes first, then every other name once, so Qt can fall back along the list.
  QStringList all{KoreanFontFamily(families)};
  for (const QStringList* list : {&families, &GothicFaces()}) {
    for (const QString& family : *list) {
      if (!all.contains(family, Qt::CaseInsensitive)) all << family;
    }
  }
  font.setFamilies(all);
  font.setPixelSize(pixelSize);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

}  // namespace zazav
