// Masked stretching, and stretch results pinned for the optimised paths.
#include "platform/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/simd_avx2.h"

namespace zazav {
namespace {

// Writes colour(x, y) into every pixel, row by row, through SetPixelColor. It returns the same
// bitmap so that the call can be nested.
TBitmap& Fill(TBitmap& b, TColor (*colour)(int x, int y)) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.SetPixelColor(x, y, colour(x, y));
  return b;
}

TColor Pattern(int x, int y) {
  // Gives neighbouring pixels different colours on all three channels. The blue term is masked
  // into 0..255; for example, pixel (3, 3) gives RGB(130, 155, 153).
  return RGBColor(x * 40 + 10, y * 50 + 5, (x * y * 17) & 255);
}

// Builds a 1-bit mask from text rows, one character per pixel, where '#' sets the pixel. rows
// needs at least height strings of at least width characters each, because operator[] does no
// bounds check.
std::unique_ptr<TBitmap> MaskOf(int width, int height, const std::vector<std::string>& rows) {
  auto mask = std::make_unique<TBitmap>(width, height, TPixelFormat::pf1bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#') {
        // Bits are packed most significant first. For example, x = 10 lands in byte 1 under mask
        // 0x80 >> 2 = 0x20. Pixels without '#' are never touched, so they keep whatever the new
        // bitmap held.
        mask->ScanLine(y)[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      }
    }
  return mask;
}

// The mask is laid over the source. A destination pixel whose source pixel is masked keeps the
// background; every other pixel must equal the plain StretchBlit result.
TEST(Canvas, MaskedStretchKeepsMaskedPixelsAndStretchesTheRest) {
  TBitmap source(4, 4, TPixelFormat::pf24bit);
  Fill(source, Pattern);
  // A diagonal mask, so each case shows which source pixel each destination pixel samples.
  const auto mask = MaskOf(4, 4, {"#...", ".#..", "..#.", "...#"});
  const TColor kBackground = RGBColor(1, 2, 3);
  struct Case {
    const char* name;
    TRect dst, src;
    int destSize;
    std::vector<std::string> kept;  // '#': the destination pixel keeps the background
  } cases[] = {
      {"same size", Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), 4, {"#...", ".#..", "..#.", "...#"}},
      // Each source pixel covers 2 × 2 destination pixels.
      {"enlarged",
       Rect(0, 0, 8, 8),
       Rect(0, 0, 4, 4),
       8,
       {"##......", "##......", "..##....", "..##....", "....##..", "....##..", "......##",
        "......##"}},
      // Destination centres fall on source pixels 1 and 3 of each axis.
      {"shrunk", Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), 2, {"#.", ".#"}},
      // A part of the source, placed partly outside the destination.
      {"clipped part", Rect(-1, 1, 3, 3), Rect(1, 0, 3, 2), 3, {"...", "...", "#.."}},
  };
  // For "clipped part", dst is 4 wide and 2 high, and src is 2 by 2: x doubles and y is unchanged.
  // Destination column 0 is offset 1 in dst, so it samples source column 1. Destination row 2
  // samples source row 1, which is masked at (1, 1). That gives the single '#'.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both destinations start from the same background. A kept pixel can then be told apart only
    // by the mask, not by an unwritten pixel.
    TBitmap plain(c.destSize, c.destSize, TPixelFormat::pf24bit);
    plain.Canvas().BrushColor = kBackground;
    plain.Canvas().FillRect(plain.Canvas().ClipRect());
    TBitmap masked(c.destSize, c.destSize, TPixelFormat::pf24bit);
    masked.Canvas().BrushColor = kBackground;
    masked.Canvas().FillRect(masked.Canvas().ClipRect());
    StretchBlit(plain, c.dst, source, c.src);
    MaskedStretchBlit(masked, c.dst, source, c.src, *mask);
    for (int y = 0; y < c.destSize; ++y)
      for (int x = 0; x < c.destSize; ++x) {
        const bool kept = c.kept[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#';
        EXPECT_EQ(masked.PixelColor(x, y), kept ? kBackground : plain.PixelColor(x, y))
            << x << "," << y;
      }
  }
}

