// The folder the open dialog starts in: the folder of the pictures last chosen in it. Every read
// and write of it goes through these two functions, so that it can be kept between runs in one
// place.
#pragma once

#include <QString>

namespace zazav {

// The folder last used; empty when none has been (the dialog then starts where it likes).
QString LastPictureFolder();
// Remembers the folder of a file just chosen.
void RememberPictureFolder(const QString& chosenFile);
// Starts from a folder kept from an earlier run.
void SetLastPictureFolder(const QString& folder);

}  // namespace zazav
