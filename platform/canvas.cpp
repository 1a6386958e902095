#include "platform/canvas.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/graphic.h"

namespace zazav {

TRect TCanvas::ClipRect() const {
  return Rect(0, 0, bitmap_->Width(), bitmap_->Height());
}

void TCanvas::FillRect(const TRect& rect) {
  const TRect r = IntersectRect(rect, ClipRect());
  if (r.IsEmpty()) return;
  std::vector<uint8_t> row(static_cast<size_t>(r.Width()) * 4);
  for (int x = 0; x < r.Width(); ++x) {
    row[4 * x] = GetBValue(BrushColor);
    row[4 * x + 1] = GetGValue(BrushColor);
    row[4 * x + 2] = GetRValue(BrushColor);
    row[4 * x + 3] = 0;
  }
  for (int y = r.Top; y < r.Bottom; ++y) bitmap_->WriteRowBGRA(y, r.Left, r.Width(), row.data());
}

void TCanvas::Draw(int x, int y, TGraphic& graphic) {
  graphic.Draw(*this, Rect(x, y, x + graphic.Width(), y + graphic.Height()));
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic& graphic) {
  graphic.Draw(*this, rect);
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& srcRect) {
  StretchBlit(*bitmap_, dest, *source.bitmap_, srcRect, CopyMode);
}

TColor TCanvas::Pixel(int x, int y) const {
  return bitmap_->PixelColor(x, y);
}
void TCanvas::SetPixel(int x, int y, TColor color) {
  bitmap_->SetPixelColor(x, y, color);
}

namespace {

constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;

// Resampling taps of one axis: destination index d reads taps [start[d], start[d+1]).
struct AxisTaps {
  std::vector<int> start;
  std::vector<int> index;   // source pixel, clamped into the source bitmap
  std::vector<int> weight;  // sums to kWeightOne per destination pixel
};

// srcOrigin/srcLen: the source interval; srcLimit: the source bitmap's size on this axis;
// dstLen: destination pixels.
AxisTaps BuildTaps(int srcOrigin, int srcLen, int srcLimit, int dstLen) {
  AxisTaps t;
  t.start.reserve(static_cast<size_t>(dstLen) + 1);
  auto clampIndex = [&](int64_t s) {
    return static_cast<int>(std::clamp<int64_t>(srcOrigin + s, 0, srcLimit - 1));
  };
  for (int d = 0; d < dstLen; ++d) {
    t.start.push_back(static_cast<int>(t.index.size()));
    if (srcLen == dstLen) {
      t.index.push_back(clampIndex(d));
      t.weight.push_back(kWeightOne);
    } else if (srcLen > dstLen) {
      // Box filter: destination pixel d covers [d·srcLen, (d+1)·srcLen) in units of 1/dstLen.
      const int64_t lo = static_cast<int64_t>(d) * srcLen;
      const int64_t hi = lo + srcLen;
      const size_t first = t.weight.size();
      int sum = 0;
      size_t largest = first;
      for (int64_t s = lo / dstLen; s * dstLen < hi; ++s) {
        const int64_t a = std::max(lo, s * dstLen);
        const int64_t b = std::min(hi, (s + 1) * dstLen);
        const int w = static_cast<int>((b - a) * kWeightOne / srcLen);
        t.index.push_back(clampIndex(s));
        t.weight.push_back(w);
        sum += w;
        if (w > t.weight[largest]) largest = t.weight.size() - 1;
      }
      t.weight[largest] += kWeightOne - sum;
    } else {
      // Bilinear between pixel centres: x = ((2d+1)·srcLen − dstLen) / (2·dstLen).
      const int64_t num = (2 * static_cast<int64_t>(d) + 1) * srcLen - dstLen;
      const int64_t den = 2 * static_cast<int64_t>(dstLen);
      int64_t s0 = num >= 0 ? num / den : -((-num + den - 1) / den);
      const int64_t frac = num - s0 * den;  // 0 <= frac < den
      const int w1 = static_cast<int>((frac * kWeightOne + den / 2) / den);
      t.index.push_back(clampIndex(std::clamp<int64_t>(s0, 0, srcLen - 1)));
      t.weight.push_back(kWeightOne - w1);
      t.index.push_back(clampIndex(std::clamp<int64_t>(s0 + 1, 0, srcLen - 1)));
      t.weight.push_back(w1);
    }
  }
  t.start.push_back(static_cast<int>(t.index.size()));
  return t;
}

// Source rows as the stretch reads them: 24- and 32-bit rows straight from the bitmap (3 or 4
// bytes per pixel), other formats expanded to BGRA once and remembered for the next rows.
class RowSource {
 public:
  RowSource(const TBitmap& source, int x0, int count) : source_(source), x0_(x0), count_(count) {
    const int bits = StorageBitsPerPixel(source.PixelFormat());
    direct_ = bits == 24 || bits == 32;
    stride_ = bits == 24 ? 3 : 4;
    for (auto& e : entries_) e.row = -1;
  }
  int Stride() const { return stride_; }
  const uint8_t* Row(int y) {
    if (direct_) return source_.ScanLine(y) + static_cast<size_t>(stride_) * x0_;
    Entry& e = entries_[static_cast<size_t>(y) % entries_.size()];
    if (e.row != y) {
      e.data.resize(static_cast<size_t>(count_) * 4);
      source_.ReadRowBGRA(y, x0_, count_, e.data.data());
      e.row = y;
    }
    return e.data.data();
  }

