/*
 * Lists the GIF test suite's files under the data directory set by ZAZAV_TEST_DATA_DIR; directory
 * entries come in no set order, so they are sorted for repeatable tests.
 */
#include "support/corpus.h"

#include <algorithm>

namespace zazav {

std::filesystem::path GifSuiteDir() {
  return std::filesystem::path(ZAZAV_TEST_DATA_DIR) / "gif-test-suite" / "gifs";
}

std::vector<std::filesystem::path> GifSuiteFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(GifSuiteDir())) {
    if (entry.path().extension() == ".gif") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace zazav
