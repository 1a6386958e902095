// Replays every input the fuzzers ever crashed on: each must now decode or fail with
// EInvalidGraphic (under the sanitizer build, without any memory error).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/heif_codec.h"
#include "platform/jpeg.h"
#include "platform/stream.h"

namespace zazav {
namespace {

const std::filesystem::path kRegressions =
    std::filesystem::path(ZAZAV_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "regressions";

template <class Load>
int Replay(const char* fuzzer, Load load) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kRegressions / fuzzer)) {
    SCOPED_TRACE(entry.path().string());
    const std::vector<uint8_t> bytes = ReadWholeFile(entry.path().string());
    try {
      load(bytes);
    } catch (const EInvalidGraphic&) {
    }
    ++count;
  }
  return count;
}

TEST(FuzzRegressions, BmpInputsDecodeOrFailCleanly) {
  EXPECT_GT(Replay("bmp", [](const std::vector<uint8_t>& b) { TBitmap().LoadFromBytes(b); }), 0);
}

TEST(FuzzRegressions, HeifInputsDecodeOrFailCleanly) {
  EXPECT_GT(Replay("heif", [](const std::vector<uint8_t>& b) { DecodeHEIF(b); }), 0);
}

TEST(FuzzRegressions, JpegInputsDecodeOrFailCleanly) {
  Replay("jpeg", [](const std::vector<uint8_t>& b) {
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(b);
    TBitmap bitmap;
    jpeg.AssignTo(&bitmap);
  });
}

TEST(FuzzRegressions, JpegSeedsDecodeCleanly) {
  // The fuzzer's seeds: one small file per colour space and coding the decoder handles.
  int count = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(ZAZAV_TEST_DATA_DIR) / "jpeg")) {
    if (entry.path().extension() != ".jpg") continue;
    SCOPED_TRACE(entry.path().string());
    TJPEGImage jpeg;
    ASSERT_NO_THROW(jpeg.LoadFromBytes(ReadWholeFile(entry.path().string())));
    EXPECT_EQ(jpeg.Warning(), "");
    EXPECT_FALSE(jpeg.Empty());
    ++count;
  }
  EXPECT_GE(count, 10);
}

}  // namespace
}  // namespace zazav
