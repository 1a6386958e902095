/*
 * Builds palettes from 24-bit bitmaps with an octree colour quantizer, and refines existing
 * palettes by repeatedly averaging the pixels nearest each entry. AddBitmap feeds pixels into the
 * tree in one of two ways. If a pixel's shortcut entry names a leaf, the pixel goes into that
 * leaf's pending sums. Otherwise it walks down from the node the entry names through InsertColor.
 * Whenever the leaf count passes the colour limit, MergeOneNode folds one interior node into a
 * leaf. nodes_ and pending_ share indices. NewNode and MergeOneNode keep shortcut_ pointing at the
 * right nodes, and FillColorTable reads each leaf's mean in tree order.
 */
#include "colorreduce/quantizer.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/exceptions.h"
#include "platform/simd.h"

namespace zazav {

namespace {

// The colour bits above `level`: the top `level` bits of a component.
constexpr uint8_t LevelMask(int level) {
  // Example: level 3 gives 0x1FE0 cut to 0xE0; level 0 gives 0, and level 8 gives 0xFF.
  return static_cast<uint8_t>(0xFF00u >> level);
}

void CheckColorCount(int colors) {
  if (colors < 1 || colors > 256) RaiseReductionError("Invalid color count");
}

void CheckColorBits(int colorBits) {
  if (colorBits < 0 || colorBits > 8) RaiseReductionError("Invalid color bits");
}

// Builds the palette from a quantizer that `feed` fills.
template <class Feed>
HPALETTE BuildPalette(int colors, int colorBits, bool withSystemColors, Feed&& feed) {
  CheckColorBits(colorBits);
  TLogPalette logPalette;
  logPalette.palVersion = 0x300;
  // Every entry starts black with PC_NOCOLLAPSE. The copy loop below overwrites flags with
  // rgbReserved, which CollectLeaves sets to 0.
  for (TPaletteEntry& entry : logPalette.palPalEntry) entry = {0, 0, 0, PC_NOCOLLAPSE};
  int start = 0;
  // With system colours, the first ten stock entries fill slots 0–9 and the other ten fill
  // 246–255. The quantizer's 236 colours go in between, and the requested colour count is ignored.
  if (withSystemColors) {
    const HPALETTE stock = GetStockDefaultPalette();
    TPaletteEntry system[20];
    const int got = GetPaletteEntries(stock, 0, 20, system);
    for (int i = 0; i < got; ++i) {
      if (i < 10) {
        logPalette.palPalEntry[static_cast<size_t>(i)] = system[i];
      } else {
        logPalette.palPalEntry[static_cast<size_t>(236 + i)] = system[i];
      }
    }
    colors = 236;
    start = 10;
    logPalette.palNumEntries = 256;
  } else {
    CheckColorCount(colors);
    logPalette.palNumEntries = static_cast<uint16_t>(colors);
  }
  std::array<TRGBQuad, 256> table{};
  {
    // The quantizer is scoped so that its tree is released before the palette is created.
    TColorQuantizer quantizer(colors, colorBits);
    feed(quantizer);
    quantizer.FillColorTable(table);
  }
  // When the tree has fewer leaves than `colors`, the remaining slots get the zeroed table's
  // black.
  for (int i = 0; i < colors; ++i) {
    const TRGBQuad& q = table[static_cast<size_t>(i)];
    logPalette.palPalEntry[static_cast<size_t>(start + i)] = {q.rgbRed, q.rgbGreen, q.rgbBlue,
                                                              q.rgbReserved};
  }
  return RequireGDIHandle(CreatePalette(logPalette));
}

}  // namespace

TColorQuantizer::TColorQuantizer(int colorLimit, int depthLimit)
    : colorLimit_(colorLimit), depthLimit_(depthLimit) {
  CheckColorCount(colorLimit);
  CheckColorBits(depthLimit);
  reducibleByLevel_.fill(-1);
  // The shortcut table has 2^(3 × shortcutLevel_) entries; a shortcut level of 4, for example,
  // gives 4096.
  shortcutLevel_ = std::min(depthLimit, kShortcutMaxLevel);
  shortcut_.assign(size_t{1} << (3 * shortcutLevel_), kNoNode);
  // Live nodes never exceed (leaf limit + 1) × (depth + 1).
  nodes_.reserve(static_cast<size_t>(colorLimit + 1) * static_cast<size_t>(depthLimit + 1));
}

int32_t TColorQuantizer::NewNode(int level, uint8_t red, uint8_t green, uint8_t blue) {
  int32_t index;
  // Freed nodes are reused before the pool grows. nodes_ and pending_ grow together, so a node's
  // index also names its pending sums.
  if (!freeNodes_.empty()) {
    index = freeNodes_.back();
    freeNodes_.pop_back();
    nodes_[static_cast<size_t>(index)] = TOctreeNode{};
  } else {
    index = static_cast<int32_t>(nodes_.size());
    nodes_.emplace_back();
    pending_.emplace_back();
  }
  TOctreeNode& node = nodes_[static_cast<size_t>(index)];
  const uint8_t mask = LevelMask(level);
  node.Level = static_cast<uint8_t>(level);
  node.PrefixRed = red & mask;
  node.PrefixGreen = green & mask;
  node.PrefixBlue = blue & mask;
  // Nodes at the depth limit are leaves. Every other node goes to the head of its level's
  // reducible list, so that list runs from newest to oldest.
  if (level == depthLimit_) {
    node.Terminal = true;
    ++leafTotal_;
  } else {
    node.NextReducible = reducibleByLevel_[static_cast<size_t>(level)];
    reducibleByLevel_[static_cast<size_t>(level)] = index;
  }
  // Walks may start above a new interior node, so only leaves and nodes of the shortcut level
  // itself take their entries over.
  if (level <= shortcutLevel_ && (node.Terminal || level == shortcutLevel_)) {
    PointShortcutsAt(index);
  }
  return index;
}

// Every colour whose path passes through `node` (at a level up to shortcutLevel_) now starts its
// walk there.
void TColorQuantizer::PointShortcutsAt(int32_t node) {
  const TOctreeNode& n = nodes_[static_cast<size_t>(node)];
  // Example: shortcut level 4 with a level-2 node whose red prefix is 0x40 gives shift 4, r0 4 and
  // span 4, covering red cells 4–7.
  const int span = 1 << (shortcutLevel_ - n.Level);
  const int shift = 8 - shortcutLevel_;
  const int r0 = n.PrefixRed >> shift, g0 = n.PrefixGreen >> shift, b0 = n.PrefixBlue >> shift;
  const int s = shortcutLevel_;
  // A non-negative entry is a leaf that takes the pixel directly, and ~node marks an interior node
  // where a walk begins.
  const int32_t entry = n.Terminal ? node : ~node;
  for (int r = r0; r < r0 + span; ++r) {
    for (int g = g0; g < g0 + span; ++g) {
      // The layout is red-major, (r << s | g) << s | b, the same as entryOf in AddBitmap.
      std::fill_n(shortcut_.data() + ((r << s | g) << s) + b0, span, entry);
    }
  }
}

int32_t TColorQuantizer::InsertColor(uint8_t red, uint8_t green, uint8_t blue) {
  // The entry is kNoNode before any node covers the cell, a leaf index, or ~index of an interior
  // node to walk from.
  int32_t index = shortcut_[static_cast<size_t>(ShortcutIndex(red, green, blue))];
  if (index == kNoNode) {
    index = root_ >= 0 ? root_ : (root_ = NewNode(0, red, green, blue));
  } else if (index < 0) {
    index = ~index;
  }
  for (;;) {
    // The node is fetched again on each step because NewNode may reallocate nodes_.
    TOctreeNode* node = &nodes_[static_cast<size_t>(index)];
    if (node->Terminal) {
      ++node->HitCount;
      node->SumRed += red;
      node->SumGreen += green;
      node->SumBlue += blue;
      return index;
    }
    // Child bits come from bit (7 − level) of red, green and blue. Example: at level 0, red 200,
    // green 100 and blue 130 give child 0b101 = 5.
    const int shift = 7 - node->Level;
    const int child =
        (((red >> shift) & 1) << 2) | (((green >> shift) & 1) << 1) | ((blue >> shift) & 1);
    int32_t next = node->Children[child];
    if (next < 0) {
      const int level = node->Level + 1;
      next = NewNode(level, red, green, blue);  // may move the pool
      nodes_[static_cast<size_t>(index)].Children[child] = next;
    }
    index = next;
  }
}

bool TColorQuantizer::MergeOneNode() {
  int level = depthLimit_ - 1;
  while (level > 0 && reducibleByLevel_[static_cast<size_t>(level)] < 0) --level;
  // This happens only with a depth limit of 0, where the root is itself the only leaf.
  if (level < 0) return false;
  const int32_t index = reducibleByLevel_[static_cast<size_t>(level)];
  if (index < 0) return false;
  TOctreeNode& node = nodes_[static_cast<size_t>(index)];
  // The list head, the newest node at that level, is the one merged.
  reducibleByLevel_[static_cast<size_t>(level)] = node.NextReducible;
  node.NextReducible = -1;
  int64_t red = 0, green = 0, blue = 0;
  int children = 0;
  for (int32_t& link : node.Children) {
    if (link < 0) continue;
    const TOctreeNode& child = nodes_[static_cast<size_t>(link)];
    TPending& pending = pending_[static_cast<size_t>(link)];
    // Pending sums hold shortcut pixels that have not yet reached the child's own sums. They are
    // cleared so that a reused slot starts from zero.
    node.HitCount += child.HitCount + pending.Count;
    red += child.SumRed + pending.Red;
    green += child.SumGreen + pending.Green;
    blue += child.SumBlue + pending.Blue;
    pending = TPending{};
    FreeNode(link);
    link = -1;
    ++children;
  }
  node.Terminal = true;
  node.SumRed = red;
  node.SumGreen = green;
  node.SumBlue = blue;
  // The children are replaced by one leaf. Example: three children lower leafTotal_ by 2.
  leafTotal_ -= children - 1;
  // Entries under a node at or above the shortcut level pointed at ~index or at its children, and
  // are switched to the new leaf. Entries for deeper nodes point at an ancestor, and walks still
  // reach the leaf.
  if (level <= shortcutLevel_) PointShortcutsAt(index);
  return true;
}

// The whole subtree goes onto the free list. Children are not unlinked here; NewNode resets a slot
// when it is reused.
void TColorQuantizer::FreeNode(int32_t index) {
  TOctreeNode& node = nodes_[static_cast<size_t>(index)];
  for (int child = 7; child >= 0; --child) {
    if (node.Children[child] >= 0) FreeNode(node.Children[child]);
  }
  freeNodes_.push_back(index);
}

bool TColorQuantizer::AddBitmap(TDIBReader& reader) {
  TBitmap& bitmap = reader.Target();
  if (reader.Format() != TPixelFormat::pf24bit || bitmap.PixelFormat() != TPixelFormat::pf24bit) {
    RaiseReductionError("Unsupported PixelFormat");
  }
  // A pixel whose shortcut entry is a leaf changes nothing in the tree: it only adds to that
  // leaf's sums, and waits in the leaf's 32-bit pending sums. A fold adds its leaves' pending sums
  // with their own; the pending sums of every leaf reach its own at the end, and before 2^24
  // pixels could overflow them.
  constexpr int64_t kPendingPixels = int64_t{1} << 24;
  int64_t pendingPixels = 0;
  auto addPending = [&] {
    for (size_t i = 0; i < pending_.size(); ++i) {
      TPending& pending = pending_[i];
      if (pending.Count == 0) continue;
      TOctreeNode& node = nodes_[i];
      node.HitCount += pending.Count;
      node.SumRed += pending.Red;
      node.SumGreen += pending.Green;
      node.SumBlue += pending.Blue;
      pending = TPending{};
    }
    pendingPixels = 0;
  };

  // Other pixels walk the tree. Neighbouring ones mostly reach the same leaf: while they do,
  // their counts gather here and reach the leaf before the tree changes.
  int32_t leaf = -1;
  // leafPrefix and leafMask describe the cached leaf's colour box, in the same red | green << 8 |
  // blue << 16 layout as `colour`.
  uint32_t leafPrefix = 0, leafMask = 0;
  int64_t hits = 0, red = 0, green = 0, blue = 0;
  auto flush = [&] {
    if (leaf < 0 || hits == 0) return;
    TOctreeNode& node = nodes_[static_cast<size_t>(leaf)];
    node.HitCount += hits;
    node.SumRed += red;
    node.SumGreen += green;
    node.SumBlue += blue;
    hits = red = green = blue = 0;
  };
  auto walk = [&](const uint8_t* p) {
    const uint32_t colour = p[2] | p[1] << 8 | p[0] << 16;
    // Example: for a level-3 leaf with red prefix 0xA0, the mask is 0xE0. Red 0xBF then matches,
    // but 0xC0 does not.
    if (leaf >= 0 && ((colour ^ leafPrefix) & leafMask) == 0) {
      ++hits;
      red += p[2];
      green += p[1];
      blue += p[0];
      return;
    }
    // The local sums must reach the cached leaf before InsertColor or a merge can free it, reuse
    // it or move nodes_.
    flush();
    leaf = InsertColor(p[2], p[1], p[0]);
    // InsertColor has already counted this pixel, so only excess leaves need handling here.
    if (leafTotal_ > colorLimit_) {
      while (leafTotal_ > colorLimit_ && MergeOneNode()) {
      }
      leaf = -1;  // the leaf may be gone
      return;
    }
    const TOctreeNode& node = nodes_[static_cast<size_t>(leaf)];
    // All colours sharing the leaf's top Level bits per channel reach the same leaf, so later
    // pixels in that box skip the walk.
    const uint32_t mask = LevelMask(node.Level);
    leafMask = mask | mask << 8 | mask << 16;
    leafPrefix = node.PrefixRed | node.PrefixGreen << 8 | node.PrefixBlue << 16;
  };

  // A pixel's shortcut entry is ShortcutIndex's, its channels' parts looked up and put together.
  const int shift = 8 - shortcutLevel_, level = shortcutLevel_;
  // Example at shortcut level 4: a value of 200 gives 12, which becomes 12 for blue, 12 << 4 for
  // green and 12 << 8 for red.
  uint32_t redPart[256], greenPart[256], bluePart[256];
  for (uint32_t v = 0; v < 256; ++v) {
    bluePart[v] = v >> shift;
    greenPart[v] = (v >> shift) << level;
    redPart[v] = (v >> shift) << (2 * level);
  }
  auto entryOf = [&](const uint8_t* p) {
    return static_cast<size_t>(bluePart[p[0]] | greenPart[p[1]] | redPart[p[2]]);
  };
  // shortcut_ is only refilled, never resized, after construction, so this pointer stays valid
  // across merges.
  const int32_t* shortcut = shortcut_.data();
  const int height = bitmap.Height();
  const int width = bitmap.Width();
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = reader.RowAt(y);
    for (int x0 = 0; x0 < width;) {
      // Each chunk stops where the pending budget runs out, so pending sums are folded in before
      // they can reach 2^24 pixels.
      if (pendingPixels >= kPendingPixels) addPending();
      const int x1 =
          static_cast<int>(std::min<int64_t>(width, x0 + kPendingPixels - pendingPixels));
      pendingPixels += x1 - x0;
      const uint8_t* p = row + 3 * static_cast<size_t>(x0);
      int x = x0;
      // Four bytes are read per pixel, so the row's last pixel is left to the loop below.
      for (const int end = std::min(x1, width - 1); x < end; ++x, p += 3) {
        const int32_t node = shortcut[entryOf(p)];
        if (node < 0) {
          walk(p);
          continue;
        }
#if ZAZAV_SIMD_SSE2
        uint32_t bgr;
        std::memcpy(&bgr, p, 4);
        // The pixel's top byte is set to 1 and widened to lanes for blue, green, red and 1. This
        // adds to the pending sums as four 32-bit fields in that order, with the count last.
        const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>((bgr & 0xFFFFFF) | 0x01000000u));
        const __m128i zero = _mm_setzero_si128();
        const __m128i add = _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero);
        __m128i* target = reinterpret_cast<__m128i*>(&pending_[static_cast<size_t>(node)]);
        _mm_storeu_si128(target, _mm_add_epi32(_mm_loadu_si128(target), add));
#else
        TPending& pending = pending_[static_cast<size_t>(node)];
        pending.Blue += p[0], pending.Green += p[1], pending.Red += p[2], ++pending.Count;
#endif
      }
      // This loop takes the row's last pixel and whatever remains of the chunk, reading only three
      // bytes per pixel.
      for (; x < x1; ++x, p += 3) {
        const int32_t node = shortcut[entryOf(p)];
        if (node < 0) {
          walk(p);
          continue;
        }
        TPending& pending = pending_[static_cast<size_t>(node)];
        pending.Blue += p[0], pending.Green += p[1], pending.Red += p[2], ++pending.Count;
      }
      x0 = x1;
    }
  }
  // The cached leaf's sums are flushed first, then every pending sum, so all pixels reach node
  // sums before returning.
  flush();
  addPending();
  return true;
}

