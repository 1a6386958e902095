/*
 * Encodes RGBA pixels as a lossless WebP file with libwebp, copying the encoder's buffer into a
 * vector before freeing it.
 */
#include "support/webp_samples.h"

#include <webp/encode.h>

namespace zazav {

std::vector<uint8_t> EncodeWebPLossless(const std::vector<uint8_t>& rgba, int width, int height) {
  uint8_t* out = nullptr;
  const size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out);
  std::vector<uint8_t> file(out, out + size);
  WebPFree(out);
  return file;
}

}  // namespace zazav
