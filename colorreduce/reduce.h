// Reducing bitmaps to 8-bit palette bitmaps: methods, colour lookups and fixed palettes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "colorreduce/dither.h"
#include "colorreduce/lookup.h"
#include "platform/bitmap.h"
#include "platform/palette.h"

namespace zazav {

// A new result bitmap for an image of more pixels is first switched to 1 bit per pixel.
inline constexpr int64_t LargeBitmapPixels = 500'000;

enum class TPaletteReduction : uint8_t {
  prNone = 0,
  prWindows20 = 1,
  prHalftone = 2,
  prFourGreys = 3,
  prBlackWhite = 4,
  prGreyRamp = 5,
  prColorCube = 6,
  prQuantize = 7,
  prQuantizeWindows = 8,
  prCustomPalette = 9,
};

// Returns a new bitmap of the source's size: a 24-bit copy for prNone, else an 8-bit bitmap whose
// colour table is the method's palette. The source is converted to 24 bits in place for every
// method but prNone. customPalette is used by prCustomPalette only and never changed.
std::unique_ptr<TBitmap> ReduceBitmapColors(TBitmap& bitmap, TPaletteReduction method,
                                            TDitherKind ditherKind, int reductionBits,
                                            const HPALETTE& customPalette);

// The reduction loop of ReduceBitmapColors with a lookup chosen by the caller: converts the source
// to 24 bits in place and returns an 8-bit bitmap of its size whose colour table is `palette`
// (256 slots, then black) and whose pixels are the ditherer's indices. An empty bitmap when the
// lookup has no colours or the dither kind is unknown.
std::unique_ptr<TBitmap> ReduceBitmapWithLookup(TBitmap& bitmap, TColorLookup& lookup,
                                                TDitherKind ditherKind, const HPALETTE& palette);

// Several prCustomPalette reductions at once: results[i] is what
// ReduceBitmapColors(*bitmaps[i], prCustomPalette, ditherKind, 0, palettes[i]) gives.
// Floyd–Steinberg reductions of distinct images of one size are dithered side by side (see
// DitherRowGroup), which multiplies what one core gets through; anything else is reduced one image
// after the other. Floyd–Steinberg diffuses at ditherStrength (see
// TKernelDitherer::SetStrength); the other kinds ignore it.
std::vector<std::unique_ptr<TBitmap>> ReduceBitmapGroupColors(
    std::span<TBitmap* const> bitmaps, std::span<const HPALETTE> palettes, TDitherKind ditherKind,
    int ditherStrength = kFullDitherStrength);

// ReduceBitmapGroupColors of two images.
std::array<std::unique_ptr<TBitmap>, 2> ReduceBitmapPairColors(TBitmap& a, const HPALETTE& paletteA,
                                                               TBitmap& b, const HPALETTE& paletteB,
                                                               TDitherKind ditherKind);

// Fixed palettes; each call returns a new palette owned by the caller.
HPALETTE ColorCubePalette();       // 216 entries, 36·r + 6·g + b
HPALETTE GreyRampPalette();        // 256 greys
HPALETTE BlackWhitePalette();      // black, white
HPALETTE FourGreyPalette();        // 0, 128, 192, 255
HPALETTE ScreenHalftonePalette();  // the halftone palette

}  // namespace zazav
