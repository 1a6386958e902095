#include "platform/decoded_picture.h"

#include <algorithm>

#include "platform/exceptions.h"

namespace zazav {

std::vector<uint8_t> ReadEncodedPicture(TStream& stream, const char* format) {
  const int64_t left = stream.Size() - stream.Position();
  if (left <= 0) throw EInvalidGraphic(std::string(format) + " error: Empty input file");
  if (left > (int64_t{1} << 30)) throw EInvalidGraphic(std::string(format) + " file too large");
  std::vector<uint8_t> bytes(static_cast<size_t>(left));
  stream.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

std::vector<uint8_t> ReadEncodedPictureFile(const std::string& fileName, const char* format) {
  TFileStream stream(fileName, TFileMode::fmOpenRead);
  return ReadEncodedPicture(stream, format);
}

void BlendRGBAOver(const uint8_t* rgba, int rgbaStep, uint8_t* bgr, int bgrStep, int count,
                   TColor background, bool premultiplied) {
  const unsigned r = GetRValue(background), g = GetGValue(background), b = GetBValue(background);
  const ptrdiff_t in = 4 * static_cast<ptrdiff_t>(rgbaStep);
  const ptrdiff_t out = 3 * static_cast<ptrdiff_t>(bgrStep);
  for (int i = 0; i < count; ++i, rgba += in, bgr += out) {
    // Read the whole pixel first: the rows may be converted in place.
    const unsigned pr = rgba[0], pg = rgba[1], pb = rgba[2], a = rgba[3];
    if (a == 255) {
      bgr[0] = static_cast<uint8_t>(pb), bgr[1] = static_cast<uint8_t>(pg);
      bgr[2] = static_cast<uint8_t>(pr);
    } else if (premultiplied) {
      auto over = [a](unsigned v, unsigned bg) {
        return static_cast<uint8_t>(std::min(255u, v + (bg * (255 - a) + 127) / 255));
      };
      bgr[0] = over(pb, b), bgr[1] = over(pg, g), bgr[2] = over(pr, r);
    } else {
      bgr[0] = BlendChannel(pb, a, b), bgr[1] = BlendChannel(pg, a, g);
      bgr[2] = BlendChannel(pr, a, r);
    }
  }
}

}  // namespace zazav
