#include "app/image_slots.h"

#include "banner/banner_composer.h"
#include "banner/picture_file.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/jpeg.h"
#include "platform/stream.h"

namespace zazav {

std::shared_ptr<const TImageSlot> TImageSlot::Load(const std::string& fileName) {
  const TPictureFileKind kind = PictureFileKind(fileName);
  if (kind == TPictureFileKind::pkNone) return nullptr;
  std::shared_ptr<TImageSlot> slot(new TImageSlot());
  slot->fileName_ = fileName;
  if (kind == TPictureFileKind::pkJPEG) {
    // The same decode as a load of the file, from bytes that can be kept.
    TFileStream file(fileName, TFileMode::fmOpenRead);
    std::vector<uint8_t> data = ReadJPEGData(file);
    std::unique_ptr<TBitmap> picture = DecodeJPEG(data);
    slot->Finish(std::move(picture), std::move(data));
  } else {
    slot->Finish(LoadPictureFile(fileName), {});
  }
  return slot;
}

std::shared_ptr<const TImageSlot> TImageSlot::FromBitmap(const TBitmap& picture,
                                                         const std::string& fileName) {
  std::shared_ptr<TImageSlot> slot(new TImageSlot());
  slot->fileName_ = fileName;
  auto copy = std::make_unique<TBitmap>();
  copy->Assign(&picture);
  slot->Finish(std::move(copy), {});
  return slot;
}

void TImageSlot::Finish(std::unique_ptr<TBitmap> picture, std::vector<uint8_t> jpegData) {
  if (picture == nullptr || picture->Empty()) throw EInvalidGraphic("The file holds no picture");
  width_ = picture->Width();
  height_ = picture->Height();
  thumbnail_ = std::make_unique<TBitmap>(kThumbnailSide, kThumbnailSide, TPixelFormat::pf24bit);
  TCanvas& canvas = thumbnail_->Canvas();
  canvas.StretchDraw(canvas.ClipRect(), *picture);
  const int64_t decodedBytes = int64_t{picture->RowBytes()} * picture->Height();
  if (!jpegData.empty() && decodedBytes > kMaxHeldPictureBytes) {
    jpegData.shrink_to_fit();
    jpeg_ = std::make_shared<TStreamedJPEG>();
    jpeg_->LoadFromBytes(std::move(jpegData));
  } else {
    picture_ = std::move(picture);
  }
}

std::shared_ptr<TGraphic> TImageSlot::Picture() const {
  if (picture_) return picture_;
  return jpeg_;
}

}  // namespace zazav
