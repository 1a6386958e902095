#include "app/image_slots.h"

#include "banner/banner_composer.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"

namespace zazav {

std::shared_ptr<const TImageSlot> TImageSlot::Load(const std::string& fileName) {
  if (PictureFileKind(fileName) == TPictureFileKind::pkNone) return nullptr;
  std::shared_ptr<TImageSlot> slot(new TImageSlot());
  slot->fileName_ = fileName;
  slot->kind_ = PictureFileReadKind(fileName);
  // A JPEG comes as its compressed data, decoded while drawn; any other kind decoded.
  slot->Finish(LoadPictureForDrawing(fileName, clWhite));
  return slot;
}

std::shared_ptr<const TImageSlot> TImageSlot::FromBitmap(const TBitmap& picture,
                                                         const std::string& fileName) {
  std::shared_ptr<TImageSlot> slot(new TImageSlot());
  slot->fileName_ = fileName;
  auto copy = std::make_shared<TBitmap>();
  copy->Assign(&picture);
  slot->Finish(std::move(copy));
  return slot;
}

void TImageSlot::Finish(std::shared_ptr<TGraphic> picture) {
  if (picture == nullptr || picture->Empty()) throw EInvalidGraphic("The file holds no picture");
  width_ = picture->Width();
  height_ = picture->Height();
  if (auto bitmap = std::dynamic_pointer_cast<TBitmap>(picture)) {
    picture_ = std::move(bitmap);
  } else if (int64_t{width_} * 3 * height_ <= kMaxHeldPictureBytes) {
    // A photo small enough to hold is decoded once, for the thumbnail and every frame.
    picture_ = LoadPictureFile(fileName_, clWhite);
    if (picture_ == nullptr || picture_->Empty()) {
      throw EInvalidGraphic("The file holds no picture");
    }
  } else {
    jpeg_ = std::move(picture);
  }
  thumbnail_ = std::make_unique<TBitmap>(kThumbnailSide, kThumbnailSide, TPixelFormat::pf24bit);
  TCanvas& canvas = thumbnail_->Canvas();
  if (picture_) {
    canvas.StretchDraw(canvas.ClipRect(), *picture_);
  } else {
    canvas.StretchDraw(canvas.ClipRect(), *jpeg_);
  }
}

std::shared_ptr<TGraphic> TImageSlot::Picture() const {
  if (picture_) return picture_;
  return jpeg_;
}

std::shared_ptr<TGraphic> TImageSlot::Picture(TColor background) const {
  if (background == clWhite || !PictureKindHasTransparency(kind_)) return Picture();
  return LoadPictureForDrawing(fileName_, background);
}

}  // namespace zazav
