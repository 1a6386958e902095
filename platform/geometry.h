/*
 * Integer points and rectangles whose Right and Bottom are exclusive.
 */
#pragma once

#include <algorithm>

namespace zazav {

struct TPoint {
  int X = 0, Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// A rectangle; Right and Bottom are exclusive.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

constexpr TRect Rect(int left, int top, int right, int bottom) {
  return {left, top, right, bottom};
}

inline TRect IntersectRect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  // Rectangles that only touch, e.g. (0,0,10,10) and (10,0,20,10), give Left = Right = 10, which
  // is empty, so the all-zero rectangle is returned.
  if (r.IsEmpty()) return {};
  return r;
}

}  // namespace zazav
