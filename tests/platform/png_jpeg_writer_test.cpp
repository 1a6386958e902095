// Still pictures written as PNG and JPEG, read back with the project's own decoders.
#include "platform/png_jpeg_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/jpeg.h"
#include "platform/png_codec.h"
#include "support/pictures.h"

namespace zazav {
namespace {

// Each channel different, so that swapped channels show; an odd width, so that row padding shows.
std::unique_ptr<TBitmap> Gradient(int width, int height) {
  return MakeBitmap(width, height, [&](int x, int y) {
    return TRGB{static_cast<uint8_t>(x * 255 / (width - 1)), static_cast<uint8_t>(y * 4),
                static_cast<uint8_t>(255 - x - y)};
  });
}

TEST(PngJpegWriter, APNGReadsBackPixelForPixel) {
  const std::unique_ptr<TBitmap> picture = Gradient(37, 21);
  const std::unique_ptr<TBitmap> read = DecodePNG(EncodePNG(*picture));
  ASSERT_EQ(read->Width(), 37);
  ASSERT_EQ(read->Height(), 21);
  for (int y = 0; y < 21; ++y) {
    for (int x = 0; x < 37; ++x) {
      ASSERT_EQ(read->PixelColor(x, y), picture->PixelColor(x, y)) << x << "," << y;
    }
  }
}

TEST(PngJpegWriter, AJPEGReadsBackCloseToThePicture) {
  const std::unique_ptr<TBitmap> picture = Gradient(37, 21);
  const std::unique_ptr<TBitmap> read = DecodeJPEG(EncodeJPEG(*picture));
  ASSERT_EQ(read->Width(), 37);
  ASSERT_EQ(read->Height(), 21);
  long error = 0;
  for (int y = 0; y < 21; ++y) {
    const uint8_t* a = picture->ScanLine(y);
    const uint8_t* b = read->ScanLine(y);
    for (int i = 0; i < 37 * 3; ++i) error += std::abs(a[i] - b[i]);
  }
  EXPECT_LT(error / (37 * 21 * 3), 4);  // a smooth picture at quality 90
}

TEST(PngJpegWriter, OnlyTwentyFourBitPicturesAreWritten) {
  TBitmap indexed(8, 8, TPixelFormat::pf8bit);
  EXPECT_THROW(EncodePNG(indexed), EInvalidGraphicOperation);
  EXPECT_THROW(EncodeJPEG(indexed), EInvalidGraphicOperation);
  EXPECT_THROW(EncodeJPEG(*Gradient(8, 8), 0), EInvalidGraphicOperation);
}

}  // namespace
}  // namespace zazav
