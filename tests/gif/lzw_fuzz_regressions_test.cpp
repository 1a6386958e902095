// Replays every input the GIF fuzzer ever found a fault with.
#include <gtest/gtest.h>

#include <filesystem>

#include "lzw_fuzz_check.h"
#include "platform/stream.h"

namespace zazav {
namespace {

// Each file in the fuzzer's GIF regression folder is fed to the same checks the fuzzer runs.
TEST(GIFFuzzRegressions, EveryFindingPassesTheFuzzChecks) {
  const std::filesystem::path dir =
      std::filesystem::path(ZAZAV_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "regressions" / "gif";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    // Directories and other non-regular entries are skipped, as are names starting with a dot.
    if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.') continue;
    const std::vector<uint8_t> bytes = ReadWholeFile(entry.path().string());
    // An empty string means every check held; otherwise the message is shown with the file name.
    EXPECT_EQ(testing::CheckGIFInput(bytes.data(), bytes.size()), "") << entry.path().filename();
  }
}

}  // namespace
}  // namespace zazav
