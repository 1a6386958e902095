/*
 * Turns decoded RGBA pixels into a 24-bit colour bitmap plus an optional alpha plane, and lays
 * them over a background colour later. A decoder calls the builder's PutRGBA for each run of
 * pixels and then Finish. The builder writes BGR bytes straight into the future bitmap's rows and
 * creates the alpha plane only at the first pixel that is not opaque. OnBackground blends into a
 * copy of the picture. TakeOnBackground blends into the picture's own bitmap and hands it out.
 */
#include "platform/decoded_picture.h"

#include <algorithm>

#include "platform/exceptions.h"

namespace zazav {

std::vector<uint8_t> ReadEncodedPicture(TStream& stream, const char* format) {
  // Only the bytes from the stream's present position to its end are read; 1 << 30 is 1 GiB.
  const int64_t left = stream.Size() - stream.Position();
  if (left <= 0) throw EInvalidGraphic(std::string(format) + " error: Empty input file");
  if (left > (int64_t{1} << 30)) throw EInvalidGraphic(std::string(format) + " file too large");
  std::vector<uint8_t> bytes(static_cast<size_t>(left));
  stream.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

namespace {

// Lays the colours of a picture over background where alpha says, in place (24-bit rows).
void LayOver(TBitmap& colors, const std::vector<uint8_t>& alpha, bool premultiplied,
             TColor background) {
  const unsigned r = GetRValue(background), g = GetGValue(background), b = GetBValue(background);
  const int width = colors.Width();
  for (int y = 0; y < colors.Height(); ++y) {
    uint8_t* bgr = colors.ScanLine(y);
    const uint8_t* a = alpha.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x, bgr += 3) {
      const unsigned opacity = a[x];
      // Fully opaque pixels keep their decoded colour.
      if (opacity == 255) continue;
      if (premultiplied) {
        auto over = [opacity](unsigned v, unsigned bg) {
          // A premultiplied colour already holds v·alpha, so only the background's share is added.
          // Example: opacity 0, v 0, background 200 gives 0 + (200·255 + 127) / 255 = 200.
          return static_cast<uint8_t>(std::min(255u, v + (bg * (255 - opacity) + 127) / 255));
        };
        bgr[0] = over(bgr[0], b), bgr[1] = over(bgr[1], g), bgr[2] = over(bgr[2], r);
      } else {
        // Straight colours are weighted by the opacity, e.g. value 255, opacity 128, background 0
        // gives (255·128 + 127) / 255 = 128.
        bgr[0] = BlendChannel(bgr[0], opacity, b), bgr[1] = BlendChannel(bgr[1], opacity, g);
        bgr[2] = BlendChannel(bgr[2], opacity, r);
      }
    }
  }
}

}  // namespace

int64_t TDecodedPicture::ByteSize() const {
  const int64_t colors =
      colors_ ? static_cast<int64_t>(colors_->RowBytes()) * colors_->Height() : 0;
  return colors + static_cast<int64_t>(alpha_.size());
}

std::unique_ptr<TBitmap> TDecodedPicture::OnBackground(TColor background) const {
  auto bitmap = std::make_unique<TBitmap>();
  if (!colors_) return bitmap;
  bitmap->Assign(colors_.get());
  if (!alpha_.empty()) LayOver(*bitmap, alpha_, premultiplied_, background);
  return bitmap;
}

// Blends in place, then clears the alpha plane and moves the bitmap out, so the picture is left
// holding no colours.
std::unique_ptr<TBitmap> TDecodedPicture::TakeOnBackground(TColor background) && {
  if (!colors_) return std::make_unique<TBitmap>();
  if (!alpha_.empty()) LayOver(*colors_, alpha_, premultiplied_, background);
  alpha_.clear();
  return std::move(colors_);
}

TDecodedPictureBuilder::TDecodedPictureBuilder(int width, int height, bool premultiplied)
    : rowBytes_(static_cast<size_t>(TBitmap::RowBytesFor(width, TPixelFormat::pf24bit))),
      width_(width),
      height_(height) {
  picture_.premultiplied_ = premultiplied;
  // Rows use RowBytesFor's padded length, so PutRGBA must step by rowBytes_ between rows.
  pixels_.assign(rowBytes_ * static_cast<size_t>(height), 0);
}

void TDecodedPictureBuilder::PutRGBA(int y, int x, int step, const uint8_t* rgba, int count) {
  uint8_t* bgr = pixels_.data() + rowBytes_ * static_cast<size_t>(y) + 3 * static_cast<size_t>(x);
  const size_t rowStart = static_cast<size_t>(y) * static_cast<size_t>(width_);
  for (int i = 0; i < count; ++i, rgba += 4 * step, bgr += 3 * step) {
    bgr[0] = rgba[2], bgr[1] = rgba[1], bgr[2] = rgba[0];
    // While every pixel so far was opaque, no alpha plane is kept.
    if (rgba[3] == 255 && picture_.alpha_.empty()) continue;
    if (picture_.alpha_.empty()) {
      // Filled with 255, so the pixels already put count as opaque. Example: 10×4 picture, first
      // translucent pixel at row 2, column 5: 40 bytes of 255, then index 25 is set.
      picture_.alpha_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 255);
    }
    // Each of the count pixels sits step pixels apart, matching the colour pointer's 3·step
    // advance.
    picture_.alpha_[rowStart + static_cast<size_t>(x) + static_cast<size_t>(i) * step] = rgba[3];
  }
}

TDecodedPicture TDecodedPictureBuilder::Finish() && {
  picture_.colors_ = std::make_unique<TBitmap>();
  // The pixel bytes are moved into the bitmap, so the builder must not be used after Finish (hence
  // the && qualifier).
  picture_.colors_->SetPicture(width_, height_, TPixelFormat::pf24bit, nullptr, std::move(pixels_));
  return std::move(picture_);
}

}  // namespace zazav
