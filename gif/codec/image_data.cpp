/*
 * Dispatches writing to the run-length or LZW encoder by encoding, and reading to the LZW decoder;
 * each call makes a fresh coder, so no coder state carries from one frame to the next.
 */
#include "gif/codec/image_data.h"

#include "gif/codec/lzw_decoder.h"
#include "gif/codec/lzw_encoder.h"
#include "gif/codec/rle_encoder.h"

namespace zazav {

void WriteImageDataBlock(TStream& out, TGIFEncoding encoding, int pixelBits, int width, int height,
                         bool interlace, const uint8_t* pixels, int paletteSize) {
  if (encoding == TGIFEncoding::enRunLength) {
    TRLEEncoder encoder;
    encoder.EncodeFrame(out, pixelBits, width, height, interlace, pixels, paletteSize);
  } else {
    TLZWEncoder encoder;
    encoder.EncodeFrame(out, pixelBits, width, height, interlace, pixels, paletteSize);
  }
}

void ReadImageDataBlock(TStream& in, uint8_t* pixels, int width, int height, bool interlaced,
                        const TImageDataWarning& warning) {
  // Reading takes no encoding parameter: every block goes through the one LZW decoder.
  auto decoder = std::make_unique<TLZWDecoder>(in, warning);
  decoder->Decode(pixels, width, height, interlaced);
}

}  // namespace zazav