// The kept pixel must keep its index. Mapping its colour back through the palette could give entry
// 1 instead of 2.
TEST(Canvas, MaskedStretchLeavesKeptIndicesAlone) {
  // Entries 1 and 2 have the same colour: a kept pixel of index 2 must stay 2.
  TBitmap dest(2, 1, TPixelFormat::pf8bit);
  const TPaletteEntry entries[] = {{0, 0, 0, 0}, {9, 9, 9, 0}, {9, 9, 9, 0}, {200, 0, 0, 0}};
  dest.SetPalette(CreatePaletteFromEntries(entries));
  dest.ScanLine(0)[0] = 2;
  dest.ScanLine(0)[1] = 2;
  TBitmap source(2, 1, TPixelFormat::pf24bit);
  source.SetPixelColor(0, 0, RGBColor(200, 0, 0));
  source.SetPixelColor(1, 0, RGBColor(200, 0, 0));
  // "#." keeps pixel 0. Pixel 1 takes the source red, which must land on index 3.
  MaskedStretchBlit(dest, Rect(0, 0, 2, 1), source, Rect(0, 0, 2, 1), *MaskOf(2, 1, {"#."}));
  EXPECT_EQ(dest.ScanLine(0)[0], 2);
  EXPECT_EQ(dest.ScanLine(0)[1], 3);

  // The mask must match the source in size and be 1-bit. Each of these breaks one of those rules.
  TBitmap wrongSize(3, 1, TPixelFormat::pf1bit);
  TBitmap wrongFormat(2, 1, TPixelFormat::pf8bit);
  EXPECT_THROW(MaskedStretchBlit(dest, Rect(0, 0, 2, 1), source, Rect(0, 0, 2, 1), wrongSize),
               EInvalidGraphicOperation);
  EXPECT_THROW(MaskedStretchBlit(dest, Rect(0, 0, 2, 1), source, Rect(0, 0, 2, 1), wrongFormat),
               EInvalidGraphicOperation);
}

