/*
 * Formats banner facts for display: file sizes, colour counts, seconds and frame rates.
 * CheckLineText builds one line per check result, using the result's own value when it has one and
 * the banner's measures otherwise. CheckReportText puts the pass or fail heading above those
 * lines, grouped by verdict.
 */
#include "app/banner_texts.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>

namespace zazav {

QString FileSizeText(int64_t bytes) {
  // Units are decimal steps of 1000 bytes, not 1024.
  if (bytes < 1000) return QStringLiteral("%1 B").arg(bytes);
  // Rounded once, in the unit shown: 999,950 bytes are "1.00 MB", not "1000.0 KB".
  const int64_t tenthsOfKB = (bytes + 50) / 100;
  if (tenthsOfKB < 10000) {
    return QStringLiteral("%1.%2 KB").arg(tenthsOfKB / 10).arg(tenthsOfKB % 10);
  }
  // Example: 1,234,567 bytes give (1234567 + 5000) / 10000 = 123 hundredths, shown as "1.23 MB";
  // the second arg pads 5 to "05".
  const int64_t hundredthsOfMB = (bytes + 5000) / 10000;
  return QStringLiteral("%1.%2 MB")
      .arg(hundredthsOfMB / 100)
      .arg(hundredthsOfMB % 100, 2, 10, QLatin1Char('0'));
}

QString ColorCountText(const TBannerSettings& made) {
  int fewest = made.Colors;
  int most = made.Colors;
  // Per-frame counts, when present, replace Colors. Example: {64, 128, 256} is shown as a range
  // from 64 to 256, while all-equal counts are shown as one number.
  if (!made.FrameColors.empty()) {
    const auto [low, high] = std::minmax_element(made.FrameColors.begin(), made.FrameColors.end());
    fewest = *low;
    most = *high;
  }
  if (fewest == most) return QCoreApplication::translate("zazav", "%1색").arg(most);
  return QCoreApplication::translate("zazav", "%1–%2색").arg(fewest).arg(most);
}

namespace {

// Hundredths of a second as seconds: "12초", "0.3초", "12.35초".
QString SecondsText(int64_t centis) {
  // Formats with two decimals and then drops trailing zeros and a bare point. For example, 1200
  // becomes "12.00", then "12." and finally "12", and 30 becomes "0.30" and then "0.3".
  QString number = QString::number(static_cast<double>(centis) / 100.0, 'f', 2);
  while (number.endsWith(QLatin1Char('0'))) number.chop(1);
  if (number.endsWith(QLatin1Char('.'))) number.chop(1);
  return QCoreApplication::translate("zazav", "%1초").arg(number);
}

// Frames per second shown for a delay of centis hundredths: "3.3".
QString RateText(int64_t centis) {
  // Delays below 1 are taken as 1, so 0 gives "100" rather than a division by zero. For example,
  // 30 gives 3.33 and shows "3.3", and 50 gives "2.0" and shows "2".
  QString number =
      QString::number(100.0 / static_cast<double>(std::max<int64_t>(centis, 1)), 'f', 1);
  if (number.endsWith(QStringLiteral(".0"))) number.chop(2);
  return number;
}

}  // namespace

QString CheckLineText(const TCheckResult& r, const TBannerMeasures& m) {
  QString name;
  QString value;
  QString limit;
  switch (r.Rule) {
    case TCheckRule::crFileSize:
      name = QCoreApplication::translate("zazav", "파일 크기");
      // Each case shows the result's own Value when set and falls back to the matching measure. A
      // set Limit adds the text shown in parentheses.
      value = FileSizeText(r.Value.value_or(m.FileBytes));
      if (r.Limit)
        limit = QCoreApplication::translate("zazav", "%1 이하").arg(FileSizeText(*r.Limit));
      break;
    case TCheckRule::crDimensions:
      name = QCoreApplication::translate("zazav", "크기");
      // A nonzero Value marks the size as one of the standard sizes.
      value = QStringLiteral("%1x%2 ").arg(m.Width).arg(m.Height) +
              (r.Value.value_or(0) != 0 ? QCoreApplication::translate("zazav", "(표준 크기)")
                                        : QCoreApplication::translate("zazav", "(표준 크기 아님)"));
      // A size that is only measured has no list to compare with, so no limit is shown.
      if (r.Verdict != TCheckVerdict::cvMeasure)
        limit = QCoreApplication::translate("zazav", "목록의 크기");
      break;
    case TCheckRule::crFrameCount:
      name = QCoreApplication::translate("zazav", "프레임 수");
      value = QCoreApplication::translate("zazav", "%1장").arg(r.Value.value_or(m.Frames));
      break;
    case TCheckRule::crLoopDuration:
      name = QCoreApplication::translate("zazav", "한 번 재생");
      value = SecondsText(r.Value.value_or(m.LoopCentis));
      break;
    case TCheckRule::crPlays:
      name = QCoreApplication::translate("zazav", "재생 횟수");
      // For plays, total duration and frame rate, an absent Value is not filled in from the
      // measures; it has its own text instead.
      value = r.Value ? QCoreApplication::translate("zazav", "%1회").arg(*r.Value)
                      : QCoreApplication::translate("zazav", "무한");
      if (r.Limit) limit = QCoreApplication::translate("zazav", "%1회 이하").arg(*r.Limit);
      break;
    case TCheckRule::crDuration:
      name = QCoreApplication::translate("zazav", "전체 재생 시간");
      value = r.Value ? SecondsText(*r.Value) : QCoreApplication::translate("zazav", "무한");
      if (r.Limit)
        limit = QCoreApplication::translate("zazav", "%1 이하").arg(SecondsText(*r.Limit));
      break;
    case TCheckRule::crFrameRate:
      name = QCoreApplication::translate("zazav", "가장 빠른 프레임");
      value = r.Value
                  ? QCoreApplication::translate("zazav", "초당 %1프레임").arg(RateText(*r.Value))
                  : QCoreApplication::translate("zazav", "그림 하나");
      if (r.Limit)
        limit = QCoreApplication::translate("zazav", "초당 %1프레임 미만").arg(RateText(*r.Limit));
      break;
    case TCheckRule::crFlashes:
      name = QCoreApplication::translate("zazav", "깜박임");
      value = QCoreApplication::translate("zazav", "초당 %1회")
                  .arg(r.Value.value_or(m.FlashesPerSecond));
      if (r.Limit) limit = QCoreApplication::translate("zazav", "초당 %1회 이하").arg(*r.Limit);
      break;
  }
  // One mark per verdict: fail, pass, or measured only.
  const QString mark = r.Verdict == TCheckVerdict::cvFail   ? QStringLiteral("✗ ")
                       : r.Verdict == TCheckVerdict::cvPass ? QStringLiteral("✓ ")
                                                            : QStringLiteral("· ");
  QString line = mark + name + QStringLiteral(": ") + value;
  if (!limit.isEmpty()) line += QStringLiteral(" (") + limit + QStringLiteral(")");
  return line;
}

QString CheckReportText(const QString& name, const TBannerMeasures& measures,
                        const std::vector<TCheckResult>& results) {
  QStringList lines;
  // The heading's verdict comes from CheckPasses over every result, not from the marks below it.
  lines << name + QStringLiteral(": ") +
               (CheckPasses(results) ? QCoreApplication::translate("zazav", "통과")
                                     : QCoreApplication::translate("zazav", "규칙 위반"));
  // Failures come first, then passes, then plain measures; within each group, results keep their
  // given order.
  for (const TCheckVerdict verdict :
       {TCheckVerdict::cvFail, TCheckVerdict::cvPass, TCheckVerdict::cvMeasure}) {
    for (const TCheckResult& r : results) {
      if (r.Verdict == verdict) lines << QStringLiteral("  ") + CheckLineText(r, measures);
    }
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace zazav
