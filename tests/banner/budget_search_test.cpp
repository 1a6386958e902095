// How alike a frame looks to its picture, and the size-budget search that chooses by it.
#include "banner/budget_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "banner/banner_test_pictures.h"
#include "banner/drawn_frame.h"
#include "banner/drawn_frames.h"
#include "banner/frame_likeness.h"
#include "colorreduce/cielab.h"

namespace zazav {
namespace {

constexpr double c1 = 6.5025, c2 = 58.5225;  // SSIM's constants for 8-bit levels

// A frame whose palette entry i is grey level i, so that its luma is its indices.
TIndexedFrame GreyFrame(int width, int height, const std::vector<uint8_t>& levels) {
  TIndexedFrame frame;
  frame.Width = width;
  frame.Height = height;
  frame.Pixels = levels;
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<uint8_t>(i);
    frame.Colors.push_back(TPaletteEntry{v, v, v, 0});
  }
  return frame;
}

std::vector<uint8_t> Levels(int width, int height, uint8_t (*level)(int x, int y)) {
  std::vector<uint8_t> levels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) levels.push_back(level(x, y));
  }
  return levels;
}

TEST(FrameLikeness, WorkedByHand) {
  // A frame against the luma it was made of: alike in every window.
  const std::vector<uint8_t> busy =
      Levels(16, 12, [](int x, int y) { return static_cast<uint8_t>((x * 37 + y * 91) % 256); });
  EXPECT_DOUBLE_EQ(FrameSimilarity(busy, GreyFrame(16, 12, busy)), 1.0);

  // One 8 x 8 window. Flat 100 shown for flat 100 within 10 levels (110): only the means differ.
  const std::vector<uint8_t> flat100 = Levels(8, 8, [](int, int) { return uint8_t{100}; });
  const std::vector<uint8_t> flat110 = Levels(8, 8, [](int, int) { return uint8_t{110}; });
  EXPECT_DOUBLE_EQ(FrameSimilarity(flat100, GreyFrame(8, 8, flat110)),
                   (2 * 100 * 110 + c1) / (100 * 100 + 110 * 110 + c1));
  // Halves of 0 and 200 (mean 100, variance 10000) shown flat at 100: the structure is lost.
  const std::vector<uint8_t> halves =
      Levels(8, 8, [](int x, int) { return static_cast<uint8_t>(x < 4 ? 0 : 200); });
  EXPECT_DOUBLE_EQ(FrameSimilarity(halves, GreyFrame(8, 8, flat100)), c2 / (10000 + c2));

  // Windows every 4 pixels: a 12 x 8 frame has two, at columns 0 and 4. Flat 100 shown as 100 in
  // columns 0 to 3 and 110 beyond: the first window sees a mean of 105 and a variance of 25, the
  // second flat 110.
  const std::vector<uint8_t> wide100 = Levels(12, 8, [](int, int) { return uint8_t{100}; });
  const std::vector<uint8_t> step =
      Levels(12, 8, [](int x, int) { return static_cast<uint8_t>(x < 4 ? 100 : 110); });
  const double first = (2 * 100 * 105 + c1) * c2 / ((100 * 100 + 105 * 105 + c1) * (25 + c2));
  const double second = (2 * 100 * 110 + c1) / (100 * 100 + 110 * 110 + c1);
  EXPECT_NEAR(FrameSimilarity(wide100, GreyFrame(12, 8, step)), (first + second) / 2, 1e-12);

  // Nothing to measure: a frame under 8 pixels a side, a luma of another size.
  EXPECT_EQ(FrameSimilarity(Levels(7, 8, [](int, int) { return uint8_t{1}; }),
                            GreyFrame(7, 8, Levels(7, 8, [](int, int) { return uint8_t{1}; }))),
            0.0);
  EXPECT_EQ(FrameSimilarity(flat100, GreyFrame(12, 8, step)), 0.0);
}

