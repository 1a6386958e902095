// Window fonts that show Hangul: the family a window asks for when it is installed, else the
// closest installed Korean gothic face, never a font without Hangul.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace zazav {

// The first of families that is installed and covers Korean; else the first installed of the
// common Korean gothic faces (Gulim, Dotum, Nanum Gothic, Noto Sans CJK KR, ...); else any
// installed family that covers Korean; else the first of families.
QString KoreanFontFamily(const QStringList& families);

// That family at pixelSize pixels, with the rest of the list and the gothic faces as fallbacks.
QFont KoreanFont(const QStringList& families, int pixelSize);

}  // namespace zazav
