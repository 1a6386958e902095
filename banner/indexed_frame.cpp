/*
 * Turns drawn frames into indexed frames. A single frame with Plain goes through
 * ReduceBitmapColors onto its palette. Otherwise all the frames are reduced together by
 * ReduceBitmapGroupColors at the scaled dither strength, and each is then recoded by lossy LZW
 * when Lossy is above zero. TakeIndices copies each reduced bitmap's rows and the first colors
 * entries of its colour table.
 */
#include "banner/indexed_frame.h"

#include <cstring>
#include <memory>

#include "colorreduce/dib.h"
#include "colorreduce/reduce.h"
#include "gif/codec/lossy_lzw.h"

namespace zazav {

namespace {

// The indices and the first `colors` entries of the colour table of a reduced 8-bit bitmap.
TIndexedFrame TakeIndices(const TBitmap& reduced, int colors) {
  TIndexedFrame frame;
  frame.Width = reduced.Width();
  frame.Height = reduced.Height();
  const size_t width = static_cast<size_t>(frame.Width);
  // Rows are copied width bytes each, one byte per pixel, dropping any scanline padding of the
  // bitmap.
  frame.Pixels.resize(width * static_cast<size_t>(frame.Height));
  for (int y = 0; y < frame.Height; ++y) {
    std::memcpy(frame.Pixels.data() + static_cast<size_t>(y) * width, reduced.ScanLine(y), width);
  }
  const std::vector<TRGBQuad> table = reduced.ColorTable();
  // The table is sized to colors even when the bitmap's table is shorter; the entries beyond it
  // stay value-initialised.
  frame.Colors.resize(static_cast<size_t>(colors));
  for (size_t i = 0; i < frame.Colors.size() && i < table.size(); ++i) {
    frame.Colors[i] = TPaletteEntry{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
  }
  return frame;
}

// Reduction only reads a drawn frame: it is a 24-bit bitmap already, which the reducers convert
// to 24 bits "in place" without changing it.
TBitmap& Source(const TDrawnFrame& frame) {
  return const_cast<TBitmap&>(*frame);
}

}  // namespace

std::vector<TIndexedFrame> ReduceFrames(std::span<const TDrawnFrame> frames,
                                        std::span<const HPALETTE> palettes,
                                        std::span<const int> colors, const TReduction& reduction) {
  std::vector<TIndexedFrame> indexed;
  // This path uses full diffusion with no strength scaling and no lossy pass.
  if (frames.size() == 1 && reduction.Plain) {
    const std::unique_ptr<TBitmap> reduced =
        ReduceBitmapColors(Source(frames[0]), TPaletteReduction::prCustomPalette,
                           TDitherKind::dkFloydSteinberg, 0, palettes[0]);
    indexed.push_back(TakeIndices(*reduced, colors[0]));
    return indexed;
  }
  std::vector<TBitmap*> bitmaps;
  for (const TDrawnFrame& frame : frames) bitmaps.push_back(&Source(frame));
  // Maps Dither from 0 to kMaxBannerDither onto 0 to kFullDitherStrength, rounded to nearest.
  const int strength =
      (reduction.Dither * kFullDitherStrength + kMaxBannerDither / 2) / kMaxBannerDither;
  size_t k = 0;
  for (const std::unique_ptr<TBitmap>& reduced :
       ReduceBitmapGroupColors(bitmaps, palettes, TDitherKind::dkFloydSteinberg, strength)) {
    // k pairs the k-th reduced bitmap with colors[k].
    TIndexedFrame frame = TakeIndices(*reduced, colors[k]);
    if (reduction.Lossy > 0 && !frame.Pixels.empty()) {
      // The lossy coder is given the code size that the frame's colour count implies.
      MakeLossyLZWPixels(frame.Pixels, frame.Colors, BitsForColorCount(colors[k]), reduction.Lossy);
    }
    indexed.push_back(std::move(frame));
    ++k;
  }
  return indexed;
}

}  // namespace zazav
