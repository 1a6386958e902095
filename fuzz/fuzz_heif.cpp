// Fuzzes the HEIF decoder with the check every picture decoder passes (picture_decoder_check.h).
#include <cstddef>
#include <cstdint>

#include "picture_decoder_check.h"
#include "platform/heif_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return zazav::CheckPictureDecoder(zazav::DecodeHEIF, data, size);
}
