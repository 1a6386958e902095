#include "app/load_report.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace zazav {

QString NotAddedMessage(const std::vector<TLoadResult>& failures) {
  if (failures.empty()) return {};
  QString text = QCoreApplication::translate("zazav", "다음 파일은 추가하지 않았습니다:\n");
  int listed = 0;
  for (const TLoadResult& f : failures) {
    if (listed == kMaxListedFailures) break;
    QString name = QFileInfo(f.FileName).fileName();
    if (name.isEmpty()) name = f.FileName;
    text += QStringLiteral("\n%1: %2").arg(name, f.Reason);
    ++listed;
  }
  const int rest = static_cast<int>(failures.size()) - listed;
  if (rest > 0) text += QCoreApplication::translate("zazav", "\n외 %1개").arg(rest);
  return text;
}

}  // namespace zazav
