/*
 * Decodes PNG data with libspng into a TDecodedPictureBuilder a row at a time, after checking the
 * declared size against the bitmap limits. Every libspng failure code passes through Check and
 * becomes EInvalidGraphic. Interlaced passes are placed through the Adam7 column tables.
 */
#include "platform/png_codec.h"

#include <spng.h>

#include <vector>

#include "platform/decoded_picture.h"
#include "platform/exceptions.h"

namespace zazav {

namespace {

struct ContextDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

void Check(int rc) {
  if (rc != 0) throw EInvalidGraphic(std::string("PNG error: ") + spng_strerror(rc));
}

// Adam7: first column and column step of each pass.
constexpr int kPassStartX[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr int kPassStepX[7] = {8, 8, 4, 4, 2, 2, 1};

// Ancillary chunks (text, ICC profiles, ...) libspng may keep: far more than any real file has.
constexpr size_t kChunkLimit = size_t{16} << 20;

}  // namespace

TDecodedPicture DecodePNGPicture(std::span<const uint8_t> bytes) {
  std::unique_ptr<spng_ctx, ContextDeleter> ctx(spng_ctx_new(0));
  if (!ctx) throw EOutOfMemory();
  // The limits are set before the header is read, so libspng refuses oversized images itself. The
  // size is checked again below with the program's own rule.
  Check(spng_set_image_limits(ctx.get(), kMaxBitmapSide, kMaxBitmapSide));
  Check(spng_set_chunk_limits(ctx.get(), kChunkLimit, kChunkLimit));
  Check(spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()));
  spng_ihdr ihdr{};
  Check(spng_get_ihdr(ctx.get(), &ihdr));
  try {
    CheckBitmapSize(ihdr.width, ihdr.height);
  } catch (const EOutOfResources& e) {
    throw EInvalidGraphic(std::string("PNG image too large: ") + e.what());
  }
  const int width = static_cast<int>(ihdr.width), height = static_cast<int>(ihdr.height);
  if (width == 0 || height == 0) throw EInvalidGraphic("PNG error: empty image");

  TDecodedPictureBuilder picture(width, height);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
  // Progressive mode only prepares decoding here. The loop then fetches the rows one by one, in
  // RGBA8 with tRNS applied as alpha.
  Check(spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGBA8,
                          SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE));
  const bool interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
  for (;;) {
    spng_row_info info{};
    int rc = spng_get_row_info(ctx.get(), &info);
    if (rc == SPNG_EOI) break;
    Check(rc);
    rc = spng_decode_row(ctx.get(), row.data(), row.size());
    // The last row reports SPNG_EOI but is still decoded, so it is stored before the loop ends
    // below.
    if (rc != 0 && rc != SPNG_EOI) Check(rc);
    if (info.row_num >= ihdr.height) throw EInvalidGraphic("PNG error: row out of range");
    // An interlaced pass fills every step-th pixel of the row from its first column on.
    const int start = interlaced && info.pass >= 0 && info.pass < 7 ? kPassStartX[info.pass] : 0;
    const int step = interlaced && info.pass >= 0 && info.pass < 7 ? kPassStepX[info.pass] : 1;
    if (start < width) {
      // Covers columns start, start+step and so on below width. With width 10, pass 0 (start 0,
      // step 8) gives (10 + 7) / 8 = 2 pixels, and pass 1 (start 4) gives 1.
      picture.PutRGBA(static_cast<int>(info.row_num), start, step, row.data() + 4 * start,
                      (width - start + step - 1) / step);
    }
    if (rc == SPNG_EOI) break;
  }
  return std::move(picture).Finish();
}

std::unique_ptr<TBitmap> DecodePNG(std::span<const uint8_t> bytes, TColor background) {
  return DecodePNGPicture(bytes).TakeOnBackground(background);
}

}  // namespace zazav