// 64-bit FNV-1a: each byte is xored into the hash, which is then multiplied by the prime. The
// multiplication wraps modulo 2^64 through unsigned overflow.
uint64_t Fnv1a(std::span<const uint8_t> bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// Runs body with the AVX2 kernels off and, where the processor has AVX2, again with them on.
template <class Body>
void ForEachKernelSet(Body body) {
  // AVX2 is switched off for the first pass. It is left allowed on return, so tests that run later
  // see it allowed.
  AllowAVX2(false);
  body();
  AllowAVX2(true);
  // The second pass runs only when AVX2 is allowed and UseAVX2 reports it usable. On other
  // processors body runs once.
  if (UseAVX2()) {
    SCOPED_TRACE("AVX2 kernels");
    body();
  }
}

TEST(Canvas, StretchResultsArePinned) {
  // Hashes of results of the reference implementation: the optimised paths must not change a
  // single byte.
  auto source = [](TPixelFormat format) {
    // Every source starts as the same 24-bit bytes and is then converted by SetPixelFormat. The
    // cases thus differ only in format.
    auto b = std::make_unique<TBitmap>(97, 61, TPixelFormat::pf24bit);
    uint32_t seed = 7;
    for (int y = 0; y < 61; ++y) {
      uint8_t* row = b->ScanLine(y);
      for (int x = 0; x < 97 * 3; ++x) {
        // A linear congruential step. seed >> 28 keeps the top 4 bits, adding 0..15 of noise to a
        // gradient.
        seed = seed * 1664525u + 1013904223u;
        // The sum can pass 255 and is wrapped by the cast. For example, x = 290 and y = 60 give
        // 585 + noise, up to 600, which becomes 88.
        row[x] = static_cast<uint8_t>((x * 3 + y * 5) / 2 + (seed >> 28));
      }
    }
    b->SetPixelFormat(format);
    return b;
  };
  struct Case {
    TPixelFormat srcFormat, dstFormat;
    int dstWidth, dstHeight;
    TRect dst, src;
    TCopyMode mode;
    uint64_t hash;
  } cases[] = {
      {TPixelFormat::pf24bit, TPixelFormat::pfDevice, 13, 13, Rect(0, 0, 13, 13),
       Rect(0, 0, 97, 61), TCopyMode::cmSrcCopy, 0x92c71281e7d2c80full},
      {TPixelFormat::pf24bit, TPixelFormat::pfDevice, 40, 30, Rect(0, 0, 40, 30),
       Rect(0, 0, 97, 61), TCopyMode::cmSrcCopy, 0x66b80c3258630e77ull},
      {TPixelFormat::pf24bit, TPixelFormat::pf24bit, 130, 130, Rect(0, 0, 130, 130),
       Rect(0, 0, 97, 61), TCopyMode::cmSrcCopy, 0xdc6c8ceba62f5a78ull},
      {TPixelFormat::pf24bit, TPixelFormat::pf32bit, 50, 90, Rect(0, 0, 50, 90), Rect(0, 0, 97, 61),
       TCopyMode::cmSrcCopy, 0x05448495769bb5c7ull},
      {TPixelFormat::pf24bit, TPixelFormat::pf24bit, 97, 61, Rect(0, 0, 97, 61), Rect(0, 0, 97, 61),
       TCopyMode::cmSrcCopy, 0x435d31689c9a86a4ull},
      {TPixelFormat::pf8bit, TPixelFormat::pf24bit, 33, 77, Rect(0, 0, 33, 77), Rect(0, 0, 97, 61),
       TCopyMode::cmSrcCopy, 0xeac1f106683fa75bull},
      {TPixelFormat::pf32bit, TPixelFormat::pfDevice, 45, 20, Rect(0, 0, 45, 20),
       Rect(0, 0, 97, 61), TCopyMode::cmSrcCopy, 0x07eda6a9ec27dffaull},
      {TPixelFormat::pf15bit, TPixelFormat::pf16bit, 60, 60, Rect(0, 0, 60, 60), Rect(0, 0, 97, 61),
       TCopyMode::cmSrcCopy, 0x2f46a400b0b33225ull},
      {TPixelFormat::pf24bit, TPixelFormat::pf24bit, 30, 30, Rect(-7, 5, 41, 29),
       Rect(-3, 10, 80, 70), TCopyMode::cmSrcCopy, 0x6b4b78a8a67fd14aull},
      {TPixelFormat::pf24bit, TPixelFormat::pf8bit, 30, 30, Rect(0, 0, 30, 30), Rect(20, 5, 60, 50),
       TCopyMode::cmSrcInvert, 0xa7163189f1658784ull},
  };
  ForEachKernelSet([&] {
    for (const Case& c : cases) {
      auto src = source(c.srcFormat);
      TBitmap dst(c.dstWidth, c.dstHeight, c.dstFormat);
      // A known fill makes the clipped cases and the cmSrcInvert case, which combines with the
      // pixels underneath, hash the same bytes on every run.
      dst.Canvas().BrushColor = RGBColor(10, 200, 30);
      dst.Canvas().FillRect(dst.Canvas().ClipRect());
      StretchBlit(dst, c.dst, *src, c.src, c.mode);
      // &c - cases is the index of the failing case.
      EXPECT_EQ(Fnv1a(dst.PixelBytes()), c.hash) << &c - cases;
    }
  });
}

// One axis of the stretch written out plainly: the source pixels and 14-bit weights of
// destination pixel d.
std::vector<std::pair<int, int>> PlainTaps(int d, int origin, int srcLen, int limit, int dstLen) {
  // Maps an offset within the source rectangle to a bitmap column or row. It clamps into
  // 0..limit-1, so rectangles reaching outside the bitmap repeat its edge pixels.
  auto at = [&](int64_t s) {
    return static_cast<int>(std::clamp<int64_t>(origin + s, 0, limit - 1));
  };
  std::vector<std::pair<int, int>> taps;
  // At equal lengths a single tap carries the full weight 1 << 14 = 16384.
  if (srcLen == dstLen) return {{at(d), 1 << 14}};
  if (srcLen > dstLen) {
    // When shrinking, destination pixel d covers [lo, hi) in units of 1/dstLen of a source pixel.
    // Each source pixel s it overlaps is weighted by its share of that span.
    const int64_t lo = int64_t{d} * srcLen, hi = lo + srcLen;
    int sum = 0;
    size_t largest = 0;
    for (int64_t s = lo / dstLen; s * dstLen < hi; ++s) {
      const int64_t part = std::min(hi, (s + 1) * dstLen) - std::max(lo, s * dstLen);
      // For example, srcLen 3, dstLen 2, d 0: s 0 overlaps 2 units (weight 10922), s 1 overlaps 1
      // unit (weight 5461), and the loop stops at s 2.
      taps.emplace_back(at(s), static_cast<int>(part * (1 << 14) / srcLen));
      sum += taps.back().second;
      if (taps.back().second > taps[largest].second) largest = taps.size() - 1;
    }
    // Truncation leaves the weights short of 16384. The remainder goes to the largest tap, so in
    // the example tap 0 becomes 10923 and the sum is exact.
    taps[largest].second += (1 << 14) - sum;
    return taps;
  }
  // When enlarging, the centre of d maps to source position num / den = (d + 0.5) · srcLen /
  // dstLen − 0.5.
  const int64_t num = (2 * int64_t{d} + 1) * srcLen - dstLen, den = 2 * int64_t{dstLen};
  // Floor division that also rounds negative num downward, unlike C++ integer division, which
  // rounds toward zero.
  const int64_t s0 = num >= 0 ? num / den : -((-num + den - 1) / den);
  // The fraction is rounded to 14 bits. For srcLen 4, dstLen 8, d 1: num 4, den 16, s0 0, w1 4096,
  // giving taps (0, 12288) and (1, 4096).
  const int w1 = static_cast<int>(((num - s0 * den) * (1 << 14) + den / 2) / den);
  // Clamping to the rectangle first makes edge pixels blend only with pixels of the rectangle. at
  // then clamps to the bitmap.
  return {{at(std::clamp<int64_t>(s0, 0, srcLen - 1)), (1 << 14) - w1},
          {at(std::clamp<int64_t>(s0 + 1, 0, srcLen - 1)), w1}};
}

// The stretch pixel by pixel: columns to 8.8 fixed point (rounded), then across.
void PlainStretch(TBitmap& dest, const TRect& dst, const TBitmap& source, const TRect& src,
                  TCopyMode mode) {
  // Only pixels inside both dst and the bitmap are written. Taps stay relative to dst.Top and
  // dst.Left, so clipping does not shift the mapping.
  const TRect clip = IntersectRect(dst, Rect(0, 0, dest.Width(), dest.Height()));
  for (int y = clip.Top; y < clip.Bottom; ++y) {
    const auto ys = PlainTaps(y - dst.Top, src.Top, src.Height(), source.Height(), dst.Height());
    // Both buffers hold BGRA, 4 bytes per pixel. Only the three colour bytes of row are computed;
    // the fourth stays zero.
    std::vector<uint8_t> row(static_cast<size_t>(clip.Width()) * 4), under(row.size());
    for (int x = clip.Left; x < clip.Right; ++x) {
      const auto xs = PlainTaps(x - dst.Left, src.Left, src.Width(), source.Width(), dst.Width());
      for (int ch = 0; ch < 3; ++ch) {
        int64_t sum = 0;
        for (const auto& [sx, wx] : xs) {
          int64_t column = 0;
          for (const auto& [sy, wy] : ys) {
            uint8_t q[4];
            source.ReadRowBGRA(sy, sx, 1, q);
            // Vertical taps sum to 2^14, so column carries 14 fraction bits.
            column += int64_t{wy} * q[ch];
          }
          // The shift by 6 with +32 rounds column to 8.8 fixed point. Multiplying by the 14-bit
          // horizontal weight leaves 22 fraction bits in sum.
          sum += wx * ((column + 32) >> 6);
        }
        // Rounds away the 22 fraction bits. For a flat 200: column 3276800 becomes 51200, sum is
        // 838860800, and the result is 200.
        row[static_cast<size_t>(x - clip.Left) * 4 + static_cast<size_t>(ch)] =
            static_cast<uint8_t>((sum + (1 << 21)) >> 22);
      }
    }
    // The destination's current pixels are needed only by the combining modes; cmSrcCopy writes
    // row as computed.
    dest.ReadRowBGRA(y, clip.Left, clip.Width(), under.data());
    for (size_t i = 0; i < row.size(); ++i) {
      if (mode == TCopyMode::cmSrcInvert) row[i] ^= under[i];
      if (mode == TCopyMode::cmSrcAnd) row[i] &= under[i];
      if (mode == TCopyMode::cmSrcPaint) row[i] |= under[i];
    }
    dest.WriteRowBGRA(y, clip.Left, clip.Width(), row.data());
  }
}

TEST(Canvas, StretchMatchesThePlainPixelByPixelStretch) {
  // Random sizes and rectangles (reaching outside both bitmaps), formats and modes; sizes up to
  // 70 cover long rows, row tails and shrinks of many taps. Each kernel set meets other cases.
  std::mt19937 random(2024);
  // Both bounds are inclusive. All draws come from one seeded engine, so the cases repeat exactly.
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const TPixelFormat formats[] = {TPixelFormat::pf24bit, TPixelFormat::pf32bit,
                                  TPixelFormat::pf8bit, TPixelFormat::pf16bit};
  const TCopyMode modes[] = {TCopyMode::cmSrcCopy, TCopyMode::cmSrcInvert, TCopyMode::cmSrcAnd,
                             TCopyMode::cmSrcPaint};
  ForEachKernelSet([&] {
    for (int i = 0; i < 150; ++i) {
      TBitmap source(uniform(1, 70), uniform(1, 40), TPixelFormat::pf24bit);
      // Every third case fills alternating 255 and 254 bytes, which pushes sums near the top of
      // the byte range.
      for (int y = 0; y < source.Height(); ++y)
        for (int x = 0; x < source.Width() * 3; ++x)
          source.ScanLine(y)[x] =
              static_cast<uint8_t>(i % 3 == 0 ? 255 - (x & 1) : uniform(0, 255));
      // Index 3, 16-bit, is drawn only for destinations.
      source.SetPixelFormat(formats[uniform(0, 2)]);
      TBitmap dest(uniform(1, 70), uniform(1, 40), formats[uniform(0, 3)]);
      dest.Canvas().BrushColor = RGBColor(uniform(0, 255), uniform(0, 255), uniform(0, 255));
      dest.Canvas().FillRect(dest.Canvas().ClipRect());
      auto rect = [&](const TBitmap& b) {
        // left can start up to 3 pixels before the bitmap. The extent is 1..size + 4, so a
        // rectangle is never empty and can overrun either edge.
        const int left = uniform(-3, b.Width() - 1), top = uniform(-3, b.Height() - 1);
        return Rect(left, top, left + uniform(1, b.Width() + 4), top + uniform(1, b.Height() + 4));
      };
      const TRect src = rect(source), dst = rect(dest);
      // One case in four uses a mode drawn from the three combining modes.
      const TCopyMode mode = i % 4 == 0 ? modes[uniform(1, 3)] : TCopyMode::cmSrcCopy;
      TBitmap expected;
      // expected starts as a copy of dest, so both stretches combine with the same pixels.
      expected.Assign(&dest);
      PlainStretch(expected, dst, source, src, mode);
      StretchBlit(dest, dst, source, src, mode);
      ASSERT_EQ(dest.PixelBytes(), expected.PixelBytes()) << "case " << i;
    }
  });
}

// Copies at equal sizes (the painter's paints) take a row-copying path of their own: the same
// bytes as the plain stretch, from 8-, 24- and 32-bit sources, inside the source or reaching out.
TEST(Canvas, EqualSizeCopiesMatchThePlainStretch) {
  std::mt19937 random(7);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const TPixelFormat sources[] = {TPixelFormat::pf8bit, TPixelFormat::pf24bit,
                                  TPixelFormat::pf32bit};
  const TPixelFormat dests[] = {TPixelFormat::pf24bit, TPixelFormat::pf32bit,
                                TPixelFormat::pfDevice};
  for (int i = 0; i < 120; ++i) {
    TBitmap source(uniform(1, 40), uniform(1, 30), TPixelFormat::pf24bit);
    for (int y = 0; y < source.Height(); ++y)
      for (int x = 0; x < source.Width() * 3; ++x)
        source.ScanLine(y)[x] = static_cast<uint8_t>(uniform(0, 255));
    source.SetPixelFormat(sources[i % 3]);
    // PlainStretch builds its rows with the fourth byte zero. The 32-bit source's fourth byte is
    // set to a fixed non-zero value, and the results must still match.
    if (source.BitsPerPixel() == 32) {
      for (int y = 0; y < source.Height(); ++y)
        for (int x = 0; x < source.Width(); ++x) source.ScanLine(y)[4 * x + 3] = 0xA5;
    }
    TBitmap dest(uniform(1, 40), uniform(1, 30), dests[uniform(0, 2)]);
    // The same w and h for both rectangles keep the sizes equal. src may start one pixel before
    // the source and end past it.
    const int w = uniform(1, source.Width() + 2), h = uniform(1, source.Height() + 2);
    const int sl = uniform(-1, source.Width() - 1), st = uniform(-1, source.Height() - 1);
    const int dl = uniform(-4, dest.Width() - 1), dt = uniform(-4, dest.Height() - 1);
    const TRect src = Rect(sl, st, sl + w, st + h), dst = Rect(dl, dt, dl + w, dt + h);
    TBitmap expected;
    expected.Assign(&dest);
    PlainStretch(expected, dst, source, src, TCopyMode::cmSrcCopy);
    StretchBlit(dest, dst, source, src);
    ASSERT_EQ(dest.PixelBytes(), expected.PixelBytes()) << "case " << i;
  }
}

// A row feed over a 24-bit bitmap that checks how the stretch reads it.
class CheckedFeed : public TRowFeed {
 public:
  // Holds a reference, so the picture must outlive the feed.
  explicit CheckedFeed(const TBitmap& picture) : picture_(picture) {}
  // Hands out rows strictly in order. The stretch must ask for 1..16 rows at a time and never go
  // past the last row. A failed ASSERT returns from ReadRows without filling the rows.
  void ReadRows(uint8_t* const* rows, int count) override {
    ASSERT_GE(count, 1);
    ASSERT_LE(count, 16);
    ASSERT_LE(next_ + count, picture_.Height()) << "read past the last row";
    for (int i = 0; i < count; ++i, ++next_) {
      // Each buffer in rows must take Width · 3 bytes of 24-bit data.
      std::memcpy(rows[i], picture_.ScanLine(next_), static_cast<size_t>(picture_.Width()) * 3);
    }
  }

 private:
  const TBitmap& picture_;
  // The number of rows handed out so far, which is also the index of the next one.
  int next_ = 0;
};

// The stretch from a row feed gives the bytes of the stretch from the whole picture: shrinks of
// many rows per destination row (a wide window), enlargements, equal sizes, destinations reaching
// outside, every copy mode and destination format.
TEST(Canvas, StretchFromRowsMatchesTheWholePicture) {
  std::mt19937 random(77);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const TPixelFormat formats[] = {TPixelFormat::pf24bit, TPixelFormat::pf32bit,
                                  TPixelFormat::pf8bit, TPixelFormat::pfDevice};
  const TCopyMode modes[] = {TCopyMode::cmSrcCopy, TCopyMode::cmSrcInvert, TCopyMode::cmSrcAnd,
                             TCopyMode::cmSrcPaint};
  for (int i = 0; i < 120; ++i) {
    // Every tenth case draws at the picture's own size, taking the equal-size path.
    const bool equal = i % 10 == 0;
    // One case in four has a wide picture and one a tall one, up to 300 pixels. Shrinks therefore
    // need many source rows or columns per destination pixel.
    TBitmap picture(i % 4 == 0 ? uniform(100, 300) : uniform(1, 60),
                    i % 4 == 1 ? uniform(100, 300) : uniform(1, 60), TPixelFormat::pf24bit);
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width() * 3; ++x)
        picture.ScanLine(y)[x] = static_cast<uint8_t>(uniform(0, 255));
    TBitmap dest(uniform(1, 80), uniform(1, 80), formats[uniform(0, 3)]);
    dest.Canvas().BrushColor = RGBColor(uniform(0, 255), uniform(0, 255), uniform(0, 255));
    dest.Canvas().FillRect(dest.Canvas().ClipRect());
    const int left = uniform(-20, dest.Width() - 1), top = uniform(-20, dest.Height() - 1);
    const TRect dst = equal ? Rect(left, top, left + picture.Width(), top + picture.Height())
                            : Rect(left, top, left + uniform(1, 130), top + uniform(1, 130));
    const TCopyMode mode = i % 5 == 0 ? modes[uniform(1, 3)] : TCopyMode::cmSrcCopy;
    TBitmap expected;
    expected.Assign(&dest);
    // The reference is drawn from the whole picture, over its full rectangle.
    StretchBlit(expected, dst, picture, Rect(0, 0, picture.Width(), picture.Height()), mode);
    CheckedFeed feed(picture);
    // Gets only the picture's size and the feed, so every row must come through ReadRows.
    StretchBlitRows(dest, dst, picture.Width(), picture.Height(), feed, mode);
    ASSERT_EQ(dest.PixelBytes(), expected.PixelBytes()) << "case " << i;
  }
}

TEST(Canvas, WholeRowReadsMatchSinglePixelReads) {
  // Long reads of indexed rows use a colour table; single pixels look entries up directly.
  for (TPixelFormat format : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit}) {
    // The picture starts 24-bit and is then converted, so the palette comes from the conversion.
    TBitmap b(41, 2, TPixelFormat::pf24bit);
    Fill(b, Pattern);
    b.SetPixelFormat(format);
    std::vector<uint8_t> row(41 * 4);
    // 41 pixels end mid-byte for 1- and 4-bit rows, so the read must handle a partial last byte.
    b.ReadRowBGRA(1, 0, 41, row.data());
    for (int x = 0; x < 41; ++x) {
      const uint8_t* q = &row[static_cast<size_t>(x) * 4];
      // Row bytes are BGRA, so q[2] is red and q[0] is blue.
      EXPECT_EQ(RGBColor(q[2], q[1], q[0]), b.PixelColor(x, 1)) << x;
      // Reads of indexed rows must leave the fourth byte zero.
      EXPECT_EQ(q[3], 0);
    }
  }
}

}  // namespace
}  // namespace zazav
