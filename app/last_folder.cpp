/*
 * Keeps the folder in one function-local static that the three functions read and write.
 */
#include "app/last_folder.h"

#include <QFileInfo>

namespace zazav {

namespace {

QString& Folder() {
  static QString folder;
  return folder;
}

}  // namespace

QString LastPictureFolder() {
  return Folder();
}

void RememberPictureFolder(const QString& chosenFile) {
  const QString folder = QFileInfo(chosenFile).absolutePath();
  // A name with no folder part leaves the remembered folder unchanged.
  if (!folder.isEmpty()) Folder() = folder;
}

void SetLastPictureFolder(const QString& folder) {
  Folder() = folder;
}

}  // namespace zazav
