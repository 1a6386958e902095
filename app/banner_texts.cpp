#include "app/banner_texts.h"

#include <QCoreApplication>
#include <algorithm>

namespace zazav {

QString FileSizeText(int64_t bytes) {
  if (bytes < 1000) return QStringLiteral("%1 B").arg(bytes);
  // Rounded once, in the unit shown: 999,950 bytes are "1.00 MB", not "1000.0 KB".
  const int64_t tenthsOfKB = (bytes + 50) / 100;
  if (tenthsOfKB < 10000) {
    return QStringLiteral("%1.%2 KB").arg(tenthsOfKB / 10).arg(tenthsOfKB % 10);
  }
  const int64_t hundredthsOfMB = (bytes + 5000) / 10000;
  return QStringLiteral("%1.%2 MB")
      .arg(hundredthsOfMB / 100)
      .arg(hundredthsOfMB % 100, 2, 10, QLatin1Char('0'));
}

QString ColorCountText(const TBannerSettings& made) {
  int fewest = made.Colors;
  int most = made.Colors;
  if (!made.FrameColors.empty()) {
    const auto [low, high] = std::minmax_element(made.FrameColors.begin(), made.FrameColors.end());
    fewest = *low;
    most = *high;
  }
  if (fewest == most) return QCoreApplication::translate("zazav", "%1색").arg(most);
  return QCoreApplication::translate("zazav", "%1–%2색").arg(fewest).arg(most);
}

}  // namespace zazav
