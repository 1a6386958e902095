// The first stage of a banner frame: its picture drawn at the banner's size as the fit says.
#pragma once

#include <memory>

#include "banner/banner_settings.h"
#include "banner/source_picture.h"
#include "platform/bitmap.h"
#include "platform/geometry.h"

namespace zazav {

// Where a pictureWidth × pictureHeight picture is drawn on a bannerWidth × bannerHeight banner:
// the whole banner for bfStretch; for bfContain the largest centred rectangle of the picture's
// aspect ratio inside it; for bfCover the smallest centred one around it (reaching outside).
// Sides are rounded to the nearest pixel (a half up) and at least 1; an odd overflow of cover
// stays on the right and bottom.
TRect BannerPictureRect(int pictureWidth, int pictureHeight, int bannerWidth, int bannerHeight,
                        TBannerFit fit);

// A frame as drawn, before its colours are reduced: a 24-bit bitmap of the banner's size, not
// changed once made (frames that repeat it share it).
using TDrawnFrame = std::shared_ptr<const TBitmap>;

// The picture drawn on a new banner-sized 24-bit bitmap as settings.Fit says: stretched over all
// of it (the aspect ratio not kept), or in its BannerPictureRect (contain fills the margins with
// settings.Background first); transparent pixels lie on settings.Background. nullptr when the
// picture cannot be drawn (it is empty): its frame repeats the one before. A picture that fails
// while it is drawn passes its failure on.
TDrawnFrame DrawFrame(const TSourcePicture& picture, const TBannerSettings& settings);

// The frame before the first: black.
TDrawnFrame BlackFrame(const TBannerSettings& settings);

}  // namespace zazav
