// GIF colour tables in memory: the global table of an image and the local table of a frame.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/palette.h"
#include "platform/persistent.h"
#include "platform/stream.h"

namespace zazav {

class TCanvas;
class TGIFHeader;
class TGIFImage;
class TGIFSubImage;

// One colour table entry, in the order of a GIF colour table.
struct TGIFColor {
  uint8_t Red = 0, Green = 0, Blue = 0;
  friend bool operator==(const TGIFColor&, const TGIFColor&) = default;
};

struct TUsageRecord {
  int32_t Count = 0;
  int32_t Index = 0;
};
using TUsageTable = std::array<TUsageRecord, 256>;
using TRemapTable = std::array<uint8_t, 256>;

// A colour table of at most 256 entries.
class TGIFColorMap : public TPersistent {
 public:
  static constexpr int kMaxColors = 256;

  ~TGIFColorMap() override = default;
  TGIFColorMap(const TGIFColorMap&) = delete;
  TGIFColorMap& operator=(const TGIFColorMap&) = delete;

  int Count() const { return count_; }
  int Capacity() const { return capacity_; }
  bool Sorted() const { return sorted_; }
  // The entries 0..Count-1 (valid until the map changes).
  const TGIFColor* Data() const { return entries_.data(); }
  const TGIFColor& Entry(int index) const { return entries_[static_cast<size_t>(index)]; }

  // Frees the storage; no notification.
  void ClearEntries();
  // Appends a colour (its top byte ignored); fails with "Color table overflow" when full.
  int AppendColor(TColor color);
  int FindOrAppendColor(TColor color);
  // Exact match or -1: from entry 0 upward when Sorted, else from the last entry downward.
  int FindColor(TColor color) const;
  // Fails with "Invalid color index" outside 0..Count-1.
  void RemoveColor(int index);
  // Out of range: warning "Invalid color index", then "Color table is empty" for an empty map,
  // else entry 0.
  TColor ColorAt(int index);
  // Bits per pixel index the table needs: 0 when empty, else 1..8.
  int IndexBits() const;

  // The entries followed by black padding up to 2^IndexBits; nothing for an empty map.
  void WriteTable(TStream& stream) const;
  // Replaces the entries with count entries read from the stream.
  void ReadTable(TStream& stream, int count);
  void LoadFromPalette(const HPALETTE& palette);
  void LoadFromRGBQuads(const TRGBQuad* quads, int count);
  // The colour table of the device-independent bitmap the canvas draws on.
  void LoadFromDeviceContext(const TCanvas& canvas);
  // A new palette of the entries (PC_NOCOLLAPSE); nullptr for an empty map.
  HPALETTE CreatePaletteHandle() const;

  void Assign(const TPersistent* source) override;

  // Reorders the entries by decreasing use, dropping unused trailing colours and renumbering the
  // pixels; true when the map is sorted afterwards.
  virtual bool SortByUse() { return ReorderByUse(); }
  // Passes the warning to the image the map belongs to (none: dropped).
  virtual void ReportWarning(int severity, const std::string& message);
  // Counts, into records 0..Count-1, the pixels that use each entry (records are pre-set).
  virtual void CountUsage(TUsageTable& usage);
  // Renumbers every pixel (and transparent index) that uses the map.
  virtual void RemapPixels(const TRemapTable& remap);
  // Tells the owner that the entries changed.
  virtual void EntriesChanged() = 0;

 protected:
  TGIFColorMap() = default;
  bool ReorderByUse();
  // The image the map belongs to (none here).
  virtual TGIFImage* OwnerImage() const { return nullptr; }
  // Calls visit for every frame whose pixels index this map (none here).
  virtual void ForEachUser(const std::function<void(TGIFSubImage&)>& /*visit*/) {}

 private:
  void MakeRoom(int needed);

  std::vector<TGIFColor> entries_;  // size() == capacity_
  int count_ = 0;
  int capacity_ = 0;
  bool sorted_ = false;
};

// The global colour table of an image, held by its header.
class TGIFGlobalColorMap : public TGIFColorMap {
 public:
  explicit TGIFGlobalColorMap(TGIFHeader* header) : header_(header) {}
  ~TGIFGlobalColorMap() override;
  std::string ClassName() const override { return "TGIFGlobalColorMap"; }

  TGIFHeader* Header() const { return header_; }
  TGIFImage* Image() const;

  // Only a map of an image with frames can be sorted.
  bool SortByUse() override;
  void EntriesChanged() override;

 protected:
  TGIFImage* OwnerImage() const override { return Image(); }
  // The frames without a local table.
  void ForEachUser(const std::function<void(TGIFSubImage&)>& visit) override;

 private:
  TGIFHeader* header_;
};

// The local colour table of one frame.
class TGIFLocalColorMap : public TGIFColorMap {
 public:
  explicit TGIFLocalColorMap(TGIFSubImage* frame) : frame_(frame) {}
  ~TGIFLocalColorMap() override;
  std::string ClassName() const override { return "TGIFLocalColorMap"; }

  TGIFSubImage* Frame() const { return frame_; }

  void EntriesChanged() override;

 protected:
  TGIFImage* OwnerImage() const override;
  // The frame itself.
  void ForEachUser(const std::function<void(TGIFSubImage&)>& visit) override;

 private:
  TGIFSubImage* frame_;
};

}  // namespace zazav