void TColorQuantizer::CollectLeaves(int32_t index, std::span<TRGBQuad, 256> table,
                                    int& count) const {
  const TOctreeNode& node = nodes_[static_cast<size_t>(index)];
  if (node.Terminal) {
    // Leaves past 256 are dropped. Leaves are visited depth-first in child order, which sets the
    // palette order.
    if (count >= 256) return;
    TRGBQuad& q = table[static_cast<size_t>(count++)];
    if (node.HitCount > 0) {
      // Means are truncated; for example, SumRed 1000 over 3 hits gives 333.
      q.rgbRed = static_cast<uint8_t>(node.SumRed / node.HitCount);
      q.rgbGreen = static_cast<uint8_t>(node.SumGreen / node.HitCount);
      q.rgbBlue = static_cast<uint8_t>(node.SumBlue / node.HitCount);
    } else {
      q = TRGBQuad{};
    }
    q.rgbReserved = 0;
    return;
  }
  for (const int32_t child : node.Children) {
    if (child >= 0) CollectLeaves(child, table, count);
  }
}

int TColorQuantizer::FillColorTable(std::span<TRGBQuad, 256> table) const {
  int count = 0;
  // If no pixel was ever added there is no root, and the count is 0.
  if (root_ >= 0) CollectLeaves(root_, table, count);
  return count;
}

