/*
 * Decodes the primary image of an in-memory HEIF buffer with libheif into a TDecodedPicture,
 * keeping its alpha. Each libheif object is owned by a unique_ptr with its own deleter, so every
 * throw releases what was allocated. Sizes are checked three times: the coded size, the size after
 * the file's transformations, and the decoded plane. The interleaved RGBA rows are then copied
 * through TDecodedPictureBuilder with the plane's premultiplied flag. DecodeHEIF lays the result
 * over a background colour.
 */
#include "platform/heif_codec.h"

#include <libheif/heif.h>

#include <limits>
#include <vector>

#include "platform/decoded_picture.h"
#include "platform/exceptions.h"

namespace zazav {

namespace {

struct ContextDeleter {
  void operator()(heif_context* ctx) const { heif_context_free(ctx); }
};
struct HandleDeleter {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter {
  void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsDeleter {
  void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

void Check(const heif_error& error) {
  if (error.code == heif_error_Ok) return;
  // A null or empty libheif message still gives a readable text.
  const std::string message =
      error.message != nullptr && *error.message != 0 ? error.message : "cannot decode";
  throw EInvalidGraphic("HEIF error: " + message);
}

void CheckSize(int64_t width, int64_t height) {
  try {
    CheckBitmapSize(width, height);
  } catch (const EOutOfResources& e) {
    // Too-large sizes are reported as a graphic error, not EOutOfResources.
    throw EInvalidGraphic(std::string("HEIF image too large: ") + e.what());
  }
  if (width <= 0 || height <= 0) throw EInvalidGraphic("HEIF error: empty image");
}

}  // namespace

TDecodedPicture DecodeHEIFPicture(std::span<const uint8_t> bytes) {
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    throw EInvalidGraphic("HEIF file too large");
  }
  std::unique_ptr<heif_context, ContextDeleter> ctx(heif_context_alloc());
  if (!ctx) throw EOutOfMemory();
  // Set before reading, so libheif itself refuses larger images while parsing.
  heif_context_set_maximum_image_size_limit(ctx.get(), kMaxBitmapSide);
  // libheif reads bytes in place without copying, so the span must outlive ctx, which it does as
  // ctx is freed on return.
  Check(heif_context_read_from_memory_without_copy(ctx.get(), bytes.data(), bytes.size(), nullptr));
  heif_image_handle* rawHandle = nullptr;
  Check(heif_context_get_primary_image_handle(ctx.get(), &rawHandle));
  // Wrapped at once, so any later throw releases the handle.
  std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);
  // Both the coded size and the size after the transformations must fit.
  CheckSize(heif_image_handle_get_ispe_width(handle.get()),
            heif_image_handle_get_ispe_height(handle.get()));
  CheckSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));

  std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
  if (!options) throw EOutOfMemory();
  // Zero applies the crop, rotation and mirroring, which is why the transformed size is checked as
  // well.
  options->ignore_transformations = 0;
  heif_image* rawImage = nullptr;
  Check(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                          heif_chroma_interleaved_RGBA, options.get()));
  std::unique_ptr<heif_image, ImageDeleter> image(rawImage);
  const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
  CheckSize(width, height);
  int stride = 0;
  const uint8_t* plane =
      heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  // Each row must hold width·4 RGBA bytes, e.g. width 100 needs a stride of at least 400.
  if (plane == nullptr || stride < width * 4) throw EInvalidGraphic("HEIF error: no picture");
  const bool premultiplied = heif_image_is_premultiplied_alpha(image.get()) != 0;

  TDecodedPictureBuilder picture(width, height, premultiplied);
  for (int y = 0; y < height; ++y) {
    // Row y starts stride·y bytes into the plane; the stride can exceed width·4.
    picture.PutRGBA(y, 0, 1, plane + static_cast<size_t>(stride) * static_cast<size_t>(y), width);
  }
  return std::move(picture).Finish();
}

std::unique_ptr<TBitmap> DecodeHEIF(std::span<const uint8_t> bytes, TColor background) {
  // The picture is a temporary, so its own bitmap is blended and returned without a copy.
  return DecodeHEIFPicture(bytes).TakeOnBackground(background);
}

}  // namespace zazav
