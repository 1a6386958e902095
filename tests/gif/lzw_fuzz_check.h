// What the GIF fuzzer checks on one input, shared with the test that replays its findings.
//  1. The whole reader: TGIFImage::LoadFromStream on the bytes fails only with a zazav Exception.
//  2. The image data decoder against the plain reference decoder: the bytes from offset 3 read as
//     one Image Data block (bytes 0-2 choose a frame of up to 64 x 64, interlacing and the fill
//     value) give the same pixels, warnings, failure and end position.
//  3. The pixels decoded in 2, written by both encoders, read back unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gif/codec/image_data.h"
#include "gif/gif_image.h"
#include "lzw_reference.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace zazav::testing {

// Empty when every check holds, else what went wrong.
inline std::string CheckGIFInput(const uint8_t* data, size_t size) {
  {
    TGIFImage image;
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    try {
      image.LoadFromStream(stream);
    } catch (const Exception&) {
    }
  }
  if (size < 4) return "";

  const int width = 1 + data[0] % 64, height = 1 + data[1] % 64;
  const bool interlaced = (data[2] & 0x80) != 0;
  const uint8_t fill = data[2] & 0x7F;
  const std::vector<uint8_t> block(data + 3, data + size);
  auto reference = std::make_unique<TReferenceDecoder>(block, 0);
  const TReferenceResult want = reference->Run(width, height, interlaced, fill);
  // Sizes above 11 are the library's own choice (refused), tested on their own.
  if (want.codeSizeOutOfReach) return "";

  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, fill);
  std::vector<std::string> warnings;
  std::string error;
  TMemoryStream in(block);
  try {
    ReadImageDataBlock(in, pixels.data(), width, height, interlaced,
                       [&](const std::string& m) { warnings.push_back(m); });
  } catch (const GIFException& e) {
    error = e.what();
  }
  if (error != want.error) return "failure differs: '" + error + "' vs '" + want.error + "'";
  if (!error.empty()) return "";
  if (pixels != want.pixels) return "pixels differ";
  if (warnings != want.warnings) return "warnings differ";
  const int64_t end = std::min<int64_t>(in.Position(), static_cast<int64_t>(block.size()));
  if (end != static_cast<int64_t>(want.endPosition)) return "end position differs";

  for (TGIFEncoding encoding : {TGIFEncoding::enLZW, TGIFEncoding::enRunLength}) {
    TMemoryStream encoded;
    WriteImageDataBlock(encoded, encoding, 8, width, height, interlaced, pixels.data(), 256);
    std::vector<uint8_t> back(pixels.size(), static_cast<uint8_t>(~fill));
    encoded.SetPosition(0);
    ReadImageDataBlock(encoded, back.data(), width, height, interlaced, nullptr);
    if (back != pixels) return "round trip differs, encoding " + std::to_string(int(encoding));
    if (encoded.Position() != encoded.Size()) return "round trip leaves bytes";
  }
  return "";
}

}  // namespace zazav::testing
