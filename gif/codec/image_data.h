// The Image Data of one frame: the LZW minimum code size, the coded pixels in data sub-blocks
// and the block terminator. Writing (LZW or run-length) and reading.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/stream.h"

namespace zazav {

// Encoder of the image data when saving (stored in one byte).
enum class TGIFEncoding : uint8_t { enLZW = 0, enRunLength = 1 };

// Writes the whole Image Data block of one frame to out. pixels holds width × height bytes, rows
// top to bottom without gaps; every pixel must be below paletteSize (else GIFException
// "Color not in color table"). pixelBits is the frame's index bits (1–8); interlace walks the
// rows in the four-pass order. encoding picks the coder (enRunLength: run-length, anything else:
// LZW).
void WriteImageDataBlock(TStream& out, TGIFEncoding encoding, int pixelBits, int width, int height,
                         bool interlace, const uint8_t* pixels, int paletteSize);

// Reads one Image Data block (starting at the minimum code size byte) and decodes it into pixels,
// which holds width × height bytes already filled with the fill value by the caller. Damage that
// the reader tolerates is reported through warning (never an exception); failures are
// GIFException. For well-formed data the stream is left just after the block terminator.
using TImageDataWarning = std::function<void(const std::string& message)>;
void ReadImageDataBlock(TStream& in, uint8_t* pixels, int width, int height, bool interlaced,
                        const TImageDataWarning& warning);

}  // namespace zazav
