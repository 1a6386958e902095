// Pictures and settings shared by the banner tests.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "banner/banner_composer.h"
#include "gif/gif_image.h"
#include "platform/bitmap.h"
#include "platform/stream.h"
#include "support/pictures.h"

namespace zazav {

// A 24-bit picture with smooth gradients, hard edges and a seed-dependent pattern: far more than
// 256 colours, so quantizing and dithering both matter.
inline std::shared_ptr<TBitmap> Picture(int width, int height, int seed) {
  return MakeBitmap(width, height, [&](int x, int y) {
    const bool band = ((x / (7 + seed)) + (y / 11)) % 3 == 0;
    return TRGB{static_cast<uint8_t>(band ? 250 - seed : (x * y + seed * 71) & 0xFF),
                static_cast<uint8_t>((y * 255) / height + seed * 13),
                static_cast<uint8_t>((x * 255) / width ^ (seed * 37))};
  });
}

// A picture the composer draws from a bitmap (shared, not copied).
inline std::shared_ptr<const TSourcePicture> SourcePicture(std::shared_ptr<TBitmap> picture) {
  return std::make_shared<const TSourcePicture>(std::shared_ptr<TGraphic>(std::move(picture)));
}

inline TBannerPictureSource SourceOf(const std::vector<std::shared_ptr<TBitmap>>& pictures) {
  std::vector<std::shared_ptr<const TSourcePicture>> sources;
  for (const std::shared_ptr<TBitmap>& picture : pictures)
    sources.push_back(SourcePicture(picture));
  return [sources](int i) { return sources[static_cast<size_t>(i)]; };
}

// A banner's file as the GIF reader reads it.
inline std::unique_ptr<TGIFImage> ReadBanner(const std::vector<uint8_t>& bytes) {
  auto gif = std::make_unique<TGIFImage>();
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), bytes.size());
  stream.SetPosition(0);
  gif->LoadFromStream(stream);
  return gif;
}

// The banner ComposeBanner makes, read back.
template <class... Arguments>
std::unique_ptr<TGIFImage> ComposeImage(Arguments&&... arguments) {
  return ReadBanner(ComposeBanner(std::forward<Arguments>(arguments)...).Bytes);
}

// What an image's own save writes.
inline std::vector<uint8_t> BannerBytes(TGIFImage& gif) {
  TMemoryStream stream;
  gif.SaveToStream(stream);
  return stream.TakeBytes();
}

inline TBannerSettings Settings(int width, int height, int delay, int threads) {
  TBannerSettings s;
  s.Width = width;
  s.Height = height;
  s.DelayTenths = delay;
  s.Threads = threads;
  return s;
}

}  // namespace zazav
