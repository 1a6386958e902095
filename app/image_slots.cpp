/*
 * Builds the picture slots. Load and FromBitmap each make a slot, set its name and pass a source
 * picture to Finish, which rejects an empty picture and draws the thumbnail once. After that
 * nothing changes the slot, and it is handed out only as a shared pointer to const.
 */
#include "app/image_slots.h"

#include "banner/picture_file.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"

namespace zazav {

std::shared_ptr<const TImageSlot> TImageSlot::Load(const std::string& fileName) {
  // An unsupported extension gives null without the file being opened.
  if (PictureFileKind(fileName) == TPictureFileKind::pkNone) return nullptr;
  std::shared_ptr<TImageSlot> slot(new TImageSlot());
  slot->fileName_ = fileName;
  slot->Finish(ReadSourcePicture(fileName, kMaxHeldPictureBytes));
  return slot;
}

std::shared_ptr<const TImageSlot> TImageSlot::FromBitmap(const TBitmap& picture,
                                                         const std::string& fileName) {
  std::shared_ptr<TImageSlot> slot(new TImageSlot());
  slot->fileName_ = fileName;
  auto copy = std::make_shared<TBitmap>();
  copy->Assign(&picture);
  slot->Finish(std::make_shared<const TSourcePicture>(std::shared_ptr<TGraphic>(std::move(copy))));
  return slot;
}

void TImageSlot::Finish(std::shared_ptr<const TSourcePicture> picture) {
  if (picture == nullptr || picture->Empty()) throw EInvalidGraphic("The file holds no picture");
  picture_ = std::move(picture);
  thumbnail_ = std::make_unique<TBitmap>(kThumbnailSide, kThumbnailSide, TPixelFormat::pf24bit);
  TCanvas& canvas = thumbnail_->Canvas();
  // The picture, composed over white, is stretched over the whole 90 x 90 bitmap.
  canvas.StretchDraw(canvas.ClipRect(), *picture_->Graphic(clWhite));
}

}  // namespace zazav
