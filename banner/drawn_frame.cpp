/*
 * Places a source picture on a banner-sized 24-bit bitmap. BannerPictureRect works out the target
 * rectangle for contain or cover. DrawFrame fills contain's margins with the background and
 * stretch-draws the picture's graphic into that rectangle. BlackFrame gives the all-black frame
 * that stands before the first.
 */
#include "banner/drawn_frame.h"

#include <algorithm>
#include <cstdint>

#include "platform/canvas.h"

namespace zazav {

TRect BannerPictureRect(int pictureWidth, int pictureHeight, int bannerWidth, int bannerHeight,
                        TBannerFit fit) {
  // A picture with a side of zero or less has no aspect ratio to keep, so it is stretched over the
  // whole banner as with bfStretch.
  if (fit == TBannerFit::bfStretch || pictureWidth <= 0 || pictureHeight <= 0) {
    return Rect(0, 0, bannerWidth, bannerHeight);
  }
  // The sides are widened to 64 bits so that the cross products below cannot overflow int for
  // large pictures and banners.
  const int64_t pw = pictureWidth, ph = pictureHeight, bw = bannerWidth, bh = bannerHeight;
  // Wider than the banner (relatively): contain fits the width, cover the height.
  const bool wider = pw * bh >= ph * bw;
  int64_t w, h;
  // Contain with a wider picture, or cover with a taller one, fits the width. For example, a 400 x
  // 200 picture on a 100 x 100 banner under contain gives w = 100 and h = (200*100 + 200)/400 =
  // 50; under cover it gives h = 100 and w = 200.
  if (wider == (fit == TBannerFit::bfContain)) {
    w = bw;
    h = std::max<int64_t>(1, (ph * bw + pw / 2) / pw);
  } else {
    h = bh;
    w = std::max<int64_t>(1, (pw * bh + ph / 2) / ph);
  }
  // Floor division keeps an odd overflow of cover on the right and bottom.
  const auto half = [](int64_t d) { return d >= 0 ? d / 2 : -((-d + 1) / 2); };
  const int64_t left = half(bw - w), top = half(bh - h);
  return Rect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(left + w),
              static_cast<int>(top + h));
}

TDrawnFrame BlackFrame(const TBannerSettings& settings) {
  // A new bitmap is black.
  return std::make_shared<const TBitmap>(settings.Width, settings.Height, TPixelFormat::pf24bit);
}

TDrawnFrame DrawFrame(const TSourcePicture& picture, const TBannerSettings& settings) {
  if (picture.Empty()) return nullptr;
  const std::shared_ptr<TGraphic> graphic = picture.Graphic(settings.Background);
  auto frame = std::make_shared<TBitmap>(settings.Width, settings.Height, TPixelFormat::pf24bit);
  TCanvas& canvas = frame->Canvas();
  // Only contain needs this fill. Stretch covers every pixel, and cover's rectangle reaches past
  // every edge, but contain leaves margins that would otherwise stay black.
  if (settings.Fit == TBannerFit::bfContain) {
    canvas.BrushColor = settings.Background;
    canvas.FillRect(canvas.ClipRect());
  }
  canvas.StretchDraw(settings.Fit == TBannerFit::bfStretch
                         ? canvas.ClipRect()
                         : BannerPictureRect(picture.Width(), picture.Height(), settings.Width,
                                             settings.Height, settings.Fit),
                     *graphic);
  return frame;
}

}  // namespace zazav
