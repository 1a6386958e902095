/*
 * Turns WebP bytes into a TDecodedPicture. WebPGetFeatures reads the declared size and the flags
 * first, and that size is checked before any buffer is allocated. An animated file goes through
 * libwebp's animation decoder, and only its first frame is kept, composed as RGBA on the canvas. A
 * still image is decoded into a buffer this code owns. With alpha it is decoded as tight RGBA rows
 * and passed to RGBAPicture; without alpha it is decoded as BGR rows laid out like a 24-bit
 * TBitmap, and that buffer becomes the bitmap's pixels with no further copy. DecodeWebP lays the
 * result over a background colour.
 */
#include "platform/webp_codec.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <vector>

#include "platform/decoded_picture.h"
#include "platform/exceptions.h"

namespace zazav {

namespace {

// Gives the text that follows "WebP error: ". A suspended decode and too little data both mean the
// input stopped early. Every other non-OK code gets the generic text.
const char* StatusText(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return "out of memory";
    case VP8_STATUS_INVALID_PARAM:
      return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
      return "damaged data";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return "unsupported feature";
    case VP8_STATUS_SUSPENDED:
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return "data ends early";
    default:
      return "cannot decode";
  }
}

[[noreturn]] void Fail(const char* what) {
  throw EInvalidGraphic(std::string("WebP error: ") + what);
}

// Lets the animation decoder be freed with libwebp's own delete function on every way out,
// including the exceptions thrown by Fail.
struct AnimDecoderDeleter {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// The decoded picture of packed RGBA rows (width × 4 bytes each).
TDecodedPicture RGBAPicture(const uint8_t* rgba, int width, int height) {
  TDecodedPictureBuilder picture(width, height);
  // The offsets are computed in size_t so that large images cannot overflow int. For example, with
  // width 10, row y starts 40·y bytes into rgba.
  const size_t inRow = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    picture.PutRGBA(y, 0, 1, rgba + inRow * static_cast<size_t>(y), width);
  }
  return std::move(picture).Finish();
}

}  // namespace

TDecodedPicture DecodeWebPPicture(std::span<const uint8_t> bytes) {
  WebPBitstreamFeatures features{};
  const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
  if (status != VP8_STATUS_OK) Fail(StatusText(status));
  // For an extended file these are the canvas's: the size of every buffer below.
  try {
    // EOutOfResources is turned into EInvalidGraphic, so a caller sees a single exception type for
    // any file it cannot accept.
    CheckBitmapSize(features.width, features.height);
  } catch (const EOutOfResources& e) {
    throw EInvalidGraphic(std::string("WebP image too large: ") + e.what());
  }
  if (features.width <= 0 || features.height <= 0) Fail("empty image");
  const int width = features.width, height = features.height;

  if (features.has_animation) {
    WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) Fail("library version mismatch");
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(
        WebPAnimDecoderNew(&data, &options));
    if (!decoder) Fail("damaged animation");
    WebPAnimInfo info{};
    if (!WebPAnimDecoderGetInfo(decoder.get(), &info)) Fail("damaged animation");
    // RGBAPicture reads width × height × 4 bytes from the frame, so the animation canvas must be
    // the size that was checked above. An animation with no frames is refused as well.
    if (static_cast<int>(info.canvas_width) != width ||
        static_cast<int>(info.canvas_height) != height || info.frame_count == 0) {
      Fail("damaged animation");
    }
    uint8_t* frame = nullptr;
    int timestamp = 0;
    // The frame buffer belongs to the decoder. RGBAPicture copies it before the unique_ptr
    // releases the decoder at the end of the return statement.
    if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp)) {
      Fail("the first frame cannot be decoded");
    }
    return RGBAPicture(frame, width, height);
  }

  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) Fail("library version mismatch");
  config.options.use_threads = 0;
  // The decoder writes into pixels and does not allocate its own output.
  config.output.is_external_memory = 1;
  TPixelBytes pixels;
  if (features.has_alpha) {
    pixels.resize(static_cast<size_t>(width) * 4 * static_cast<size_t>(height), 0);
    config.output.colorspace = MODE_RGBA;
    config.output.u.RGBA.stride = width * 4;
  } else {
    // Straight into the bitmap's rows.
    const int rowBytes = TBitmap::RowBytesFor(width, TPixelFormat::pf24bit);
    // The stride is the bitmap's own row size, so any padding bytes at row ends stay zero and the
    // buffer can be handed over whole.
    pixels.resize(static_cast<size_t>(rowBytes) * static_cast<size_t>(height), 0);
    config.output.colorspace = MODE_BGR;
    config.output.u.RGBA.stride = rowBytes;
  }
  config.output.u.RGBA.rgba = pixels.data();
  config.output.u.RGBA.size = pixels.size();
  const VP8StatusCode decoded = WebPDecode(bytes.data(), bytes.size(), &config);
  // This runs before the status check, so it also runs on failure. With external memory it does
  // not free pixels.
  WebPFreeDecBuffer(&config.output);
  if (decoded != VP8_STATUS_OK) Fail(StatusText(decoded));
  if (features.has_alpha) return RGBAPicture(pixels.data(), width, height);
  auto bitmap = std::make_unique<TBitmap>();
  // The buffer is moved into the bitmap, not copied.
  bitmap->SetPicture(width, height, TPixelFormat::pf24bit, nullptr, std::move(pixels));
  return TDecodedPicture(std::move(bitmap));
}

std::unique_ptr<TBitmap> DecodeWebP(std::span<const uint8_t> bytes, TColor background) {
  // Transparency is resolved here, against background.
  return DecodeWebPPicture(bytes).TakeOnBackground(background);
}

}  // namespace zazav