// Colour error: the same colours give none; a block shown in the colour of another hue gives the
// CIELAB distance between them, spread over the blocks; blocks are averaged before they are
// compared, so a fine checker of two colours matches their mean.
TEST(FrameLikeness, ColourErrorByBlocks) {
  const auto frameOf = [](int width, int height, std::vector<TPaletteEntry> colors,
                          uint8_t (*index)(int x, int y)) {
    TIndexedFrame frame;
    frame.Width = width;
    frame.Height = height;
    frame.Colors = std::move(colors);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) frame.Pixels.push_back(index(x, y));
    }
    return frame;
  };
  const auto bitmapOf = [](int width, int height, TRGB (*colour)(int x, int y)) {
    return MakeBitmap(width, height, colour);
  };
  const TPaletteEntry red{200, 30, 30, 0}, brown{120, 70, 50, 0}, black{0, 0, 0, 0},
      white{255, 255, 255, 0}, grey{128, 128, 128, 0};
  // 8 x 8: sixteen 2 x 2 blocks, the left ones red, the right ones grey.
  const TFrameReference reference = FrameReference(*bitmapOf(8, 8, [](int x, int) {
    return x < 4 ? TRGB{200, 30, 30} : TRGB{128, 128, 128};
  }));
  ASSERT_EQ(reference.BlockColours.size(), 48u);
  const auto same = frameOf(8, 8, {red, grey}, [](int x, int) { return uint8_t(x < 4 ? 0 : 1); });
  EXPECT_NEAR(FrameColourError(reference, same), 0, 1e-4);
  const auto browned =
      frameOf(8, 8, {brown, grey}, [](int x, int) { return uint8_t(x < 4 ? 0 : 1); });
  const float* want = reference.BlockColours.data();
  double lab[3];
  SrgbToLab(120, 70, 50, lab);
  const double shift =
      std::sqrt((lab[0] - want[0]) * (lab[0] - want[0]) + (lab[1] - want[1]) * (lab[1] - want[1]) +
                (lab[2] - want[2]) * (lab[2] - want[2]));
  EXPECT_GT(shift, 30);  // a hue of its own
  EXPECT_NEAR(FrameColourError(reference, browned), shift / 2, 1e-3);
  EXPECT_LT(FrameLikeness(reference, browned), FrameLikeness(reference, same));

  // A checker of black and white stands for their mean level, 127.5: a grey of 128 in each block
  // is within a fraction of a level.
  const TFrameReference flat = FrameReference(*bitmapOf(8, 4, [](int, int) {
    return TRGB{128, 128, 128};
  }));
  const auto checker =
      frameOf(8, 4, {black, white}, [](int x, int y) { return uint8_t((x + y) % 2); });
  EXPECT_LT(FrameColourError(flat, checker), 0.5);

  // Nothing to compare: another size, or no whole block.
  EXPECT_EQ(FrameColourError(reference, frameOf(4, 4, {red}, [](int, int) { return uint8_t{0}; })),
            0.0);
  const TFrameReference tiny = FrameReference(*bitmapOf(1, 3, [](int, int) {
    return TRGB{1, 2, 3};
  }));
  EXPECT_EQ(FrameColourError(tiny, frameOf(1, 3, {red}, [](int, int) { return uint8_t{0}; })), 0.0);

  const double worst[] = {0.9, 0.5, 0.7};
  const TBannerLikeness banner = BannerLikeness(worst);
  EXPECT_DOUBLE_EQ(banner.Mean, 0.7);
  EXPECT_DOUBLE_EQ(banner.Worst, 0.5);
  EXPECT_DOUBLE_EQ(banner.Score(), 0.6);
}

// The likeness of a banner's frames to the drawn pictures, measured as the search measures.
TBannerLikeness Likeness(const std::vector<std::shared_ptr<TBitmap>>& pictures,
                         const TBannerSettings& settings, size_t* bytes) {
  std::vector<TFrameReference> references;
  for (const std::shared_ptr<TBitmap>& picture : pictures) {
    references.push_back(FrameReference(*DrawFrame(*SourcePicture(picture), settings)));
  }
  std::vector<double> frames(pictures.size());
  const TComposedBanner banner =
      ComposeBanner(static_cast<int>(pictures.size()), SourceOf(pictures), settings,
                    [&](int index, int, const TIndexedFrame& frame) {
                      frames[static_cast<size_t>(index)] =
                          FrameLikeness(references[static_cast<size_t>(index)], frame);
                    });
  *bytes = banner.Bytes.size();
  return BannerLikeness(frames);
}

