// The row order of a GIF frame: top to bottom, or the four interlace passes.
#pragma once

#include <cstdint>

namespace zazav {

// The rows of a frame in the order GIF stores them: top to bottom, or the four interlace passes
// (rows 0, 8, 16, ...; 4, 12, ...; 2, 6, ...; 1, 3, 5, ...), passes that start below the frame
// being skipped.
class TInterlaceRows {
 public:
  TInterlaceRows(int64_t height, bool interlaced) : height_(height), interlaced_(interlaced) {}

  // Stores the next row and returns true, or returns false when every row was given.
  bool Next(int64_t& row) {
    if (!interlaced_) {
      if (row_ >= height_) return false;
      row = row_++;
      return true;
    }
    while (row_ >= height_) {
      if (++pass_ >= 4) return false;
      row_ = kPassStart[pass_];
    }
    row = row_;
    row_ += kPassStep[pass_];
    return true;
  }

 private:
  static constexpr int64_t kPassStart[4] = {0, 4, 2, 1};
  static constexpr int64_t kPassStep[4] = {8, 8, 4, 2};

  int64_t height_;
  bool interlaced_;
  int pass_ = 0;
  int64_t row_ = 0;
};

}  // namespace zazav
