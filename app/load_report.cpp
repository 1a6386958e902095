/*
 * Builds the texts shown at the end of a batch. Both messages share FileList, which is told
 * through a member pointer whether each line shows a result's Reason or its Warning.
 */
#include "app/load_report.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace zazav {

namespace {

// The heading and a line "name: text" for each file, past kMaxListedFailures lines counted.
QString FileList(QString text, const std::vector<TLoadResult>& files, QString TLoadResult::*said) {
  int listed = 0;
  for (const TLoadResult& f : files) {
    if (listed == kMaxListedFailures) break;
    QString name = QFileInfo(f.FileName).fileName();
    // A name with no file part, such as one ending in a slash, is listed whole.
    if (name.isEmpty()) name = f.FileName;
    text += QStringLiteral("\n%1: %2").arg(name, f.*said);
    ++listed;
  }
  const int rest = static_cast<int>(files.size()) - listed;
  // For example, 25 files give 20 lines and then a count of 5.
  if (rest > 0) text += QCoreApplication::translate("zazav", "\n외 %1개").arg(rest);
  return text;
}

}  // namespace

QString NotAddedMessage(const std::vector<TLoadResult>& failures) {
  if (failures.empty()) return {};
  return FileList(QCoreApplication::translate("zazav", "다음 파일은 추가하지 않았습니다:\n"),
                  failures, &TLoadResult::Reason);
}

QString PartlyReadMessage(const std::vector<TLoadResult>& added) {
  if (added.empty()) return {};
  return FileList(QCoreApplication::translate("zazav", "다음 파일은 일부만 읽었습니다:\n"), added,
                  &TLoadResult::Warning);
}

}  // namespace zazav