// Of every look and colour count the search tries that fits, none looks better than what it
// chose, and what it chose looks as it says.
TEST(BannerBudget, ChoosesTheBestLookingOfTheCandidatesThatFit) {
  std::vector<std::shared_ptr<TBitmap>> pictures;
  for (int i = 0; i < 4; ++i) pictures.push_back(Picture(160, 120, i + 2));
  TBannerSettings settings = Settings(120, 100, 3, 2);
  settings.Colors = 96;
  size_t full = 0;
  Likeness(pictures, settings, &full);
  for (const size_t percent : {45, 20}) {
    settings.MaxBytes = static_cast<int64_t>(full * percent / 100);
    const TBannerBudgetResult chosen = ComposeBannerWithinBudget(4, SourceOf(pictures), settings);
    ASSERT_FALSE(chosen.Bytes.empty()) << percent;

    // Every look but the most compact, which is taken only when no other fits.
    double best = 0;
    for (const TBudgetLook& look : std::span(kBudgetLooks).first(std::size(kBudgetLooks) - 1)) {
      for (const int colors : kBudgetColorLadder) {
        if (colors > settings.Colors) break;
        TBannerSettings candidate = settings;
        candidate.Colors = colors;
        candidate.Dither = look.Dither;
        candidate.Lossy = look.Lossy;
        candidate.PaletteRefinement = look.Refinement;
        candidate.Palette = TBannerPalette::bpLab;
        size_t bytes = 0;
        const double likeness = Likeness(pictures, candidate, &bytes).Score();
        if (static_cast<int64_t>(bytes) <= settings.MaxBytes) best = std::max(best, likeness);
      }
    }
    EXPECT_GT(best, 0.0) << percent;
    const TBannerLikeness chosenLikeness{chosen.Quality, chosen.WorstQuality};
    EXPECT_GE(chosenLikeness.Score(), best - 1e-12) << percent << "%: " << chosen.Describe();

    size_t bytes = 0;
    const TBannerLikeness measured = Likeness(pictures, chosen.Settings, &bytes);
    EXPECT_NEAR(measured.Mean, chosen.Quality, 1e-12) << percent;
    EXPECT_NEAR(measured.Worst, chosen.WorstQuality, 1e-12) << percent;
    EXPECT_EQ(bytes, chosen.Bytes.size()) << percent;
  }
}

// A large banner is weighed on bands of rows and held compactly; here the limits make a small one
// so. Whatever the limits, the file fits, nearly fills the budget, and is what composing its
// settings gives (the frames taken again from earlier compositions are those frames), except that
// compactly held frames differ slightly from the drawn ones.
TEST(BannerBudget, SampledSearchFitsAndGivesTheComposedBanner) {
  std::vector<std::shared_ptr<TBitmap>> pictures;
  for (int i = 0; i < 6; ++i) pictures.push_back(Picture(120, 96, i + 2));
  TBannerSettings settings = Settings(120, 96, 3, 2);
  const size_t full = ComposeBanner(6, SourceOf(pictures), settings).Bytes.size();
  settings.MaxBytes = static_cast<int64_t>(full * 35 / 100);
  const struct {
    const char* name;
    TBudgetSearchLimits limits;
  } cases[] = {
      {"whole", {}},
      {"sampled", {6 * 120 * 16, int64_t{1} << 30}},
      {"sampled and compact", {6 * 120 * 16, 0}},
  };
  for (const auto& c : cases) {
    const TBannerBudgetResult chosen =
        ComposeBannerWithinBudget(6, SourceOf(pictures), settings, {}, nullptr, c.limits);
    ASSERT_FALSE(chosen.Bytes.empty()) << c.name;
    EXPECT_LE(static_cast<int64_t>(chosen.Bytes.size()), settings.MaxBytes) << c.name;
    EXPECT_GE(static_cast<double>(chosen.Bytes.size()), 0.9 * settings.MaxBytes)
        << c.name << ": " << chosen.Describe();
    EXPECT_GT(chosen.Quality, 0.3) << c.name;
    EXPECT_GT(chosen.WorstQuality, 0.0) << c.name;
    EXPECT_LE(chosen.WorstQuality, chosen.Quality) << c.name;
    const std::vector<uint8_t> composed =
        ComposeBanner(6, SourceOf(pictures), chosen.Settings).Bytes;
    if (c.limits.WholeFrameBytes > 0) {
      EXPECT_EQ(chosen.Bytes, composed) << c.name << ": " << chosen.Describe();
    } else {
      EXPECT_EQ(BannerBytes(*ReadBanner(chosen.Bytes)), chosen.Bytes) << c.name;
    }
  }
}

