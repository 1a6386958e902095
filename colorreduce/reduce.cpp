/*
 * Turns a bitmap into an 8-bit palette bitmap: each method picks or builds a palette and a colour
 * lookup over it, then ReduceRows dithers the 24-bit source row by row into a writer that commits
 * the result. The fixed palettes come from MakePalette, which fills a logical palette through a
 * per-index callback. ReduceBitmapGroupColors runs several custom-palette reductions; only
 * Floyd–Steinberg over distinct, non-empty images of one size is dithered side by side through
 * DitherRowGroup, and anything else goes image by image through the steps of ReduceBitmapColors.
 * The reader opened on a source converts it to 24 bits in place.
 */
#include "colorreduce/reduce.h"

#include <algorithm>

#include "colorreduce/dib.h"
#include "colorreduce/quantizer.h"

namespace zazav {

namespace {

// The callback gives each entry's colour; its flags are always replaced by `flags`, so callbacks
// may return any flag value.
HPALETTE MakePalette(int count, uint8_t flags, TPaletteEntry (*entry)(int index)) {
  TLogPalette logPalette;
  logPalette.palVersion = 0x300;
  logPalette.palNumEntries = static_cast<uint16_t>(count);
  for (int i = 0; i < count; ++i) {
    TPaletteEntry e = entry(i);
    e.peFlags = flags;
    logPalette.palPalEntry[static_cast<size_t>(i)] = e;
  }
  return RequireGDIHandle(CreatePalette(logPalette));
}

// The value is cut to its low 8 bits; every caller here passes 0–255.
TPaletteEntry Grey(int value) {
  const auto v = static_cast<uint8_t>(value);
  return {v, v, v, 0};
}

// Steps shared by every method once the source is open for reading, the palette and the lookup
// made: returns false when the reduction stops early (no colours, unknown dither kind).
bool ReduceRows(TDIBReader& reader, TBitmap& result, TColorLookup& lookup, TDitherKind ditherKind,
                const HPALETTE& palette, int ditherStrength = kFullDitherStrength) {
  // Returning before a writer exists leaves the result exactly as NewResult made it, an empty
  // bitmap.
  if (lookup.ColorCount() == 0) return false;
  TBitmap& source = reader.Target();
  const std::unique_ptr<TDitherEngine> ditherer =
      CreateDitherer(ditherKind, source.Width(), lookup);
  if (!ditherer) return false;
  // Only Floyd–Steinberg takes a strength, and the cast relies on CreateDitherer giving a
  // TKernelDitherer for that kind.
  if (ditherKind == TDitherKind::dkFloydSteinberg) {
    static_cast<TKernelDitherer&>(*ditherer).SetStrength(ditherStrength);
  }
  TDIBWriter writer(result, TPixelFormat::pf8bit, source.Width(), source.Height(), palette);
  for (int row = 0; row < source.Height(); ++row) {
    ditherer->DitherRow(reader.RowAt(row), writer.RowAt(row));
    // Advances the ditherer's carried error state so the next row sees this row's diffusion.
    ditherer->NextRow();
  }
  // Delivered here rather than by the writer's destructor, so that a failure reaches the caller.
  writer.CommitToBitmap();
  return true;
}

std::unique_ptr<TBitmap> NewResult(const TBitmap& source) {
  auto result = std::make_unique<TBitmap>();
  // A large result starts as a 1-bit bitmap; the loaded image replaces that format.
  if (static_cast<int64_t>(source.Width()) * source.Height() > LargeBitmapPixels) {
    result->SetPixelFormat(TPixelFormat::pf1bit);
  }
  return result;
}

}  // namespace

HPALETTE ColorCubePalette() {
  return MakePalette(216, 0, [](int i) {
    // Index i = 36·r + 6·g + b with each digit 0–5 scaled by 51; for example i = 40 gives r = 1, g
    // = 0, b = 4, that is red 51, green 0, blue 204, and i = 215 gives white.
    return TPaletteEntry{static_cast<uint8_t>(51 * (i / 36)),
                         static_cast<uint8_t>(51 * (i / 6 % 6)), static_cast<uint8_t>(51 * (i % 6)),
                         0};
  });
}

HPALETTE GreyRampPalette() {
  return MakePalette(256, PC_NOCOLLAPSE, Grey);
}

HPALETTE BlackWhitePalette() {
  return MakePalette(2, PC_NOCOLLAPSE, [](int i) { return Grey(i == 0 ? 0 : 255); });
}

HPALETTE FourGreyPalette() {
  return MakePalette(4, PC_NOCOLLAPSE, [](int i) {
    static constexpr int kGreys[4] = {0, 128, 192, 255};
    return Grey(kGreys[i]);
  });
}

HPALETTE ScreenHalftonePalette() {
  return RequireGDIHandle(CreateHalftonePalette());
}

std::unique_ptr<TBitmap> ReduceBitmapWithLookup(TBitmap& bitmap, TColorLookup& lookup,
                                                TDitherKind ditherKind, const HPALETTE& palette) {
  std::unique_ptr<TBitmap> result = NewResult(bitmap);
  TDIBReader reader(bitmap, TPixelFormat::pf24bit);
  ReduceRows(reader, *result, lookup, ditherKind, palette);
  return result;
}

std::unique_ptr<TBitmap> ReduceBitmapColors(TBitmap& bitmap, TPaletteReduction method,
                                            TDitherKind ditherKind, int reductionBits,
                                            const HPALETTE& customPalette) {
  using enum TPaletteReduction;
  // prNone opens no reader, so the source keeps its format; only the copy becomes 24-bit.
  if (method == prNone) {
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(&bitmap);
    copy->SetPixelFormat(TPixelFormat::pf24bit);
    return copy;
  }
  std::unique_ptr<TBitmap> result = NewResult(bitmap);
  TDIBReader reader(bitmap, TPixelFormat::pf24bit);
  HPALETTE palette;
  switch (method) {
    case prWindows20:
      palette = GetStockDefaultPalette();
      break;  // shared: only ever read
    case prHalftone:
      palette = ScreenHalftonePalette();
      break;
    case prFourGreys:
      palette = FourGreyPalette();
      break;
    case prBlackWhite:
      palette = BlackWhitePalette();
      break;
    case prGreyRamp:
      palette = GreyRampPalette();
      break;
    case prColorCube:
      palette = ColorCubePalette();
      break;
    case prQuantize:
      // Bits 0–8 give 1–256 colours; for example 5 gives 32, built from the reader's 24-bit
      // pixels.
      if (reductionBits < 0 || reductionBits > 8) RaiseReductionError("Invalid color bits");
      palette = BuildQuantizedPalette(reader, 1 << reductionBits, 8, false);
      break;
    case prQuantizeWindows:
      // The reader already holds the source at 24 bits, so the conversion inside
      // BuildBitmapPalette meets a bitmap already in that format.
      palette = BuildBitmapPalette(bitmap, 256, 8, true);
      break;
    case prCustomPalette:
      palette = CopyPalette(customPalette);
      break;
    // An unlisted method returns the empty result without dithering.
    default:
      return result;  // not a method
  }
  std::unique_ptr<TColorLookup> lookup;
  // The black-white, grey-ramp and colour-cube palettes get their own lookup classes; every other
  // palette goes to TSlowColorLookup.
  switch (method) {
    case prBlackWhite:
      lookup = std::make_unique<TMonochromeLookup>(palette);
      break;
    case prGreyRamp:
      lookup = std::make_unique<TGrayScaleLookup>(palette);
      break;
    case prColorCube:
      lookup = std::make_unique<TNetscapeColorLookup>(palette);
      break;
    default:
      lookup = std::make_unique<TSlowColorLookup>(palette);
      break;
  }
  ReduceRows(reader, *result, *lookup, ditherKind, palette);
  return result;
}

std::vector<std::unique_ptr<TBitmap>> ReduceBitmapGroupColors(std::span<TBitmap* const> bitmaps,
                                                              std::span<const HPALETTE> palettes,
                                                              TDitherKind ditherKind,
                                                              int ditherStrength) {
  using enum TPaletteReduction;
  // Surplus bitmaps or palettes beyond the shorter list are ignored and get no result.
  const size_t n = std::min(bitmaps.size(), palettes.size());
  std::vector<std::unique_ptr<TBitmap>> results(n);
  if (n == 0) return results;
  const int width = bitmaps[0]->Width(), height = bitmaps[0]->Height();
  // Grouping needs Floyd–Steinberg and a non-empty first image; the loop then requires every image
  // to match its size and appear only once, checked against the entries before it.
  bool together = ditherKind == TDitherKind::dkFloydSteinberg && width > 0 && height > 0;
  for (size_t i = 0; i < n && together; ++i) {
    together = bitmaps[i]->Width() == width && bitmaps[i]->Height() == height &&
               std::find(bitmaps.begin(), bitmaps.begin() + i, bitmaps[i]) == bitmaps.begin() + i;
  }
  if (!together) {
    for (size_t i = 0; i < n; ++i) {
      // At full strength ReduceBitmapColors itself gives the result; other strengths repeat its
      // custom-palette steps so the strength can be passed on.
      if (ditherStrength == kFullDitherStrength) {
        results[i] = ReduceBitmapColors(*bitmaps[i], prCustomPalette, ditherKind, 0, palettes[i]);
        continue;
      }
      // ReduceBitmapColors' custom-palette steps with the weaker diffusion.
      results[i] = NewResult(*bitmaps[i]);
      TDIBReader reader(*bitmaps[i], TPixelFormat::pf24bit);
      const HPALETTE palette = CopyPalette(palettes[i]);
      TSlowColorLookup lookup(palette);
      ReduceRows(reader, *results[i], lookup, ditherKind, palette, ditherStrength);
    }
    return results;
  }
  // The steps of ReduceBitmapColors with a custom palette, for each image in the same order.
  struct TReduction {
    std::unique_ptr<TBitmap> result;
    TDIBReader reader;
    HPALETTE palette;
    TSlowColorLookup lookup;
    // Members initialise in declaration order, so the palette is copied before the lookup is built
    // from it and the reader converts the source before anything reads it.
    TReduction(TBitmap& source, const HPALETTE& custom)
        : result(NewResult(source)),
          reader(source, TPixelFormat::pf24bit),
          palette(CopyPalette(custom)),
          lookup(palette) {}
  };
  // Each reduction lives behind its own pointer, so the raw pointers kept in `dithered` stay valid
  // as the vector grows.
  std::vector<std::unique_ptr<TReduction>> reductions;
  reductions.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    reductions.push_back(std::make_unique<TReduction>(*bitmaps[i], palettes[i]));
  }
  // Reductions without colours give empty results, as alone; the others are dithered together.
  std::vector<TReduction*> dithered;
  for (const auto& r : reductions) {
    if (r->lookup.ColorCount() == 0) {
      // ReduceRows stops at the empty lookup, leaving this result empty exactly as a lone
      // reduction would.
      ReduceRows(r->reader, *r->result, r->lookup, ditherKind, r->palette, ditherStrength);
    } else {
      dithered.push_back(r.get());
    }
  }
  std::vector<std::unique_ptr<TFloydSteinbergDitherer>> ditherers;
  std::vector<std::unique_ptr<TDIBWriter>> writers;
  for (TReduction* r : dithered) {
    ditherers.push_back(std::make_unique<TFloydSteinbergDitherer>(width, r->lookup));
    ditherers.back()->SetStrength(ditherStrength);
    writers.push_back(
        std::make_unique<TDIBWriter>(*r->result, TPixelFormat::pf8bit, width, height, r->palette));
  }
  const size_t m = dithered.size();
  std::vector<TKernelDitherer*> rowDitherers(m);
  std::vector<const uint8_t*> rowSources(m);
  std::vector<uint8_t*> rowDests(m);
  for (size_t i = 0; i < m; ++i) rowDitherers[i] = ditherers[i].get();
  // Every row is handed to all images at once before any ditherer moves on, so the per-image error
  // states advance together.
  for (int row = 0; row < height; ++row) {
    for (size_t i = 0; i < m; ++i) {
      rowSources[i] = dithered[i]->reader.RowAt(row);
      rowDests[i] = writers[i]->RowAt(row);
    }
    DitherRowGroup(rowDitherers, rowSources, rowDests);
    for (TKernelDitherer* d : rowDitherers) d->NextRow();
  }
  // Commits come only after every row is written, so a failure surfaces here to the caller.
  for (const auto& w : writers) w->CommitToBitmap();
  // Results return in input order, including the empty ones from colourless lookups.
  for (size_t i = 0; i < n; ++i) results[i] = std::move(reductions[i]->result);
  return results;
}

std::array<std::unique_ptr<TBitmap>, 2> ReduceBitmapPairColors(TBitmap& a, const HPALETTE& paletteA,
                                                               TBitmap& b, const HPALETTE& paletteB,
                                                               TDitherKind ditherKind) {
  TBitmap* const bitmaps[] = {&a, &b};
  const HPALETTE palettes[] = {paletteA, paletteB};
  // Uses full strength; if both arguments are the same bitmap, the duplicate check sends them
  // through one after the other.
  auto results = ReduceBitmapGroupColors(bitmaps, palettes, ditherKind);
  return {std::move(results[0]), std::move(results[1])};
}

}  // namespace zazav
