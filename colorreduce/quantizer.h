// Octree colour quantizer and the optimized palettes built with it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "colorreduce/dib.h"
#include "platform/bitmap.h"
#include "platform/palette.h"

namespace zazav {

// One node of the colour octree. Nodes live in their quantizer's pool and link to each other by
// pool index (-1 for none); a node owns its children.
struct TOctreeNode {
  int64_t HitCount = 0;  // pixels accumulated in this leaf
  int64_t SumRed = 0;    // sums of their components (64 bits: no image size overflows them)
  int64_t SumGreen = 0;
  int64_t SumBlue = 0;
  int32_t Children[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int32_t NextReducible = -1;  // next interior node of the same level not yet folded
  uint8_t Level = 0;           // the root is level 0
  bool Terminal = false;       // a leaf
  // The colour bits above this node's level (the path from the root), low bits zero.
  uint8_t PrefixRed = 0;
  uint8_t PrefixGreen = 0;
  uint8_t PrefixBlue = 0;
};

// Builds an octree of the colours met, folding the deepest, newest interior node whenever the tree
// holds more leaves than the palette may; each leaf gives one colour, the average of its pixels.
class TColorQuantizer {
 public:
  // colorLimit: the most leaves kept (1–256); depthLimit: the level of the leaves, i.e. the
  // significant bits per component (0–8). Other values fail with GIFException.
  TColorQuantizer(int colorLimit, int depthLimit);
  TColorQuantizer(const TColorQuantizer&) = delete;
  TColorQuantizer& operator=(const TColorQuantizer&) = delete;

  // Adds every pixel of the reader's 24-bit bitmap, rows top to bottom, pixels left to right.
  bool AddBitmap(TDIBReader& reader);
  // Adds one colour, then folds until the leaf limit holds again.
  void AddColor(uint8_t red, uint8_t green, uint8_t blue) {
    InsertColor(red, green, blue);
    while (leafTotal_ > colorLimit_ && MergeOneNode()) {
    }
  }
  // Writes one blue-green-red-0 entry per leaf in tree order (children 0 to 7, depth first);
  // returns the number written. Leaves without pixels give black.
  int FillColorTable(std::span<TRGBQuad, 256> table) const;

  int LeafTotal() const { return leafTotal_; }
  int ColorLimit() const { return colorLimit_; }
  int DepthLimit() const { return depthLimit_; }

 private:
  static constexpr int kShortcutMaxLevel = 6;
  // A shortcut entry: a leaf's index, the complement (~index) of an interior node's, or kNoNode.
  static constexpr int32_t kNoNode = INT32_MIN;
  // Pixel counts and component sums waiting to be added to a node's, indexed like the pool.
  struct TPending {
    uint32_t Blue, Green, Red, Count;
  };

  // Adds one colour down the tree; returns the leaf it reached.
  int32_t InsertColor(uint8_t red, uint8_t green, uint8_t blue);
  bool MergeOneNode();
  int32_t NewNode(int level, uint8_t red, uint8_t green, uint8_t blue);
  void FreeNode(int32_t node);
  void PointShortcutsAt(int32_t node);
  void CollectLeaves(int32_t node, std::span<TRGBQuad, 256> table, int& count) const;
  int ShortcutIndex(uint8_t red, uint8_t green, uint8_t blue) const {
    const int shift = 8 - shortcutLevel_;
    return (((red >> shift) << shortcutLevel_ | (green >> shift)) << shortcutLevel_) |
           (blue >> shift);
  }

  std::vector<TOctreeNode> nodes_;
  std::vector<int32_t> freeNodes_;
  int32_t root_ = -1;
  int leafTotal_ = 0;
  std::array<int32_t, 8> reducibleByLevel_;
  int colorLimit_;
  int depthLimit_;
  // For every colour, a node of its path at a level up to shortcutLevel_ (kNoNode: the root), so
  // that a walk starts there instead of at the root; always the leaf when the path ends at one of
  // those levels, so that such a colour needs no walk at all. Results do not depend on it.
  int shortcutLevel_;
  std::vector<int32_t> shortcut_;
  // Used while AddBitmap runs, empty (all zero) otherwise.
  std::vector<TPending> pending_;
};

// A new palette with `colors` entries (256 with system colours) fitted to the reader's image:
// the quantized colours, then black. With system colours the stock default palette's 20 colours
// take slots 0–9 and 246–255 and 236 quantized colours sit between them.
HPALETTE BuildQuantizedPalette(TDIBReader& reader, int colors, int colorBits,
                               bool withSystemColors);
// As BuildQuantizedPalette for a bitmap, which is converted in place to 24 bits.
HPALETTE BuildBitmapPalette(TBitmap& bitmap, int colors, int colorBits, bool withSystemColors);
// One palette fitted to all the bitmaps of the list (each converted in place to 24 bits).
// An empty list, or one holding a null bitmap, fails with "Invalid bitmap list".
HPALETTE BuildOptimizedPalette(std::span<TBitmap* const> list, int colors, int colorBits,
                               bool withSystemColors);

// A bitmap's pixels grouped by the top 5 bits of each component: the groups that hold any, each
// with its pixel count and the exact sums of its pixels' components, in the order of their cells
// (red, then green, then blue bits). The bitmap is converted in place to 24 bits.
struct TColourCell {
  int64_t count = 0, red = 0, green = 0, blue = 0;
};
std::vector<TColourCell> ColourCells(TBitmap& bitmap);

// The palette moved closer to the bitmap's colours by `passes` rounds of k-means (Lloyd's
// iterations): each round gives every colour the average of the pixels nearest to it (by squared
// RGB distance, lower entry on ties), and a colour no pixel is nearest to keeps its value. Pixels
// are grouped by their top 5 bits per component first, each group counted with the exact sums of
// its pixels, so a round costs one search per group rather than per pixel. An octree palette
// folds colours by position in the tree rather than by how many pixels they stand for, so at a
// few dozen colours this gives a visibly truer palette. The bitmap is converted in place to 24
// bits; the new palette has as many entries as the old one.
HPALETTE RefinePalette(TBitmap& bitmap, const HPALETTE& palette, int passes);

}  // namespace zazav
