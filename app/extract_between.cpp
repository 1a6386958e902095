/*
 * Finds startText, takes what follows it, and returns, as an owned copy, the text before the first
 * endText in that remainder.
 */
#include "app/extract_between.h"

namespace zazav {

QString ExtractBetween(QStringView source, QStringView startText, QStringView endText) {
  const qsizetype start = startText.isEmpty() ? 0 : source.indexOf(startText);
  if (start < 0) return {};
  const QStringView rest = source.mid(start + startText.size());
  if (endText.isEmpty()) return {};
  const qsizetype end = rest.indexOf(endText);
  if (end < 0) return {};
  return rest.left(end).toString();
}

}  // namespace zazav
