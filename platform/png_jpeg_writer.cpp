/*
 * Encodes a 24-bit bitmap as PNG with libspng or as JPEG with libjpeg, both into memory. Each
 * encoder first checks the pixel format, then feeds the bitmap one scanline at a time. libspng
 * failures become EInvalidGraphic through CheckPNG. libjpeg failures longjmp back into
 * RunCompress, which destroys the compressor and returns false, so EncodeJPEG can free the output
 * and throw.
 */
#include "platform/png_jpeg_writer.h"

#include <spng.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/exceptions.h"

// libjpeg's headers need FILE and size_t declared first.
#include <jpeglib.h>

namespace zazav {

namespace {

void CheckRGB24(const TBitmap& bitmap) {
  if (bitmap.PixelFormat() != TPixelFormat::pf24bit || bitmap.Empty()) {
    throw EInvalidGraphicOperation("Only a 24-bit picture can be written as PNG or JPEG");
  }
}

struct PNGContextDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

void CheckPNG(int rc) {
  if (rc != 0) throw EInvalidGraphic(std::string("PNG error: ") + spng_strerror(rc));
}

// libjpeg's fatal errors leave through longjmp back into RunCompress, the only function that calls
// setjmp; everything on the way is trivially destructible and no C++ exception passes through
// libjpeg.
struct JPEGErrorManager {
  // Must stay the first member, because JPEGErrorExit casts cinfo->err, which points at it, back
  // to the whole struct.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JPEGErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JPEGErrorManager*>(cinfo->err);
  (*err->pub.format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Drops warnings and trace messages instead of printing them.
void JPEGSilence(j_common_ptr, int) {}

// Compresses the bitmap's rows into *out (malloc'd by libjpeg; the caller frees it, also on
// failure). False on failure, with the message in err->message.
bool RunCompress(jpeg_compress_struct* cinfo, JPEGErrorManager* err, const TBitmap* bitmap,
                 int quality, unsigned char** out, unsigned long* size) {
  // Returns nonzero only when JPEGErrorExit jumps back here, which can happen from any libjpeg
  // call below.
  if (setjmp(err->jump) != 0) {
    jpeg_destroy_compress(cinfo);
    return false;
  }
  jpeg_create_compress(cinfo);
  jpeg_mem_dest(cinfo, out, size);
  cinfo->image_width = static_cast<JDIMENSION>(bitmap->Width());
  cinfo->image_height = static_cast<JDIMENSION>(bitmap->Height());
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_EXT_BGR;  // the bitmap's own byte order
  // Defaults are set after in_color_space because they depend on it. The quality call then
  // replaces the quantisation tables, limited to baseline values by TRUE.
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  while (cinfo->next_scanline < cinfo->image_height) {
    // JSAMPROW is a non-const pointer type, so the bitmap's row must be cast.
    JSAMPROW row = const_cast<JSAMPROW>(bitmap->ScanLine(static_cast<int>(cinfo->next_scanline)));
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  jpeg_destroy_compress(cinfo);
  return true;
}

}  // namespace

std::vector<uint8_t> EncodePNG(const TBitmap& bitmap) {
  CheckRGB24(bitmap);
  std::unique_ptr<spng_ctx, PNGContextDeleter> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) throw EOutOfMemory();
  CheckPNG(spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1));
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(bitmap.Width());
  ihdr.height = static_cast<uint32_t>(bitmap.Height());
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  CheckPNG(spng_set_ihdr(ctx.get(), &ihdr));
  CheckPNG(spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG,
                             SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));
  const size_t rowBytes = static_cast<size_t>(bitmap.Width()) * 3;
  std::vector<uint8_t> row(rowBytes);
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* bgr = bitmap.ScanLine(y);
    for (size_t i = 0; i < rowBytes; i += 3) {
      // Bitmap rows are B, G, R while PNG wants R, G, B, so bytes (10, 20, 30) go out as (30, 20,
      // 10).
      row[i] = bgr[i + 2], row[i + 1] = bgr[i + 1], row[i + 2] = bgr[i];
    }
    const int rc = spng_encode_row(ctx.get(), row.data(), row.size());
    // The last row returns SPNG_EOI, which is not an error.
    if (rc != 0 && rc != SPNG_EOI) CheckPNG(rc);
  }
  size_t length = 0;
  int error = 0;
  void* png = spng_get_png_buffer(ctx.get(), &length, &error);
  CheckPNG(error);
  if (png == nullptr) throw EInvalidGraphic("PNG error: no output");
  const auto* bytes = static_cast<const uint8_t*>(png);
  std::vector<uint8_t> result(bytes, bytes + length);
  // The buffer belongs to the caller once taken, so it is copied into the vector and then freed.
  std::free(png);
  return result;
}

std::vector<uint8_t> EncodeJPEG(const TBitmap& bitmap, int quality) {
  CheckRGB24(bitmap);
  if (quality < 1 || quality > 100) {
    throw EInvalidGraphicOperation("Invalid JPEG quality " + std::to_string(quality));
  }
  jpeg_compress_struct cinfo{};
  JPEGErrorManager err{};
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JPEGErrorExit;
  err.pub.emit_message = JPEGSilence;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const bool done = RunCompress(&cinfo, &err, &bitmap, quality, &out, &size);
  std::vector<uint8_t> result;
  if (done && out != nullptr) result.assign(out, out + size);
  // Freed on both outcomes, since libjpeg may have allocated output before failing. free of
  // nullptr does nothing.
  std::free(out);
  if (!done) throw EInvalidGraphic(std::string("JPEG error: ") + err.message);
  return result;
}

}  // namespace zazav
