#include "gif/gif_item.h"

#include "gif/codec/gif_error.h"
#include "gif/codec/gif_stream.h"
#include "gif/extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_subimage.h"
#include "platform/exceptions.h"
#include "platform/muldiv.h"

namespace zazav {

namespace {

// The label of an extension no kind reads, as "0x2A".
std::string LabelText(uint8_t label) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string("0x") + digits[label >> 4] + digits[label & 15];
}

// Stream at the label of an extension whose label no kind claims: moves past the label and the
// data sub-blocks up to the block terminator, as browsers do. Sub-blocks that run past the end of
// the data fail.
void SkipUnknownExtension(TStream& stream) {
  uint8_t size = 0;
  SkipExact(stream, 1);
  for (;;) {
    if (!ReadByte(stream, size)) RaiseGIFError("Premature end of data");
    if (size == 0) return;
    SkipExact(stream, size);
  }
}

}  // namespace

bool ReplaceCachedPalette(HPALETTE& cachedPalette, const TBitmap* cachedBitmap, HPALETTE palette) {
  if (palette == cachedPalette) return false;
  const bool dropBitmap = cachedBitmap != nullptr && cachedBitmap->Palette() != nullptr &&
                          cachedBitmap->Palette() != palette;
  cachedPalette = std::move(palette);
  return dropBitmap;
}

// ---- TGIFItem ----

void TGIFItem::ReportWarning(int severity, const std::string& message) {
  if (ownerImage_ != nullptr) ownerImage_->ReportWarning(this, severity, message);
}

void TGIFItem::WriteToFile(const std::string& fileName) {
  TFileStream stream(fileName, TFileMode::fmCreate);
  WriteTo(stream);
}

void TGIFItem::ReadFromFile(const std::string& fileName) {
  TFileStream stream(fileName, TFileMode::fmOpenRead);
  ReadFrom(stream);
}

// ---- TGIFList ----

TGIFList::~TGIFList() {
  ClearItems();
}

void TGIFList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
}

TGIFItem* TGIFList::ItemAt(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].get();
}

int TGIFList::Append(std::unique_ptr<TGIFItem> item) {
  items_.push_back(std::move(item));
  return Count() - 1;
}

void TGIFList::DeleteAt(int index) {
  CheckIndex(index);
  std::unique_ptr<TGIFItem> item = std::move(items_[static_cast<size_t>(index)]);
  items_.erase(items_.begin() + index);
  item.reset();
}

std::unique_ptr<TGIFItem> TGIFList::Detach(TGIFItem* item) {
  const int index = IndexOf(item);
  if (index < 0) return nullptr;
  std::unique_ptr<TGIFItem> result = std::move(items_[static_cast<size_t>(index)]);
  items_.erase(items_.begin() + index);
  return result;
}

int TGIFList::IndexOf(const TGIFItem* item) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == item) return static_cast<int>(i);
  }
  return -1;
}

void TGIFList::ClearItems() {
  while (!items_.empty()) DeleteAt(0);
}

void TGIFList::ReportWarning(int severity, const std::string& message) {
  if (ownerImage_ != nullptr) ownerImage_->ReportWarning(this, severity, message);
}

void TGIFList::WriteTo(TStream& stream) {
  for (const auto& item : items_) item->WriteTo(stream);
}

// ---- TGIFImageList ----

TGIFSubImage* TGIFImageList::FrameAt(int index) const {
  return static_cast<TGIFSubImage*>(ItemAt(index));
}

template <class Target>
void TGIFImageList::WriteFrames(Target& target) {
  const int count = Count();
  for (int i = 0; i < count; ++i) {
    FrameAt(i)->WriteTo(target);
    if (OwnerImage() != nullptr) {
      OwnerImage()->Progress(this, TProgressStage::psRunning, MulDiv(i + 1, 100, count), false,
                             TRect{}, "Saving...");
    }
  }
}

void TGIFImageList::WriteTo(TStream& stream) {
  WriteFrames(stream);
}

void TGIFImageList::WriteTo(TGIFWriter& writer) {
  WriteFrames(writer);
}

void TGIFImageList::ReadFrom(TStream& stream) {
  uint8_t b = 0;
  // Block loop: zero bytes between blocks are skipped; the end of the stream ends the list.
  auto nextBlock = [&]() {
    do {
      if (!ReadByte(stream, b)) return false;
    } while (b == 0);
    return true;
  };
  if (!nextBlock()) return;
  while (b != kGIFTrailer) {
    stream.Seek(-1, TSeekOrigin::soCurrent);
    if (b != kExtensionIntroducer && b != kImageSeparator) {
      ReportWarning(kGIFWarningSeverity, "Unknown GIF block type");
      return;
    }
    auto frame = std::make_unique<TGIFSubImage>(OwnerImage());
    frame->ReadFrom(stream);
    Append(std::move(frame));
    if (OwnerImage() != nullptr) {
      const int64_t size = stream.Size();
      const int64_t position = stream.Position();
      // Percentages of streams beyond 2 GiB are taken in KiB to stay within MulDiv's range.
      const int shift = size > INT32_MAX ? 10 : 0;
      OwnerImage()->Progress(
          this, TProgressStage::psRunning,
          MulDiv(static_cast<int32_t>(position >> shift), 100, static_cast<int32_t>(size >> shift)),
          false, TRect{}, "Loading...");
    }
    if (!nextBlock()) return;
  }
  stream.Seek(-1, TSeekOrigin::soCurrent);
}

// ---- TGIFExtensionList ----

TGIFExtension* TGIFExtensionList::ExtensionAt(int index) const {
  return static_cast<TGIFExtension*>(ItemAt(index));
}

void TGIFExtensionList::ReadFrom(TStream& stream) {
  uint8_t b = 0;
  if (!ReadByte(stream, b)) return;
  for (;;) {
    if (b == kImageSeparator || b == kGIFTrailer) {
      stream.Seek(-1, TSeekOrigin::soCurrent);
      return;
    }
    if (b != kExtensionIntroducer) {
      ReportWarning(kGIFWarningSeverity, "Invalid extension introducer");
      stream.Seek(-1, TSeekOrigin::soCurrent);
      return;
    }
    const TGIFExtensionClass kind = TGIFExtension::ResolveKind(stream);
    if (kind == nullptr) {
      // A label no kind claims is skipped with a warning (GIF89a lets new extensions appear, and
      // readers pass over them); a known label whose body no kind can read stays an error.
      uint8_t label = 0;
      if (!ReadByte(stream, label) || ExtensionKinds().FindKind(label) != nullptr) {
        RaiseGIFError("Unknown extension type");
      }
      stream.Seek(-1, TSeekOrigin::soCurrent);
      SkipUnknownExtension(stream);
      ReportWarning(kGIFWarningSeverity, "Unknown extension type " + LabelText(label) + " skipped");
      if (!ReadByte(stream, b)) return;
      continue;
    }
    stream.Seek(-1, TSeekOrigin::soCurrent);
    std::unique_ptr<TGIFExtension> extension = kind->Create(frame_);
    extension->ReadFrom(stream);
    Append(std::move(extension));
    if (!ReadByte(stream, b)) return;
  }
}

}  // namespace zazav
