/*
 * EncodePixels gathers runs of equal pixels across the frame, row ends included, and WriteRun
 * chooses how to code each run: the pixel itself, a triangle sequence after a clear, plain pixel
 * codes, or repeats of the longest run code the decoder holds. Every code passes through
 * PutPlainCode, which counts codes since the clear, widens the code width and clears at
 * clearAfter_.
 */
#include "gif/codec/rle_encoder.h"

namespace zazav {

// The loop sets r to a power of two above the root, then Newton steps come down: x = 10 gives r =
// 4, then 3, where the step repeats, so 3.
int64_t TRLEEncoder::IntegerRoot(int64_t x) {
  if (x < 2) return x;
  int64_t r = 1;
  for (int64_t v = x; v != 0; v /= 4) r *= 2;  // r > sqrt(x): Newton's steps come from above
  for (;;) {
    const int64_t b = (x / r + r) / 2;
    if (b == r || b == r + 1) return r;
    r = b;
  }
}

// Whole tables of n codes cover n(n+1)/2 pixels each; the rest needs the smallest k with k(k+1)/2
// ≥ count. With n = 3 and count 10: one table (6 pixels, 3 codes), then 4 pixels need k = 3, so
// the cost is 6.
int64_t TRLEEncoder::TriangleCost(int64_t count, int64_t n) {
  const int64_t full = n * (n + 1) / 2;
  int64_t cost = 0;
  if (full > 0 && count >= full) {
    cost += (count / full) * n;
    count %= full;
  }
  if (count > 0) {
    int64_t k = IntegerRoot(count);
    while (k * (k + 1) >= 2 * count) --k;
    while (k * (k + 1) < 2 * count) ++k;
    cost += k;
  }
  return cost;
}

void TRLEEncoder::PutPlainCode(int code) {
  justCleared_ = false;
  PackCode(code);
  ++codesSinceClear_;
  // With clear code 256 the width grows after 255 codes and again after 255 + 512 = 767.
  if (codesSinceClear_ >= widenAfter_) {
    ++codeWidth_;
    widenAfter_ += 1 << (codeWidth_ - 1);
  }
  if (codesSinceClear_ >= clearAfter_) EmitClearCode();
}

void TRLEEncoder::EmitClearCode() {
  widenAfter_ = widenAfterInit_;
  clearAfter_ = clearAfterInit_;
  codesSinceClear_ = 0;
  longestKnownRun_ = 0;
  // The clear code is packed at the width in force; only afterwards does the width drop back to
  // the start width.
  TGIFEncoder::EmitClearCode();
  codeWidth_ = startCodeWidth_;
}

void TRLEEncoder::RestoreClearLimit() {
  clearAfter_ = clearAfterInit_;
  if (codesSinceClear_ >= clearAfter_) EmitClearCode();
}

void TRLEEncoder::WriteRunFromEmptyTable(int64_t count) {
  SuspendClearLimit();
  knownRunPixel_ = runPixel_;
  int64_t n = 1;
  while (count > 0) {
    if (n == 1) {
      longestKnownRun_ = 1;
      PutPlainCode(runPixel_);
      count -= 1;
    } else if (count >= n) {
      longestKnownRun_ = static_cast<int32_t>(n);
      PutPlainCode(static_cast<int>(firstFreeCode_ + n - 2));
      count -= n;
    } else {
      // The rest is shorter than the next step of the triangle: one known run code ends it.
      longestKnownRun_ += 1;
      PutPlainCode(count == 1 ? runPixel_ : static_cast<int>(firstFreeCode_ + count - 2));
      break;
    }
    n = codesSinceClear_ == 0 ? 1 : n + 1;  // after a clear the triangle starts again
  }
  RestoreClearLimit();
}

void TRLEEncoder::WriteRunPlainOrRestart(int64_t count) {
  // This weighs one clear plus the triangle against one code per pixel. 5 pixels cost 3 + 1 = 4 <
  // 5, so the table restarts; 4 pixels cost 4, so plain codes are used.
  if (TriangleCost(count, runCodeLimit_) + 1 < count) {
    EmitClearCode();
    WriteRunFromEmptyTable(count);
    return;
  }
  for (int64_t i = 0; i < count; ++i) PutPlainCode(runPixel_);
}

void TRLEEncoder::WriteRunWithKnownRuns(int64_t count) {
  int64_t reps = count / longestKnownRun_;
  int64_t left = count % longestKnownRun_;
  int64_t extra = left > 0 ? 1 : 0;
  // If the repeats and the rest would pass the run code limit, only the repeats that fit are kept,
  // and the rest is priced as a clear plus a triangle.
  if (codesSinceClear_ + reps + extra > runCodeLimit_) {
    reps = runCodeLimit_ - codesSinceClear_;
    left = count - reps * longestKnownRun_;
    extra = TriangleCost(left, runCodeLimit_) + 1;
  }
  if (TriangleCost(count, runCodeLimit_) + 1 < reps + extra) {
    EmitClearCode();
    WriteRunFromEmptyTable(count);
    return;
  }
  SuspendClearLimit();
  const int runCode = firstFreeCode_ + longestKnownRun_ - 2;
  for (int64_t i = 0; i < reps; ++i) PutPlainCode(runCode);
  if (left > 0) {
    if (justCleared_) {
      WriteRunFromEmptyTable(left);
    } else {
      PutPlainCode(left == 1 ? runPixel_ : static_cast<int>(firstFreeCode_ + left - 2));
    }
  }
  RestoreClearLimit();
}

void TRLEEncoder::WriteRun(int64_t count) {
  if (count == 1) {
    PutPlainCode(runPixel_);
  } else if (justCleared_) {
    WriteRunFromEmptyTable(count);
  } else if (longestKnownRun_ < 2 || knownRunPixel_ != runPixel_) {
    WriteRunPlainOrRestart(count);
  } else {
    WriteRunWithKnownRuns(count);
  }
}

void TRLEEncoder::EncodePixels() {
  widenAfterInit_ = clearCodeValue_ - 1;
  // With clear code 256, plain codes clear after 254, one short of the widening at 255, so they
  // keep the start width.
  clearAfterInit_ = minCodeSize_ <= 3 ? 9 : clearCodeValue_ - 2;
  runCodeLimit_ = 4095 - firstFreeCode_;
  EmitClearCode();
  runPixel_ = -1;
  int64_t run = 0;
  const uint8_t* p = nullptr;
  const uint8_t* end = nullptr;
  while (NextSegment(p, end)) {
    for (; p != end; ++p) {
      const int32_t c = *p;
      if (c >= pixelLimit_) ColorNotInColorTable();
      if (run > 0 && c != runPixel_) {
        WriteRun(run);
        run = 0;
      }
      if (c == runPixel_) {
        ++run;
      } else {
        runPixel_ = c;
        run = 1;
      }
    }
  }
  WriteRun(run);
}

}  // namespace zazav