HPALETTE BuildQuantizedPalette(TDIBReader& reader, int colors, int colorBits,
                               bool withSystemColors) {
  return BuildPalette(colors, colorBits, withSystemColors,
                      [&](TColorQuantizer& quantizer) { quantizer.AddBitmap(reader); });
}

HPALETTE BuildBitmapPalette(TBitmap& bitmap, int colors, int colorBits, bool withSystemColors) {
  TDIBReader reader(bitmap, TPixelFormat::pf24bit);
  return BuildQuantizedPalette(reader, colors, colorBits, withSystemColors);
}

HPALETTE BuildOptimizedPalette(std::span<TBitmap* const> list, int colors, int colorBits,
                               bool withSystemColors) {
  // A null pointer anywhere in the list rejects the whole list before any bitmap is read.
  if (list.empty() || std::find(list.begin(), list.end(), nullptr) != list.end()) {
    RaiseReductionError("Invalid bitmap list");
  }
  // All bitmaps feed one quantizer, so the palette reflects their pixels together.
  return BuildPalette(colors, colorBits, withSystemColors, [&](TColorQuantizer& quantizer) {
    for (TBitmap* bitmap : list) {
      TDIBReader reader(*bitmap, TPixelFormat::pf24bit);
      quantizer.AddBitmap(reader);
    }
  });
}

