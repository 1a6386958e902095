// Text between two markers of a page.
#pragma once

#include <QString>
#include <QStringView>

namespace zazav {

// The text between the first occurrence of `startText` in `source` and the first occurrence of
// `endText` after it, both searched case-sensitively. An empty start text is found at the very
// beginning; an empty end text is never found. Empty when either marker is missing.
QString ExtractBetween(QStringView source, QStringView startText, QStringView endText);

}  // namespace zazav
