// The program's icon (the same picture as desktop/zazav.svg), drawn in code so that it needs no
// image plugin.
#pragma once

#include <QIcon>

namespace zazav {

QIcon ZazavIcon();

}  // namespace zazav