std::vector<TColourCell> ColourCells(TBitmap& bitmap) {
  // The 32768 cells cover the top 5 bits of each channel, red-major. Empty cells are erased, and
  // the rest keep index order.
  std::vector<TColourCell> cells(size_t{1} << 15);
  TDIBReader reader(bitmap, TPixelFormat::pf24bit);
  const int width = bitmap.Width(), height = bitmap.Height();
  for (int y = 0; y < height; ++y) {
    const uint8_t* p = reader.RowAt(y);
    for (int x = 0; x < width; ++x, p += 3) {
      TColourCell& cell =
          cells[static_cast<size_t>((p[2] >> 3) << 10 | (p[1] >> 3) << 5 | p[0] >> 3)];
      ++cell.count;
      cell.red += p[2];
      cell.green += p[1];
      cell.blue += p[0];
    }
  }
  std::erase_if(cells, [](const TColourCell& cell) { return cell.count == 0; });
  return cells;
}

HPALETTE RefinePalette(TBitmap& bitmap, const HPALETTE& palette, int passes) {
  const int count = PaletteEntryCount(palette);
  // An empty palette comes back as a copy.
  if (count == 0) return CopyPalette(palette);
  std::vector<TPaletteEntry> entries(static_cast<size_t>(count));
  GetPaletteEntries(palette, 0, count, entries.data());
  struct TGroup {
    int64_t count = 0, red = 0, green = 0, blue = 0;
    int meanRed = 0, meanGreen = 0, meanBlue = 0;
  };
  std::vector<TGroup> groups;
  // Each cell stands for all its pixels at its truncated mean colour, weighted by its pixel count.
  for (const TColourCell& cell : ColourCells(bitmap)) {
    groups.push_back(TGroup{
        cell.count, cell.red, cell.green, cell.blue, static_cast<int>(cell.red / cell.count),
        static_cast<int>(cell.green / cell.count), static_cast<int>(cell.blue / cell.count)});
  }
  struct TSums {
    int64_t count, red, green, blue;
  };
  std::vector<TSums> sums(static_cast<size_t>(count));
  for (int pass = 0; pass < passes; ++pass) {
    std::fill(sums.begin(), sums.end(), TSums{0, 0, 0, 0});
    for (const TGroup& g : groups) {
      // Strict < keeps the lowest index among equally near entries.
      int best = 0, bestDistance = INT32_MAX;
      for (int i = 0; i < count; ++i) {
        const TPaletteEntry& e = entries[static_cast<size_t>(i)];
        const int dr = g.meanRed - e.peRed, dg = g.meanGreen - e.peGreen,
                  db = g.meanBlue - e.peBlue;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
          bestDistance = d;
          best = i;
        }
      }
      // Whole-cell sums are accumulated, so an entry moves to the true mean of its pixels rather
      // than to a mean of cell means.
      TSums& s = sums[static_cast<size_t>(best)];
      s.count += g.count;
      s.red += g.red;
      s.green += g.green;
      s.blue += g.blue;
    }
    bool moved = false;
    for (int i = 0; i < count; ++i) {
      const TSums& s = sums[static_cast<size_t>(i)];
      if (s.count == 0) continue;
      TPaletteEntry& e = entries[static_cast<size_t>(i)];
      // Means are rounded. Example: red 1001 over 3 pixels gives (1001 + 1) ÷ 3 = 334. Entries
      // with no pixels keep their colour, and every entry keeps its flags.
      const TPaletteEntry mean{static_cast<uint8_t>((s.red + s.count / 2) / s.count),
                               static_cast<uint8_t>((s.green + s.count / 2) / s.count),
                               static_cast<uint8_t>((s.blue + s.count / 2) / s.count), e.peFlags};
      moved =
          moved || mean.peRed != e.peRed || mean.peGreen != e.peGreen || mean.peBlue != e.peBlue;
      e = mean;
    }
    // Passes end early once no entry moves. A passes value of 0 or less returns the entries
    // unchanged.
    if (!moved) break;
  }
  return CreatePaletteFromEntries(entries);
}

}  // namespace zazav
