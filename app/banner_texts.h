// How the windows write a banner's file size and its colours: the same words wherever they are
// shown (the composer window's caption and its line, the settings window, the main window).
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "banner/banner_check.h"
#include "banner/banner_settings.h"

namespace zazav {

// A measured file size, in KB of 1000 bytes and MB of 1000 KB (as the command line's --max-size
// counts them), rounded to the nearest: "812 B", "50.1 KB", "142.3 KB", "1.25 MB".
QString FileSizeText(int64_t bytes);

// The colours per frame a banner was made with: "128색", or the range where frames differ,
// "32–128색" (Colors the most, FrameColors frame by frame).
QString ColorCountText(const TBannerSettings& made);

// One line of a check: the rule's name, its measured value, its limit and its verdict, e.g.
// "✗ 전체 재생 시간: 무한 (30초 이하)" or "· 프레임 수: 12장".
QString CheckLineText(const TCheckResult& result, const TBannerMeasures& measures);

// The check of one file as lines under its name: the failed rules first, then the rules kept,
// then the measures; the first line names the file and says whether it passes.
QString CheckReportText(const QString& name, const TBannerMeasures& measures,
                        const std::vector<TCheckResult>& results);

}  // namespace zazav
