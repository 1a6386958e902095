/*
 * Builds a TSourcePicture either from an opaque graphic or from a decoded picture. A transparent
 * decoded picture is kept whole and flattened on each Graphic call; an opaque one is flattened
 * once, on white. Width and height are set only for a non-empty picture; otherwise they stay 0, so
 * Empty holds.
 */
#include "banner/source_picture.h"

#include <utility>

namespace zazav {

TSourcePicture::TSourcePicture(std::shared_ptr<TGraphic> opaque) : opaque_(std::move(opaque)) {
  if (opaque_ && !opaque_->Empty()) {
    width_ = opaque_->Width();
    height_ = opaque_->Height();
  }
}

TSourcePicture::TSourcePicture(TDecodedPicture picture) {
  if (picture.Empty()) return;
  width_ = picture.Width();
  height_ = picture.Height();
  if (picture.HasTransparency()) {
    transparent_ = std::make_shared<const TDecodedPicture>(std::move(picture));
  } else {
    opaque_ = std::move(picture).TakeOnBackground(clWhite);
  }
}

std::shared_ptr<const TSourcePicture> TSourcePicture::Borrowing(const TBitmap& bitmap) {
  // Drawing only reads the bitmap; the non-owning handle never deletes it.
  return std::make_shared<const TSourcePicture>(
      std::shared_ptr<TGraphic>(std::shared_ptr<TGraphic>(), const_cast<TBitmap*>(&bitmap)));
}

std::shared_ptr<TGraphic> TSourcePicture::Graphic(TColor background) const {
  // Opaque pictures return the same shared graphic each time.
  if (!transparent_) return opaque_;
  return transparent_->OnBackground(background);
}

}  // namespace zazav