 private:
  struct Entry {
    int row;
    std::vector<uint8_t> data;
  };
  const TBitmap& source_;
  int x0_, count_;
  bool direct_;
  int stride_;
  std::array<Entry, 64> entries_;
};

// The vertical pass over flat rows of samples (every channel byte, the unused fourth byte of
// 32-bit pixels included): out = w · in, or out += w · in.
void AssignWeighted(int32_t* __restrict out, const uint8_t* __restrict in, int32_t w, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = w * in[i];
}
void AddWeighted(int32_t* __restrict out, const uint8_t* __restrict in, int32_t w, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] += w * in[i];
}

}  // namespace

void StretchBlit(TBitmap& dest, const TRect& dstRect, const TBitmap& source, const TRect& srcRect,
                 TCopyMode mode) {
  if (dest.Empty() || source.Empty() || dstRect.IsEmpty() || srcRect.IsEmpty()) return;
  const TRect clip = IntersectRect(dstRect, Rect(0, 0, dest.Width(), dest.Height()));
  if (clip.IsEmpty()) return;

  // Taps for the destination pixels inside the clip only.
  const AxisTaps xt = BuildTaps(srcRect.Left, srcRect.Width(), source.Width(), dstRect.Width());
  const AxisTaps yt = BuildTaps(srcRect.Top, srcRect.Height(), source.Height(), dstRect.Height());

  // The source columns the clipped destination reads.
  const int dx0 = clip.Left - dstRect.Left, dx1 = clip.Right - dstRect.Left;
  int sxMin = source.Width(), sxMax = 0;
  for (int i = xt.start[static_cast<size_t>(dx0)]; i < xt.start[static_cast<size_t>(dx1)]; ++i) {
    sxMin = std::min(sxMin, xt.index[static_cast<size_t>(i)]);
    sxMax = std::max(sxMax, xt.index[static_cast<size_t>(i)]);
  }
  const int span = sxMax - sxMin + 1;
  RowSource rows(source, sxMin, span);
  const int stride = rows.Stride();
  const size_t samples = static_cast<size_t>(span) * static_cast<size_t>(stride);

  // Horizontal taps as offsets into the column sums.
  std::vector<int32_t> xOffset(xt.index.size());
  for (size_t i = 0; i < xt.index.size(); ++i) xOffset[i] = (xt.index[i] - sxMin) * stride;

  const int outWidth = clip.Width();
  std::vector<int32_t> column(samples);
  std::vector<uint8_t> out(static_cast<size_t>(outWidth) * 4);
  std::vector<uint8_t> under(mode == TCopyMode::cmSrcCopy ? 0 : out.size());

  for (int y = clip.Top; y < clip.Bottom; ++y) {
    const size_t dy = static_cast<size_t>(y - dstRect.Top);
    // Vertical pass into 8.8 fixed point per source sample.
    bool first = true;
    for (int t = yt.start[dy]; t < yt.start[dy + 1]; ++t) {
      const int w = yt.weight[static_cast<size_t>(t)];
      if (w == 0) continue;
      const uint8_t* src = rows.Row(yt.index[static_cast<size_t>(t)]);
      if (first) {
        AssignWeighted(column.data(), src, w, samples);
      } else {
        AddWeighted(column.data(), src, w, samples);
      }
      first = false;
    }
    if (first) std::fill(column.begin(), column.end(), 0);
    for (int32_t& v : column) v = (v + 32) >> 6;
    // Horizontal pass.
    uint8_t* o = out.data();
    for (int dx = dx0; dx < dx1; ++dx, o += 4) {
      int32_t b = 0, g = 0, r = 0;
      const int t1 = xt.start[static_cast<size_t>(dx) + 1];
      for (int t = xt.start[static_cast<size_t>(dx)]; t < t1; ++t) {
        const int w = xt.weight[static_cast<size_t>(t)];
        const int32_t* c = column.data() + xOffset[static_cast<size_t>(t)];
        b += w * c[0];
        g += w * c[1];
        r += w * c[2];
      }
      // Weights are non-negative and sum to kWeightOne on each axis, so every result already lies
      // in 0..255.
      constexpr int shift = kWeightBits + 8;
      o[0] = static_cast<uint8_t>((b + (1 << (shift - 1))) >> shift);
      o[1] = static_cast<uint8_t>((g + (1 << (shift - 1))) >> shift);
      o[2] = static_cast<uint8_t>((r + (1 << (shift - 1))) >> shift);
      o[3] = 0;
    }
    if (mode != TCopyMode::cmSrcCopy) {
      dest.ReadRowBGRA(y, clip.Left, outWidth, under.data());
      for (size_t i = 0; i < out.size(); ++i) {
        out[i] = mode == TCopyMode::cmSrcInvert ? static_cast<uint8_t>(out[i] ^ under[i])
                 : mode == TCopyMode::cmSrcAnd  ? static_cast<uint8_t>(out[i] & under[i])
                                                : static_cast<uint8_t>(out[i] | under[i]);
      }
    }
    dest.WriteRowBGRA(y, clip.Left, outWidth, out.data());
  }
}

