// Bases of the GIF model: one element of a GIF (TGIFItem) and an owning list of them (TGIFList).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/persistent.h"
#include "platform/stream.h"

namespace zazav {

class TGIFImage;
class TGIFSubImage;
class TGIFExtension;
class TGIFWriter;

// Severity of every warning of the GIF model.
inline constexpr int kGIFWarningSeverity = 1;

// The dispatch every Assign of the model walks: the object itself (nothing to do), nullptr
// (self.clear()), an object of self's own class (self.copy(it)), anything else (self.other()).
template <class Self>
void DispatchAssign(Self& self, const TPersistent* source, void (Self::*clear)(),
                    void (Self::*copy)(const Self&), void (Self::*other)(const TPersistent*)) {
  if (source == &self) return;
  if (source == nullptr) {
    (self.*clear)();
  } else if (const auto* same = dynamic_cast<const Self*>(source)) {
    (self.*copy)(*same);
  } else {
    (self.*other)(source);
  }
}

// The dispatch every AssignTo of the model walks: a bitmap destination receives the bitmap
// (self.*picture)() makes, anything else goes to TPersistent::AssignTo (neither TGraphic nor
// TGIFItem has one of its own).
template <class Self>
void DispatchAssignTo(const Self& self, TPersistent* dest, TBitmap* (Self::*picture)()) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
    bitmap->Assign((const_cast<Self&>(self).*picture)());
  } else {
    self.TPersistent::AssignTo(dest);
  }
}

// What setting the palette of an image or a frame shares: palette becomes the cached palette
// (nothing happens when it already is). True when a cached bitmap drawn with another palette
// must go, which the caller drops and reports as a change of its palette.
bool ReplaceCachedPalette(HPALETTE& cachedPalette, const TBitmap* cachedBitmap, HPALETTE palette);

// One element of a GIF stream: header, frame, extension, trailer.
class TGIFItem : public TPersistent {
 public:
  explicit TGIFItem(TGIFImage* owner) : ownerImage_(owner) {}
  ~TGIFItem() override = default;
  TGIFItem(const TGIFItem&) = delete;
  TGIFItem& operator=(const TGIFItem&) = delete;

  TGIFImage* OwnerImage() const { return ownerImage_; }

  // GIF version the item needs: 1 = 87a, 2 = 89a.
  virtual int RequiredVersion() const { return 1; }
  // Passes a warning to the owner image with this item as sender.
  virtual void ReportWarning(int severity, const std::string& message);

  virtual void WriteTo(TStream& stream) = 0;
  virtual void ReadFrom(TStream& stream) = 0;
  void WriteToFile(const std::string& fileName);
  void ReadFromFile(const std::string& fileName);

 private:
  TGIFImage* ownerImage_;
};

// An ordered list that owns its items.
class TGIFList : public TPersistent {
 public:
  explicit TGIFList(TGIFImage* owner) : ownerImage_(owner) {}
  ~TGIFList() override;
  TGIFList(const TGIFList&) = delete;
  TGIFList& operator=(const TGIFList&) = delete;

  TGIFImage* OwnerImage() const { return ownerImage_; }

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  // Fails with EListError "List index out of bounds (i)" outside 0..Count-1.
  TGIFItem* ItemAt(int index) const;
  // Takes ownership; returns the index of the new last item.
  int Append(std::unique_ptr<TGIFItem> item);
  // Removes the item from the list, then frees it.
  void DeleteAt(int index);
  // Removes the item without freeing it; empty when the item is not in the list.
  std::unique_ptr<TGIFItem> Detach(TGIFItem* item);
  int IndexOf(const TGIFItem* item) const;
  // Frees every item, first to last.
  void ClearItems();

  virtual void ReportWarning(int severity, const std::string& message);
  // Each item's WriteTo, first to last.
  virtual void WriteTo(TStream& stream);
  virtual void ReadFrom(TStream& stream) = 0;

 private:
  void CheckIndex(int index) const;

  TGIFImage* ownerImage_;
  std::vector<std::unique_ptr<TGIFItem>> items_;
};

// The frames of an image. Writing and reading are the frame-block loop of the stream.
class TGIFImageList : public TGIFList {
 public:
  using TGIFList::TGIFList;
  std::string ClassName() const override { return "TGIFImageList"; }

  TGIFSubImage* FrameAt(int index) const;
  // Each frame, with the owner's "Saving..." progress after each.
  void WriteTo(TStream& stream) override;
  void WriteTo(TGIFWriter& writer);
  void ReadFrom(TStream& stream) override;

 private:
  template <class Target>
  void WriteFrames(Target& target);
};

// The extensions in front of one frame's image, in file order.
class TGIFExtensionList : public TGIFList {
 public:
  TGIFExtensionList(TGIFImage* owner, TGIFSubImage* frame) : TGIFList(owner), frame_(frame) {}
  std::string ClassName() const override { return "TGIFExtensionList"; }

  TGIFSubImage* Frame() const { return frame_; }
  TGIFExtension* ExtensionAt(int index) const;
  // Reads the extensions that follow, for this list's frame; stops in front of an image
  // descriptor, a trailer or any other byte that does not start an extension, or at the end.
  void ReadFrom(TStream& stream) override;

 private:
  TGIFSubImage* frame_;
};

}  // namespace zazav
