// What the PNG, WebP and HEIF decoders share: reading the encoded bytes of a stream, and
// the decoded picture they all end in, whose transparency is kept until it is laid over a
// background colour.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/stream.h"

namespace zazav {

// The rest of the stream as the encoded data of a picture; fails with EInvalidGraphic
// ("<format> error: Empty input file", "<format> file too large") when there is none or more than
// 1 GiB.
std::vector<uint8_t> ReadEncodedPicture(TStream& stream, const char* format);

// The colour of an RGBA pixel laid over background (straight alpha), rounded to the nearest.
inline uint8_t BlendChannel(unsigned value, unsigned alpha, unsigned background) {
  return static_cast<uint8_t>((value * alpha + background * (255 - alpha) + 127) / 255);
}

// A decoded picture with its transparency kept: its colours as a 24-bit bitmap and, when any pixel
// is not fully opaque, one alpha byte per pixel (row by row, without padding). Laid over a
// background it gives each pixel's colour over the background, rounded to the nearest, so a picture
// decoded once can be laid over any colour.
class TDecodedPicture {
 public:
  TDecodedPicture() = default;
  // An opaque picture (any pixel format).
  explicit TDecodedPicture(std::unique_ptr<TBitmap> opaque) : colors_(std::move(opaque)) {}

  int Width() const { return colors_ ? colors_->Width() : 0; }
  int Height() const { return colors_ ? colors_->Height() : 0; }
  bool Empty() const { return !colors_ || colors_->Empty(); }
  // Whether some pixel is not fully opaque.
  bool HasTransparency() const { return !alpha_.empty(); }
  // The colours (of translucent pixels as decoded: straight, or premultiplied when Premultiplied).
  const TBitmap& Colors() const { return *colors_; }
  const std::vector<uint8_t>& Alpha() const { return alpha_; }
  bool Premultiplied() const { return premultiplied_; }
  // The bytes held.
  int64_t ByteSize() const;

  // A new 24-bit bitmap of the picture laid over background (for an opaque picture a copy of its
  // colours).
  std::unique_ptr<TBitmap> OnBackground(TColor background) const;
  // The same, taking the picture's own bitmap for it.
  std::unique_ptr<TBitmap> TakeOnBackground(TColor background) &&;

 private:
  friend class TDecodedPictureBuilder;
  std::unique_ptr<TBitmap> colors_;
  std::vector<uint8_t> alpha_;
  bool premultiplied_ = false;
};

// Builds a TDecodedPicture from decoded RGBA pixels, given row by row or pixel run by pixel run
// (an interlaced PNG fills every step-th pixel of a row in a pass). The alpha plane is made only
// when a pixel that is not opaque arrives.
class TDecodedPictureBuilder {
 public:
  TDecodedPictureBuilder(int width, int height, bool premultiplied = false);
  // count pixels of RGBA at rgba (step pixels apart in both) into row y from column x.
  void PutRGBA(int y, int x, int step, const uint8_t* rgba, int count);
  TDecodedPicture Finish() &&;

 private:
  TDecodedPicture picture_;
  TPixelBytes pixels_;
  size_t rowBytes_ = 0;
  int width_ = 0, height_ = 0;
};

}  // namespace zazav