void MaskedStretchBlit(TBitmap& dest, const TRect& dstRect, const TBitmap& source,
                       const TRect& srcRect, const TBitmap& mask) {
  if (mask.PixelFormat() != TPixelFormat::pf1bit || mask.Width() != source.Width() ||
      mask.Height() != source.Height()) {
    throw EInvalidGraphicOperation("Mask must be a 1-bit bitmap of the source's size");
  }
  if (dest.Empty() || source.Empty() || dstRect.IsEmpty() || srcRect.IsEmpty()) return;
  const TRect clip = IntersectRect(dstRect, Rect(0, 0, dest.Width(), dest.Height()));
  if (clip.IsEmpty()) return;

  // The stretched source for the clipped area, made exactly as StretchBlit makes it.
  TBitmap stretched(clip.Width(), clip.Height(), TPixelFormat::pf32bit);
  StretchBlit(stretched,
              Rect(dstRect.Left - clip.Left, dstRect.Top - clip.Top, dstRect.Right - clip.Left,
                   dstRect.Bottom - clip.Top),
              source, srcRect);

  // Nearest mask sample of a destination offset d on an axis: the source pixel under d's centre.
  auto sample = [](int d, int srcOrigin, int srcLen, int dstLen, int limit) {
    const int64_t s = srcOrigin + (2 * int64_t{d} + 1) * srcLen / (2 * int64_t{dstLen});
    return static_cast<int>(std::clamp<int64_t>(s, 0, limit - 1));
  };
  std::vector<int> maskX(static_cast<size_t>(clip.Width()));
  for (int x = clip.Left; x < clip.Right; ++x) {
    maskX[static_cast<size_t>(x - clip.Left)] =
        sample(x - dstRect.Left, srcRect.Left, srcRect.Width(), dstRect.Width(), mask.Width());
  }
  for (int y = clip.Top; y < clip.Bottom; ++y) {
    const uint8_t* bits = mask.ScanLine(
        sample(y - dstRect.Top, srcRect.Top, srcRect.Height(), dstRect.Height(), mask.Height()));
    const uint8_t* row = stretched.ScanLine(y - clip.Top);
    // Write each run of opaque pixels; kept pixels are never rewritten.
    int x = 0;
    const int width = clip.Width();
    auto opaque = [&](int i) {
      const int m = maskX[static_cast<size_t>(i)];
      return ((bits[m >> 3] >> (7 - (m & 7))) & 1) == 0;
    };
    while (x < width) {
      while (x < width && !opaque(x)) ++x;
      const int start = x;
      while (x < width && opaque(x)) ++x;
      if (x > start) dest.WriteRowBGRA(y, clip.Left + start, x - start, row + 4 * start);
    }
  }
}

}  // namespace zazav
