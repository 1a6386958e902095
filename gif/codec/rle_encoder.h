// Run-length encoder of GIF image data: codes runs of equal pixels with codes that every standard
// GIF decoder holds at that moment, without a string table of its own.
#pragma once

#include <cstdint>

#include "gif/codec/lzw_encoder.h"

namespace zazav {

// Right after a clear code, the pixel P followed by the codes FirstFreeCode, FirstFreeCode + 1, ...
// makes a decoder define each code as it meets it: FirstFreeCode + n - 2 is a run of n copies of
// P. Runs are written with those codes (1 + 2 + 3 + ... pixels), or with the longest run code the
// decoder already holds.
class TRLEEncoder final : public TGIFEncoder {
 public:
  // Largest integer square root: floor(sqrt(x)) for x >= 0.
  static int64_t IntegerRoot(int64_t x);
  // Codes the triangle sequence needs for count pixels when one table holds at most n run codes.
  static int64_t TriangleCost(int64_t count, int64_t n);

 protected:
  void EmitClearCode() override;
  void EncodePixels() override;

 private:
  void PutPlainCode(int code);
  void SuspendClearLimit() { clearAfter_ = runCodeLimit_; }
  void RestoreClearLimit();
  void WriteRunFromEmptyTable(int64_t count);
  void WriteRunPlainOrRestart(int64_t count);
  void WriteRunWithKnownRuns(int64_t count);
  void WriteRun(int64_t count);

  int32_t runCodeLimit_ = 0;
  int32_t widenAfterInit_ = 0;
  int32_t clearAfterInit_ = 0;
  int32_t runPixel_ = -1;
  int32_t longestKnownRun_ = 0;
  int32_t knownRunPixel_ = -1;
  int32_t codesSinceClear_ = 0;
  int32_t clearAfter_ = 0;
  int32_t widenAfter_ = 0;
};

}  // namespace zazav
