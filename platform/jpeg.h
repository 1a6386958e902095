// The JPEG graphic: a JPEG file decoded with libjpeg into a 24-bit bitmap.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/graphic.h"
#include "platform/stream.h"

namespace zazav {

// Holds the compressed bytes and the decoded picture. Decoding happens when the data is loaded:
// full scale, 24 bits per pixel, accurate integer DCT, smooth (fancy) upsampling. Grey, RGB,
// YCbCr, CMYK and YCCK files all give an RGB picture (CMYK data with an Adobe APP14 marker is
// taken as Adobe's inverted CMYK), and the EXIF orientation (1–8) is applied, so Width and Height
// are those of the upright picture.
//
// Corrupt data fails with EInvalidGraphic and leaves the graphic as it was. Data that merely ends
// early or has damaged entropy data gives the picture libjpeg could make, with Warning() telling
// why; when nothing of the picture was decoded it fails instead. Declared sizes beyond the bitmap
// limits (CheckBitmapSize) are refused before anything large is allocated.
class TJPEGImage : public TGraphic {
 public:
  TJPEGImage();
  ~TJPEGImage() override;
  TJPEGImage(const TJPEGImage&) = delete;
  TJPEGImage& operator=(const TJPEGImage&) = delete;

  std::string ClassName() const override { return "TJPEGImage"; }

  int Width() const override;
  int Height() const override;
  // A JPEG image keeps the size of its data: both fail with EInvalidGraphicOperation.
  void SetWidth(int value) override;
  void SetHeight(int value) override;
  bool Empty() const override { return !bitmap_; }

  // Stretches the decoded picture over rect.
  void Draw(TCanvas& canvas, const TRect& rect) override;

  // Reads the rest of the stream as JPEG data and decodes it.
  void LoadFromStream(TStream& stream) override;
  void LoadFromBytes(std::span<const uint8_t> bytes);
  // Writes the JPEG data as it was loaded (nothing for an empty image).
  void SaveToStream(TStream& stream) override;

  // Another TJPEGImage is copied; nullptr clears.
  void Assign(const TPersistent* source) override;
  // A TBitmap receives a copy of the decoded picture (24 bits per pixel); an empty image leaves
  // it empty.
  void AssignTo(TPersistent* dest) const override;

  // The decoded, upright picture (pf24bit); nullptr when empty.
  const TBitmap* Bitmap() const { return bitmap_.get(); }
  // libjpeg's first warning of the last decode ("Premature end of JPEG file", ...); empty when the
  // data was clean.
  const std::string& Warning() const { return warning_; }
  // The EXIF orientation of the data (1 when there is none).
  int Orientation() const { return orientation_; }

 private:
  std::vector<uint8_t> data_;
  std::unique_ptr<TBitmap> bitmap_;
  std::string warning_;
  int orientation_ = 1;
};

// A JPEG picture decoded while it is drawn, for a picture drawn once at another size: only the
// compressed data is held, and each Draw decodes it again, stretching rows as they come so that
// the full-size picture is never held. A Draw gives the bytes TJPEGImage's Draw gives for the same
// data. CMYK data and pictures with an EXIF orientation other than 1 are decoded whole for a Draw.
class TStreamedJPEG : public TGraphic {
 public:
  TStreamedJPEG();
  ~TStreamedJPEG() override;
  TStreamedJPEG(const TStreamedJPEG&) = delete;
  TStreamedJPEG& operator=(const TStreamedJPEG&) = delete;

  std::string ClassName() const override { return "TStreamedJPEG"; }

  // The upright picture's size, read from the header.
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  // Fail with EInvalidGraphicOperation, as TJPEGImage's do.
  void SetWidth(int value) override;
  void SetHeight(int value) override;
  bool Empty() const override { return data_.empty(); }

  // Decodes the data stretched over rect. Fails with EInvalidGraphic as DecodeJPEG does for the
  // data; the canvas may then hold part of the picture.
  void Draw(TCanvas& canvas, const TRect& rect) override;

  // Takes the data and reads its header. A header DecodeJPEG would fail on (corrupt, an unknown
  // colour space, a size beyond the bitmap limits) fails here with the same EInvalidGraphic and
  // leaves the graphic as it was.
  void LoadFromBytes(std::vector<uint8_t> data);
  void LoadFromStream(TStream& stream) override;
  // Writes the data as it was loaded.
  void SaveToStream(TStream& stream) override;
  // The data as it was loaded.
  std::span<const uint8_t> Data() const { return data_; }

 private:
  std::vector<uint8_t> data_;
  int width_ = 0;
  int height_ = 0;
  bool wholeDecode_ = false;
};

// The rest of the stream as JPEG data: fails with EInvalidGraphic when there is none or more than
// 1 GiB.
std::vector<uint8_t> ReadJPEGData(TStream& stream);
// Decodes JPEG data into a new bitmap: the picture, and the failures, of TJPEGImage::LoadFromBytes,
// without keeping the data or copying the picture. warning (when given) receives libjpeg's first
// warning or nothing, orientation the EXIF orientation, rowsRead how many rows of the data, from
// its top and before the orientation is applied, hold decoded picture (the data's height unless
// it ran out early; the rows past them are grey or black).
std::unique_ptr<TBitmap> DecodeJPEG(std::span<const uint8_t> bytes, std::string* warning = nullptr,
                                    int* orientation = nullptr, int* rowsRead = nullptr);
// Whether the data ends with libjpeg's end-of-image marker (FF D9), trailing zero bytes allowed:
// data that does not may have been cut short.
bool JPEGDataEnds(std::span<const uint8_t> bytes);
// DecodeJPEG of a file's bytes; a file that cannot be opened fails with the stream's exception.
std::unique_ptr<TBitmap> LoadJPEGFile(const std::string& fileName, std::string* warning = nullptr);

// Registers "jpg" and "jpeg" ("JPEG Image File") with TPicture. Safe to call more than once.
void RegisterJPEGFormat();

}  // namespace zazav
