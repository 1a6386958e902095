/*
 * TGIFColorMap keeps a GIF colour table as RGB triples with a count and a separate capacity, and
 * converts it to and from TColor values, streams, palette handles, RGB quads and bitmap colour
 * tables. ReorderByUse counts how often the frames that use the map pick each entry and sorts the
 * entries by falling use. It then renumbers those frames' pixels and transparent index to match
 * and cuts off unused entries. The users of the global map are the frames whose effective map it
 * is; the only user of a local map is its frame. Most changes call EntriesChanged, which resets
 * the palette of the owning image or frame.
 */
#include "gif/color_map.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "colorreduce/dib.h"
#include "gif/codec/gif_error.h"
#include "gif/codec/gif_stream.h"
#include "gif/extensions.h"
#include "gif/gif_header.h"
#include "gif/gif_image.h"
#include "gif/gif_subimage.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"

namespace zazav {

namespace {

TGIFColor SplitColor(TColor color) {
  return TGIFColor{GetRValue(color), GetGValue(color), GetBValue(color)};
}

// The quicksort whose exact steps decide the order of equal counts: decreasing use.
void SortUsage(TUsageTable& usage, int left, int right) {
  // This is a Hoare partition around the middle count; the left part recurses while the outer loop
  // goes on with the right part.
  int i = 0;
  do {
    i = left;
    int j = right;
    const int32_t pivot = usage[static_cast<size_t>((left + right) / 2)].Count;
    do {
      while (usage[static_cast<size_t>(i)].Count > pivot) ++i;
      while (usage[static_cast<size_t>(j)].Count < pivot) --j;
      if (i <= j) {
        std::swap(usage[static_cast<size_t>(i)], usage[static_cast<size_t>(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (left < j) SortUsage(usage, left, j);
    left = i;
  } while (i < right);
}

// Counts the pixels of one frame; values at or beyond the map's count are not colours of the map.
void CountFramePixels(const TGIFSubImage& frame, int entryCount, TUsageTable& usage) {
  const uint8_t* p = frame.PixelData();
  // Frames without pixel data, or with a buffer shorter than width × height, add nothing.
  if (p == nullptr) return;
  const int64_t n = static_cast<int64_t>(frame.ImageWidth()) * frame.ImageHeight();
  if (n > frame.PixelDataSize()) return;
  int64_t counts[256] = {};
  for (int64_t k = 0; k < n; ++k) ++counts[p[k]];
  // All 256 values are tallied, but only entries of the map are added, each capped at INT32_MAX:
  // 2147483000 plus 1000 stops at 2147483647.
  for (int c = 0; c < entryCount; ++c)
    usage[static_cast<size_t>(c)].Count += static_cast<int32_t>(
        std::min<int64_t>(counts[c], INT32_MAX - usage[static_cast<size_t>(c)].Count));
}

// Renumbers one frame's pixels and its transparent index. Pixel values outside the old table
// are left as they are.
void RemapFramePixels(TGIFSubImage& frame, const TRemapTable& remap) {
  uint8_t* p = frame.PixelData();
  const int64_t n = static_cast<int64_t>(frame.ImageWidth()) * frame.ImageHeight();
  // Pixels are renumbered only when the buffer covers the frame, but the transparent index is
  // renumbered either way.
  if (p != nullptr && n <= frame.PixelDataSize()) {
    for (int64_t k = 0; k < n; ++k) p[k] = remap[p[k]];
  }
  if (frame.IsTransparent() && frame.ControlExtension() != nullptr) {
    TGIFGraphicControlExtension* gce = frame.ControlExtension();
    gce->SetTransparentColorIndex(remap[gce->TransparentColorIndex()]);
  }
}

}  // namespace

// ---- TGIFColorMap ----

void TGIFColorMap::ClearEntries() {
  entries_.clear();
  // This releases the storage; calling EntriesChanged is left to the callers.
  entries_.shrink_to_fit();
  count_ = 0;
  capacity_ = 0;
  sorted_ = false;
}

void TGIFColorMap::MakeRoom(int needed) {
  if (needed < capacity_) return;
  // Capacity rounds up to 16, then to a multiple of 32, never past kMaxColors: appending a 17th
  // colour to a capacity of 16 gives 32.
  int capacity = needed <= 16 ? 16 : (needed + 31) / 32 * 32;
  capacity = std::min(capacity, kMaxColors);
  entries_.resize(static_cast<size_t>(capacity));
  capacity_ = capacity;
}

int TGIFColorMap::AppendColor(TColor color) {
  if (count_ >= kMaxColors) RaiseGIFError("Color table overflow");
  if (count_ >= capacity_) MakeRoom(count_ + 1);
  entries_[static_cast<size_t>(count_)] = SplitColor(color);
  const int index = count_++;
  sorted_ = false;
  EntriesChanged();
  return index;
}

int TGIFColorMap::FindOrAppendColor(TColor color) {
  const int index = FindColor(color);
  return index >= 0 ? index : AppendColor(color);
}

int TGIFColorMap::FindColor(TColor color) const {
  const TGIFColor c = SplitColor(color);
  // A sorted table is scanned from the front, so of duplicate entries the most used wins;
  // otherwise the one appended last wins.
  if (sorted_) {
    for (int i = 0; i < count_; ++i) {
      if (entries_[static_cast<size_t>(i)] == c) return i;
    }
  } else {
    for (int i = count_ - 1; i >= 0; --i) {
      if (entries_[static_cast<size_t>(i)] == c) return i;
    }
  }
  return -1;
}

void TGIFColorMap::RemoveColor(int index) {
  if (index < 0 || index >= count_) RaiseGIFError("Invalid color index");
  // Later entries move down one index; frame pixels keep their values.
  std::copy(entries_.begin() + index + 1, entries_.begin() + count_, entries_.begin() + index);
  --count_;
  sorted_ = false;
  EntriesChanged();
}

TColor TGIFColorMap::ColorAt(int index) {
  // A bad index, such as 300 in a table of 10, raises a warning and falls back to entry 0; only an
  // empty table raises an error.
  if (index < 0 || index >= count_) {
    ReportWarning(kGIFWarningSeverity, "Invalid color index");
    if (count_ == 0) RaiseGIFError("Color table is empty");
    index = 0;
  }
  const TGIFColor& c = entries_[static_cast<size_t>(index)];
  return RGBColor(c.Red, c.Green, c.Blue);
}

int TGIFColorMap::IndexBits() const {
  return BitsForColorCount(count_);
}

void TGIFColorMap::WriteTable(TStream& stream) const {
  if (count_ == 0) return;
  // IndexBits() - 1 is the form of the GIF size field, which stands for 2^(field + 1) entries.
  WriteGIFColorTable(stream, std::span(entries_.data(), static_cast<size_t>(count_)),
                     IndexBits() - 1);
}

void TGIFColorMap::ReadTable(TStream& stream, int count) {
  ClearEntries();
  // Counts outside 0..kMaxColors are clamped, and 3 bytes are read per entry: red, green, blue.
  count = std::clamp(count, 0, kMaxColors);
  if (count == 0) return;
  MakeRoom(count);
  uint8_t bytes[3 * kMaxColors];
  ReadExact(stream, bytes, static_cast<size_t>(3 * count));
  for (int i = 0; i < count; ++i) {
    entries_[static_cast<size_t>(i)] = TGIFColor{bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
  }
  count_ = count;
}

void TGIFColorMap::LoadFromPalette(const HPALETTE& palette) {
  ClearEntries();
  TPaletteEntry pal[kMaxColors];
  const int n = GetPaletteEntries(palette, 0, kMaxColors, pal);
  if (n <= 0) return;
  MakeRoom(n);
  for (int i = 0; i < n; ++i) {
    entries_[static_cast<size_t>(i)] = TGIFColor{pal[i].peRed, pal[i].peGreen, pal[i].peBlue};
  }
  count_ = n;
  EntriesChanged();
}

void TGIFColorMap::LoadFromRGBQuads(const TRGBQuad* quads, int count) {
  ClearEntries();
  count = std::min(count, kMaxColors);
  if (count <= 0 || quads == nullptr) return;
  MakeRoom(count);
  for (int i = 0; i < count; ++i) {
    entries_[static_cast<size_t>(i)] =
        TGIFColor{quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue};
  }
  count_ = count;
  EntriesChanged();
}

void TGIFColorMap::LoadFromDeviceContext(const TCanvas& canvas) {
  ClearEntries();
  const TBitmap& bitmap = canvas.Bitmap();
  std::vector<TRGBQuad> table;
  // Only an indexed bitmap has a colour table; any other bitmap leaves the map empty.
  if (IsIndexedFormat(bitmap.PixelFormat())) table = bitmap.ColorTable();
  LoadFromRGBQuads(table.data(), static_cast<int>(std::min<size_t>(table.size(), kMaxColors)));
  // It is called here too because LoadFromRGBQuads returns before calling it when the table is
  // empty.
  EntriesChanged();
}

HPALETTE TGIFColorMap::CreatePaletteHandle() const {
  if (count_ == 0) return nullptr;
  TLogPalette log;
  log.palVersion = 0x300;
  log.palNumEntries = static_cast<uint16_t>(count_);
  for (int i = 0; i < count_; ++i) {
    const TGIFColor& c = entries_[static_cast<size_t>(i)];
    log.palPalEntry[static_cast<size_t>(i)] = TPaletteEntry{c.Red, c.Green, c.Blue, PC_NOCOLLAPSE};
  }
  return CreatePalette(log);
}

void TGIFColorMap::Assign(const TPersistent* source) {
  if (source == this) return;
  if (const auto* map = dynamic_cast<const TGIFColorMap*>(source)) {
    ClearEntries();
    // The copy takes the source's capacity, its first count entries and its sorted flag.
    entries_.assign(static_cast<size_t>(map->capacity_), TGIFColor{});
    std::copy(map->entries_.begin(), map->entries_.begin() + map->count_, entries_.begin());
    capacity_ = map->capacity_;
    count_ = map->count_;
    sorted_ = map->sorted_;
    EntriesChanged();
    return;
  }
  TPersistent::Assign(source);
}

void TGIFColorMap::ReportWarning(int severity, const std::string& message) {
  if (TGIFImage* image = OwnerImage()) image->ReportWarning(this, severity, message);
}

void TGIFColorMap::CountUsage(TUsageTable& usage) {
  ForEachUser([&](TGIFSubImage& frame) { CountFramePixels(frame, Count(), usage); });
}

void TGIFColorMap::RemapPixels(const TRemapTable& remap) {
  ForEachUser([&](TGIFSubImage& frame) { RemapFramePixels(frame, remap); });
}

bool TGIFColorMap::ReorderByUse() {
  // Tables of 0 or 1 entries return false untouched; any other call marks the table sorted and
  // returns true, even when nothing moves.
  if (count_ <= 1) return false;
  sorted_ = true;
  TUsageTable usage{};
  // Each record starts with its own index, so after the sort it tells where each entry came from.
  for (int k = 0; k < count_; ++k) usage[static_cast<size_t>(k)] = TUsageRecord{0, k};
  CountUsage(usage);
  SortUsage(usage, 0, count_ - 1);
  bool inOrder = true;
  for (int k = 0; k < count_; ++k) {
    if (usage[static_cast<size_t>(k)].Index != k) inOrder = false;
  }
  // If the order is unchanged, nothing moves and unused entries stay.
  if (inOrder) return true;
  // Pixel values beyond the table keep their value.
  TRemapTable remap;
  for (int k = 0; k < kMaxColors; ++k) remap[static_cast<size_t>(k)] = static_cast<uint8_t>(k);
  // remap takes an old index to its new position. Counts 5, 9, 0 for entries 0, 1, 2 sort to 1, 0,
  // 2, giving remap[1] = 0, remap[0] = 1, remap[2] = 2.
  for (int k = 0; k < count_; ++k) {
    remap[static_cast<size_t>(usage[static_cast<size_t>(k)].Index)] = static_cast<uint8_t>(k);
  }
  RemapPixels(remap);
  std::array<TGIFColor, kMaxColors> old;
  // Entries are copied out first, because moving them in place would overwrite ones not yet moved.
  std::copy(entries_.begin(), entries_.begin() + count_, old.begin());
  for (int k = 0; k < count_; ++k) {
    entries_[remap[static_cast<size_t>(k)]] = old[static_cast<size_t>(k)];
  }
  // Zero counts sort to the end, so the table is cut at the first one; in the example it keeps 2
  // entries.
  for (int k = 0; k < count_; ++k) {
    if (usage[static_cast<size_t>(k)].Count == 0) {
      count_ = k;
      break;
    }
  }
  EntriesChanged();
  return true;
}

// ---- TGIFGlobalColorMap ----

TGIFGlobalColorMap::~TGIFGlobalColorMap() {
  ClearEntries();
  EntriesChanged();
}

TGIFImage* TGIFGlobalColorMap::Image() const {
  return header_ != nullptr ? header_->OwnerImage() : nullptr;
}

bool TGIFGlobalColorMap::SortByUse() {
  TGIFImage* image = Image();
  // With no image or no frames there is nothing to count, so the result is false.
  if (image == nullptr || image->Frames().Empty()) return false;
  return ReorderByUse();
}

void TGIFGlobalColorMap::ForEachUser(const std::function<void(TGIFSubImage&)>& visit) {
  TGIFImage* image = Image();
  if (image == nullptr) return;
  for (int i = 0; i < image->Frames().Count(); ++i) {
    TGIFSubImage* frame = image->Frames().FrameAt(i);
    // A frame counts as a user only when its effective map is this object, compared by address.
    if (&frame->EffectiveColorMap() == this) visit(*frame);
  }
}

void TGIFGlobalColorMap::EntriesChanged() {
  if (TGIFImage* image = Image()) image->SetPalette(nullptr);
}

// ---- TGIFLocalColorMap ----

TGIFLocalColorMap::~TGIFLocalColorMap() {
  ClearEntries();
  EntriesChanged();
}

TGIFImage* TGIFLocalColorMap::OwnerImage() const {
  return frame_ != nullptr ? frame_->OwnerImage() : nullptr;
}

void TGIFLocalColorMap::ForEachUser(const std::function<void(TGIFSubImage&)>& visit) {
  // A local map has at most one user, its own frame.
  if (frame_ != nullptr) visit(*frame_);
}

void TGIFLocalColorMap::EntriesChanged() {
  // A change drops the frame's palette handle; a map with no frame does nothing.
  if (frame_ != nullptr) frame_->SetPaletteHandle(nullptr);
}

}  // namespace zazav
