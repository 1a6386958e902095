// What zazav-cli check prints about one GIF banner: a line per rule or measure, or one JSON object.
#pragma once

#include <string>
#include <vector>

#include "banner/banner_check.h"

namespace zazav {

struct TCheckReport {
  std::string File;
  const TAdTargetRules* Rules = nullptr;  // the target checked against (atNone: none)
  TBannerMeasures Measures;
  std::vector<TCheckResult> Results;
  std::vector<std::string> Warnings;  // what the reader tolerated
  std::string Error;                  // why the file cannot be read or checked; empty when it was
};

// "FILE: pass" (or "fail"), then a line per result, then the reader's warnings; a file that could
// not be checked: "FILE: cannot be checked: ERROR".
std::string FormatCheckText(const TCheckReport& report);
// One JSON object on one line, followed by a newline.
std::string FormatCheckJson(const TCheckReport& report);

// A duration in hundredths of a second as seconds: "12 s", "0.3 s", "0.05 s".
std::string SecondsText(int64_t centis);

}  // namespace zazav