// Once the first composition's file is past the budget, its later frames are only drawn (for
// the search's later attempts): each is still reported, in order, as the search's first attempt,
// without the frame; and the file is what composing the chosen settings gives.
TEST(BannerBudget, FramesPastTheBudgetAreOnlyDrawnAndStillCounted) {
  std::vector<std::shared_ptr<TBitmap>> pictures;
  for (int i = 0; i < 12; ++i) pictures.push_back(Picture(120, 90, i + 2));
  TBannerSettings settings = Settings(130, 130, 3, 1);
  settings.MaxBytes =
      static_cast<int64_t>(ComposeBanner(12, SourceOf(pictures), settings).Bytes.size() / 8);
  struct TSeen {
    int attempt, frame, frames;
    bool made;
  };
  std::vector<TSeen> seen;
  const TBannerBudgetResult chosen =
      ComposeBannerWithinBudget(12, SourceOf(pictures), settings, [&](const TBannerProgress& p) {
        seen.push_back({p.Attempt, p.Frame, p.Frames, p.Made != nullptr});
      });
  ASSERT_FALSE(chosen.Bytes.empty());
  EXPECT_EQ(chosen.Bytes, ComposeBanner(12, SourceOf(pictures), chosen.Settings).Bytes);
  ASSERT_GT(seen.size(), 13u);
  EXPECT_EQ(seen[0].attempt, 0);
  EXPECT_EQ(seen[0].frame, 0);
  int made = 0;
  for (int k = 1; k <= 12; ++k) {
    const TSeen& s = seen[static_cast<size_t>(k)];
    EXPECT_EQ(s.frame, k);
    EXPECT_EQ(s.frames, 12);
    if (s.attempt == 0) {
      EXPECT_TRUE(s.made) << k;
      EXPECT_EQ(made, k - 1) << "a frame made after one only drawn: " << k;
      ++made;
    } else {
      EXPECT_EQ(s.attempt, 1) << k;
      EXPECT_FALSE(s.made) << k;
    }
  }
  EXPECT_GE(made, 1);
  EXPECT_LT(made, 12);
}

// Frames held compactly come back within a level or two wherever a 2 x 2 block is of one colour,
// up to odd right and bottom edges.
TEST(BannerBudget, CompactFramesComeBackAsHeld) {
  const std::shared_ptr<TBitmap> blocks = MakeBitmap(7, 5, [](int x, int y) {
    const int block = (x / 2) * 3 + y / 2;
    return TRGB{static_cast<uint8_t>(block * 23), static_cast<uint8_t>(255 - block * 19),
                static_cast<uint8_t>((block * 97) & 0xFF)};
  });
  std::vector<uint8_t> held(CompactFrameBytes(7, 5));
  CompactFrame(*blocks, held.data());
  const TDrawnFrame back = ExpandFrame(held.data(), 7, 5);
  ASSERT_EQ(back->Width(), 7);
  ASSERT_EQ(back->Height(), 5);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 21; ++x) {
      EXPECT_NEAR(back->ScanLine(y)[x], blocks->ScanLine(y)[x], 2) << x / 3 << "," << y;
    }
  }
}

}  // namespace
}  // namespace zazav
