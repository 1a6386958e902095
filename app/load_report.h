// The one message that follows a batch of pictures when some of its files were not added.
#pragma once

#include <QString>
#include <vector>

#include "app/picture_loader.h"

namespace zazav {

// Lines listed before the rest are only counted.
inline constexpr int kMaxListedFailures = 20;

// "다음 파일은 추가하지 않았습니다:" and a line "name: reason" for each file (the file's name
// without its folder), in order; past kMaxListedFailures lines the rest are counted. Empty when
// nothing failed.
QString NotAddedMessage(const std::vector<TLoadResult>& failures);

// "다음 파일은 일부만 읽었습니다:" and a line "name: warning" for each picture added with a
// warning, listed as NotAddedMessage lists; empty when there is none.
QString PartlyReadMessage(const std::vector<TLoadResult>& added);

}  // namespace zazav
