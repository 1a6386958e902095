// What a banner frame is drawn from: a picture decoded once, its transparency kept, so that the
// background it is laid over (or the way it is fitted) can change without reading its file again.
#pragma once

#include <memory>

#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/decoded_picture.h"
#include "platform/graphic.h"

namespace zazav {

// Immutable once made, so frames made on several threads may draw it at once.
class TSourcePicture {
 public:
  // A picture drawn as it is: a bitmap, or a graphic that decodes while it is drawn (a JPEG's
  // compressed data). Opaque.
  explicit TSourcePicture(std::shared_ptr<TGraphic> opaque);
  // A decoded picture, transparent or not.
  explicit TSourcePicture(TDecodedPicture picture);
  // A bitmap held by the caller, neither copied nor owned: it must outlive this, unchanged.
  static std::shared_ptr<const TSourcePicture> Borrowing(const TBitmap& bitmap);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // A picture that cannot be drawn: its frame repeats the one before.
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  bool HasTransparency() const { return transparent_ != nullptr; }
  // The graphic that draws the picture with its transparent pixels laid over background (for a
  // transparent picture a new bitmap each time: a frame draws its picture once, and a picture
  // kept for later is not held twice). Failures of a graphic that decodes while it is drawn come
  // from its Draw.
  std::shared_ptr<TGraphic> Graphic(TColor background) const;

  // How much of a picture its decoder could read: the first RowsRead rows of the DataRows its data
  // declares (rows of the data as stored, before any orientation). Equal for a whole picture.
  int RowsRead() const { return rowsRead_ < 0 ? DataRows() : rowsRead_; }
  int DataRows() const { return dataRows_ < 0 ? height_ : dataRows_; }
  bool ReadInPart() const { return RowsRead() < DataRows(); }
  // Set by the reader that made the picture, before it is shared.
  void SetRowsRead(int rowsRead, int dataRows) {
    rowsRead_ = rowsRead;
    dataRows_ = dataRows;
  }

 private:
  int rowsRead_ = -1;
  int dataRows_ = -1;
  std::shared_ptr<TGraphic> opaque_;
  std::shared_ptr<const TDecodedPicture> transparent_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace zazav
