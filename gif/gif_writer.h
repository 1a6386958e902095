// Writes a GIF file block by block (provisional: replaced by the full writer).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "gif/codec/image_data.h"
#include "gif/color_map.h"
#include "platform/stream.h"

namespace zazav {

struct TGIFScreen {
  int Width = 0;
  int Height = 0;
  int Version = 2;
  int ColorResolution = 0;
  std::vector<TGIFColor> GlobalColors;
  bool GlobalSorted = false;
  int SizeBits = 0;
  uint8_t BackgroundIndex = 0;
  uint8_t AspectRatio = 0;
};

struct TGIFFrameLayout {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Interlaced = false;
  std::vector<TGIFColor> LocalColors;
  bool LocalSorted = false;
  int SizeBits = 0;
  uint8_t ReservedBits = 0;
};

struct TGIFGraphicControl {
  int Disposal = 0;
  bool UserInput = false;
  bool Transparent = false;
  uint16_t DelayHundredths = 0;
  uint8_t TransparentIndex = 0;
};

class TGIFWriter {
 public:
  TGIFWriter(TStream& stream, const TGIFScreen& screen);
  void WriteExtension(uint8_t label, std::span<const uint8_t> body);
  void WriteGraphicControl(const TGIFGraphicControl& control);
  void WriteLoopExtension(uint16_t loopCount);
  void WriteImage(const TGIFFrameLayout& frame, const uint8_t* pixels, int pixelBits,
                  TGIFEncoding encoding = TGIFEncoding::enLZW);
  void WriteImage(const TGIFFrameLayout& frame, std::span<const uint8_t> imageData);
  void Finish();
  TStream& Stream() { return stream_; }

 private:
  void WriteDescriptor(const TGIFFrameLayout& frame);
  TStream& stream_;
};

}  // namespace zazav
