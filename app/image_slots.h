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
// A decoded picture larger than this is not kept while it waits: its JPEG bytes are, and it is
// decoded again when its frame is made (a 12-megapixel photo is 36 MB decoded, a few MB encoded).
inline constexpr int64_t kMaxHeldPictureBytes = 4 * 1024 * 1024;

// One collected picture. Immutable once loaded, so the composer's worker threads may read it
// while the window goes on changing its collection.
class TImageSlot {
 public:
  // Loads fileName through the banner's own picture route, as the command line reads it: taken by
  // its extension (PictureFileKind: .bmp, .jpg, .jpeg, .gif, .png, .webp, .heic, .heif, .avif in
  // any letter case), read as its first bytes say (PictureFileReadKind), transparent pixels over
  // white; nullptr for any other extension. A file that cannot be read or decoded fails with the
  // decoder's exception; a file that decodes to an empty picture fails with EInvalidGraphic.
  static std::shared_ptr<const TImageSlot> Load(const std::string& fileName);
  // A slot holding a copy of picture (not empty), named fileName.
  static std::shared_ptr<const TImageSlot> FromBitmap(const TBitmap& picture,
                                                      const std::string& fileName);

  const std::string& FileName() const { return fileName_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The picture for drawing it once: exactly as loading gave it when it is held, else the kept
  // bytes, decoded while they are drawn (the same pixels), one graphic that several threads may
  // draw at once. Callable from any thread.
  std::shared_ptr<TGraphic> Picture() const;
  // The picture as a banner with that background colour is made from it: Picture() unless the
  // file may have transparent pixels and background is not the white they were laid over at
  // loading; then the file is read again over background (and fails as a load would).
  std::shared_ptr<TGraphic> Picture(TColor background) const;
  // Whether the decoded picture is held (false: only the file's bytes are).
  bool HoldsPicture() const { return picture_ != nullptr; }
  // The picture stretched over 90 x 90 with StretchDraw, as its banner frame would stretch it.
  const TBitmap& Thumbnail() const { return *thumbnail_; }

 private:
  TImageSlot() = default;
  void Finish(std::shared_ptr<TGraphic> picture);

  std::string fileName_;
  TPictureFileKind kind_ = TPictureFileKind::pkNone;  // how the file was read
  int width_ = 0;
  int height_ = 0;
  std::shared_ptr<TBitmap> picture_;
  // When the picture is not held: the file's bytes, read once and decoded at each draw.
  std::shared_ptr<TGraphic> jpeg_;
  std::unique_ptr<TBitmap> thumbnail_;
};

using TImageSlotList = std::vector<std::shared_ptr<const TImageSlot>>;

}  // namespace zazav
