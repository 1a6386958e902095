// The pictures collected in the main window, in order: each slot keeps what its banner frame is
// made from and the 90 x 90 thumbnail that the grid shows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "banner/picture_file.h"
#include "platform/bitmap.h"
#include "platform/color.h"

namespace zazav {

// Side of a thumbnail cell.
inline constexpr int kThumbnailSide = 90;
// A decoded JPEG larger than this is not kept while it waits: its bytes are, and it is decoded
// again when its frame is made (a 12-megapixel photo is 36 MB decoded, a few MB encoded).
inline constexpr int64_t kMaxHeldPictureBytes = 4 * 1024 * 1024;

// One collected picture: its file read once, when it was added, and kept with its transparency,
// so that a banner of any background or fit is made from it without reading the file again.
// Immutable once loaded, so the composer's worker threads may read it while the window goes on
// changing its collection.
class TImageSlot {
 public:
  // Reads fileName through the banner's own picture route, as the command line reads it: taken by
  // its extension (PictureFileKind: .bmp, .jpg, .jpeg, .gif, .png, .webp, .heic, .heif, .avif in
  // any letter case), read as its first bytes say; a JPEG whose decoded picture is at most
  // kMaxHeldPictureBytes decoded at once, a larger one kept as its bytes and decoded at each
  // draw. nullptr for any other extension. A file that cannot be read or decoded fails with the
  // decoder's exception; a file that decodes to an empty picture fails with EInvalidGraphic.
  static std::shared_ptr<const TImageSlot> Load(const std::string& fileName);
  // A slot holding a copy of picture (not empty), named fileName.
  static std::shared_ptr<const TImageSlot> FromBitmap(const TBitmap& picture,
                                                      const std::string& fileName);

  const std::string& FileName() const { return fileName_; }
  int Width() const { return picture_->Width(); }
  int Height() const { return picture_->Height(); }
  // What its banner frame is drawn from (over any background). Callable from any thread.
  const std::shared_ptr<const TSourcePicture>& Picture() const { return picture_; }
  // The picture over white stretched over 90 x 90 with StretchDraw, as its banner frame would
  // stretch it.
  const TBitmap& Thumbnail() const { return *thumbnail_; }

 private:
  TImageSlot() = default;
  void Finish(std::shared_ptr<const TSourcePicture> picture);

  std::string fileName_;
  std::shared_ptr<const TSourcePicture> picture_;
  std::unique_ptr<TBitmap> thumbnail_;
};

using TImageSlotList = std::vector<std::shared_ptr<const TImageSlot>>;

}  // namespace zazav
