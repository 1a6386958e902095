// The composer's options beyond the plain stretch: fit modes with hand-worked pixels, per-frame
// delays and loop count, fewer colours per frame, and composing within a file-size budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "banner/banner_composer.h"
#include "banner/banner_test_pictures.h"
#include "banner/budget_search.h"
#include "gif/extensions.h"
#include "gif/gif_image.h"
#include "platform/exceptions.h"

namespace zazav {
namespace {

constexpr TColor kRed = RGBColor(255, 0, 0), kGreen = RGBColor(0, 255, 0),
                 kBlue = RGBColor(0, 0, 255), kYellow = RGBColor(255, 255, 0),
                 kMargin = RGBColor(0x10, 0x20, 0x30);

// Four stripes of 45 pixels, red, green, blue, yellow: left to right on a 180 × 90 picture,
// top to bottom on a 90 × 180 one.
std::shared_ptr<TBitmap> Stripes(bool wide) {
  const int width = wide ? 180 : 90, height = wide ? 90 : 180;
  auto bitmap = std::make_shared<TBitmap>(width, height, TPixelFormat::pf24bit);
  const TColor colors[4] = {kRed, kGreen, kBlue, kYellow};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) bitmap->SetPixelColor(x, y, colors[(wide ? x : y) / 45]);
  }
  return bitmap;
}

TColor FrameColor(TGIFImage& gif, int index, int x, int y) {
  TGIFSubImage& frame = *gif.Frames().FrameAt(index);
  const TGIFColor& c = frame.LocalColorMap().Entry(frame.PixelAt(x, y));
  return RGBColor(c.Red, c.Green, c.Blue);
}

struct Probe {
  int x, y;
  TColor color;
};

struct FitCase {
  const char* name;
  bool wide;
  TBannerFit fit;
  std::vector<Probe> probes;
};

// Worked by hand for a 90 × 90 banner. Stretch halves the long side (stripes 22.5 pixels wide).
// Contain halves both sides into a centred 90 × 45 (or 45 × 90) rectangle from row (column) 22 to
// 66, the rest the margin colour. Cover keeps the scale, 180 pixels centred on 90: the banner
// shows picture pixels 45 to 134, green then blue, split at 45.
const FitCase kFitCases[] = {
    {"wide_stretch",
     true,
     TBannerFit::bfStretch,
     {{5, 0, kRed}, {30, 45, kGreen}, {60, 89, kBlue}, {85, 45, kYellow}}},
    {"wide_contain",
     true,
     TBannerFit::bfContain,
     {{5, 21, kMargin},
      {5, 22, kRed},
      {5, 66, kRed},
      {5, 67, kMargin},
      {45, 0, kMargin},
      {85, 89, kMargin},
      {30, 45, kGreen},
      {60, 45, kBlue},
      {85, 45, kYellow}}},
    {"wide_cover",
     true,
     TBannerFit::bfCover,
     {{0, 0, kGreen}, {44, 89, kGreen}, {45, 0, kBlue}, {89, 89, kBlue}}},
    {"tall_stretch",
     false,
     TBannerFit::bfStretch,
     {{0, 5, kRed}, {45, 30, kGreen}, {89, 60, kBlue}, {45, 85, kYellow}}},
    {"tall_contain",
     false,
     TBannerFit::bfContain,
     {{21, 5, kMargin},
      {22, 5, kRed},
      {66, 5, kRed},
      {67, 5, kMargin},
      {0, 45, kMargin},
      {89, 85, kMargin},
      {45, 30, kGreen},
      {45, 60, kBlue},
      {45, 85, kYellow}}},
    {"tall_cover",
     false,
     TBannerFit::bfCover,
     {{0, 0, kGreen}, {89, 44, kGreen}, {0, 45, kBlue}, {89, 89, kBlue}}},
};

class BannerFit : public testing::TestWithParam<FitCase> {};

TEST_P(BannerFit, PixelsWorkedOutByHand) {
  const FitCase& c = GetParam();
  TBannerSettings settings = Settings(90, 90, 3, 1);
  settings.Fit = c.fit;
  settings.Background = kMargin;
  // Twice: the second frame is drawn on the work bitmap the first left behind.
  const std::vector<std::shared_ptr<TBitmap>> pictures = {Stripes(c.wide), Stripes(c.wide)};
  auto gif = ComposeImage(2, SourceOf(pictures), settings);
  for (int frame = 0; frame < 2; ++frame) {
    for (const Probe& p : c.probes) {
      EXPECT_EQ(FrameColor(*gif, frame, p.x, p.y), p.color)
          << "frame " << frame << " at " << p.x << "," << p.y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TwoToOneIntoASquare, BannerFit, testing::ValuesIn(kFitCases),
                         [](const testing::TestParamInfo<FitCase>& p) {
                           return std::string(p.param.name);
                         });

TEST(BannerFit, RectanglesRoundToTheNearestPixelAndCentre) {
  struct Case {
    int pw, ph, bw, bh;
    TBannerFit fit;
    TRect expected;
  } cases[] = {
      {300, 100, 130, 130, TBannerFit::bfStretch, Rect(0, 0, 130, 130)},
      {300, 100, 130, 130, TBannerFit::bfContain, Rect(0, 43, 130, 86)},   // 43.3 high
      {300, 100, 130, 130, TBannerFit::bfCover, Rect(-130, 0, 260, 130)},  // 390 wide
      {100, 301, 130, 90, TBannerFit::bfContain, Rect(50, 0, 80, 90)},     // 29.9 wide
      {101, 100, 90, 90, TBannerFit::bfCover, Rect(-1, 0, 90, 90)},        // 91 wide, odd
      {5000, 1, 999, 999, TBannerFit::bfContain, Rect(0, 499, 999, 500)},  // at least 1
      {130, 130, 130, 130, TBannerFit::bfCover, Rect(0, 0, 130, 130)},
      // A fraction of one half or more rounds up.
      {200, 100, 131, 131, TBannerFit::bfContain, Rect(0, 32, 131, 98)},   // 65.5 high
      {160, 100, 131, 131, TBannerFit::bfContain, Rect(0, 24, 131, 106)},  // 81.875 high
      {300, 200, 91, 91, TBannerFit::bfCover, Rect(-23, 0, 114, 91)},      // 136.5 wide
      {100, 160, 131, 131, TBannerFit::bfCover, Rect(0, -40, 131, 170)},   // 209.6 high
      {99, 100, 90, 90, TBannerFit::bfCover, Rect(0, -1, 90, 90)},         // 90.9 high
  };
  for (const Case& c : cases) {
    const TRect r = BannerPictureRect(c.pw, c.ph, c.bw, c.bh, c.fit);
    EXPECT_TRUE(r.Left == c.expected.Left && r.Top == c.expected.Top &&
                r.Right == c.expected.Right && r.Bottom == c.expected.Bottom)
        << c.pw << "x" << c.ph << " on " << c.bw << "x" << c.bh << ": " << r.Left << "," << r.Top
        << "," << r.Right << "," << r.Bottom;
  }
}

TEST(BannerTiming, DelaysPerFrameWithTheLastRepeatingAndTheLoopCount) {
  const std::vector<std::shared_ptr<TBitmap>> pictures = {Picture(90, 90, 1), Picture(90, 90, 2),
                                                          Picture(90, 90, 3), Picture(90, 90, 4)};
  TBannerSettings settings = Settings(90, 90, 3, 2);
  settings.FrameDelays = {5, 10};
  settings.LoopCount = 3;
  auto gif = ComposeImage(4, SourceOf(pictures), settings);
  const int expected[] = {50, 100, 100, 100};
  for (int i = 0; i < 4; ++i) {
    TGIFSubImage& frame = *gif->Frames().FrameAt(i);
    const auto* control = dynamic_cast<TGIFGraphicControlExtension*>(
        frame.ExtensionAt(frame.Extensions().Count() - 1));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->DelayTime(), expected[i]) << i;
  }
  const auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(gif->Frames().FrameAt(0)->ExtensionAt(0));
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->LoopCount, 3);

  for (auto bad : {std::vector<int>{3, 0}, std::vector<int>{100}, std::vector<int>(41, 3)}) {
    settings.FrameDelays = bad;
    EXPECT_THROW(ComposeBanner(4, SourceOf(pictures), settings), EInvalidGraphicOperation);
  }
  settings.FrameDelays = {};
  for (int count : {-1, 65536}) {
    settings.LoopCount = count;
    EXPECT_THROW(ComposeBanner(4, SourceOf(pictures), settings), EInvalidGraphicOperation);
  }
}

TEST(BannerColors, FewerColoursShrinkTheTablesAndTheFile) {
  const std::vector<std::shared_ptr<TBitmap>> pictures = {Picture(130, 130, 1),
                                                          Picture(130, 130, 2)};
  TBannerSettings settings = Settings(130, 130, 3, 1);
  const TComposedBanner full = ComposeBanner(2, SourceOf(pictures), settings);
  settings.Colors = 5;
  std::vector<TIndexedFrame> made;
  const TComposedBanner five =
      ComposeBanner(2, SourceOf(pictures), settings,
                    [&](int, int, const TIndexedFrame& frame) { made.push_back(frame); });
  ASSERT_EQ(made.size(), size_t{2});
  for (const TIndexedFrame& frame : made) {
    EXPECT_EQ(frame.Colors.size(), size_t{5});
    for (const uint8_t p : frame.Pixels) ASSERT_LT(p, 5);
  }
  EXPECT_LT(five.Bytes.size(), full.Bytes.size() / 2);
  // What it writes reads back as the same frames, with tables of 8 entries (3 index bits).
  auto back = ReadBanner(five.Bytes);
  ASSERT_EQ(back->Frames().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(back->Frames().FrameAt(i)->IndexBits(), 3);
    const TGIFColor first = back->Frames().FrameAt(i)->LocalColorMap().Entry(0);
    EXPECT_EQ(RGBColor(first.Red, first.Green, first.Blue),
              RGBColor(made[static_cast<size_t>(i)].Colors[0].peRed,
                       made[static_cast<size_t>(i)].Colors[0].peGreen,
                       made[static_cast<size_t>(i)].Colors[0].peBlue));
  }
  for (int y = 0; y < 130; y += 9) {
    for (int x = 0; x < 130; x += 7) {
      ASSERT_EQ(back->Frames().FrameAt(1)->PixelAt(x, y), made[1].Pixels[y * 130 + x])
          << x << "," << y;
    }
  }
  for (int bad : {1, 257}) {
    settings.Colors = bad;
    EXPECT_THROW(ComposeBanner(2, SourceOf(pictures), settings), EInvalidGraphicOperation);
  }
}

TEST(BannerBudget, FindsABannerThatFitsAndIsWhatItsSettingsCompose) {
  std::vector<std::shared_ptr<TBitmap>> pictures;
  for (int i = 0; i < 5; ++i) pictures.push_back(Picture(200, 150, i + 1));
  // Counted from the composer's worker threads.
  std::atomic<int> calls{0};
  const TBannerPictureSource counting = [&](int i) {
    ++calls;
    return SourcePicture(pictures[static_cast<size_t>(i)]);
  };
  TBannerSettings settings = Settings(130, 130, 3, 2);
  settings.Fit = TBannerFit::bfCover;
  const size_t full = ComposeBanner(5, SourceOf(pictures), settings).Bytes.size();

  // Budgets from roomy to tight are met, each by exactly the banner its chosen settings compose.
  for (const size_t percent : {60, 25, 8}) {
    const auto budget = static_cast<int64_t>(full * percent / 100);
    calls = 0;
    settings.MaxBytes = budget;
    const TBannerBudgetResult r = ComposeBannerWithinBudget(5, counting, settings);
    ASSERT_FALSE(r.Bytes.empty()) << percent;
    EXPECT_EQ(r.Frames, 5);
    EXPECT_LE(static_cast<int64_t>(r.Bytes.size()), budget);
    EXPECT_EQ(calls.load(), 5);  // the pictures were read once for all attempts
    EXPECT_GT(r.Quality, 0.0);
    EXPECT_EQ(r.Bytes, BannerBytes(*ReadBanner(r.Bytes)));
    EXPECT_EQ(r.Bytes, ComposeBanner(5, SourceOf(pictures), r.Settings).Bytes) << percent;
    EXPECT_NE(r.Describe().find(std::to_string(r.Settings.Colors) + " colours per frame"),
              std::string::npos)
        << r.Describe();
  }

  // A budget the banner meets as it is: one attempt, the settings as given, the same bytes.
  settings.MaxBytes = static_cast<int64_t>(full);
  const TBannerBudgetResult roomy = ComposeBannerWithinBudget(5, SourceOf(pictures), settings);
  EXPECT_EQ(roomy.Settings.Colors, 256);
  EXPECT_EQ(roomy.Attempts, 1);
  EXPECT_EQ(roomy.Describe(), "256 colours per frame");
  EXPECT_EQ(roomy.Bytes, ComposeBanner(5, SourceOf(pictures), settings).Bytes);

  // One that even the smallest setting cannot meet: no banner, and the size that setting gives.
  settings.MaxBytes = 500;
  const TBannerBudgetResult none = ComposeBannerWithinBudget(5, SourceOf(pictures), settings);
  EXPECT_TRUE(none.Bytes.empty());
  EXPECT_GT(none.SmallestSize, 500);
}

// A cancel stops the search where it is asked for: between attempts or between the frames of
// one, with no attempt after it.
TEST(BannerBudget, StopsAtOnceWhenTheStepCallbackThrows) {
  std::vector<std::shared_ptr<TBitmap>> pictures;
  for (int i = 0; i < 5; ++i) pictures.push_back(Picture(200, 150, i + 1));
  TBannerSettings settings = Settings(130, 130, 3, 2);
  settings.MaxBytes =
      static_cast<int64_t>(ComposeBanner(5, SourceOf(pictures), settings).Bytes.size() / 4);
  int steps = 0;
  const TBannerBudgetResult whole = ComposeBannerWithinBudget(
      5, SourceOf(pictures), settings, [&](const TBannerProgress&) { ++steps; });
  ASSERT_FALSE(whole.Bytes.empty());
  const int allSteps = steps;
  ASSERT_GT(whole.Attempts, 3);
  // Each attempt reports once before it and once per frame (the frames themselves for the first
  // attempt only, and only those made before its file passed the budget: the rest it only draws,
  // reported as the next attempt's, without the frame): 6 for the first.
  for (const int stopAt : {1, 3, 7, 9, 6 * 3 + 1}) {
    ASSERT_LT(stopAt, allSteps);
    steps = 0;
    int frames = 0;
    bool searching = false;
    EXPECT_THROW(ComposeBannerWithinBudget(5, SourceOf(pictures), settings,
                                           [&](const TBannerProgress& progress) {
                                             if (++steps == stopAt) {
                                               throw EAbort("Composing cancelled");
                                             }
                                             if (progress.Attempt > 0 && progress.Frame == 0) {
                                               searching = true;
                                             }
                                             if (progress.Made != nullptr ||
                                                 (progress.Attempt == 1 && !searching)) {
                                               ++frames;
                                             }
                                           }),
                 EAbort)
        << stopAt;
    EXPECT_EQ(steps, stopAt);
    EXPECT_EQ(frames, std::clamp(stopAt - 2, 0, 5)) << stopAt;
  }
}

TEST(BannerLooks, WeakerDitherAndLossyCodingShrinkTheFileWhichReadsBack) {
  const std::vector<std::shared_ptr<TBitmap>> pictures = {
      Picture(160, 120, 3), Picture(160, 120, 4), Picture(160, 120, 5)};
  TBannerSettings settings = Settings(130, 130, 3, 2);
  settings.Colors = 32;
  const size_t dithered = ComposeBanner(3, SourceOf(pictures), settings).Bytes.size();
  settings.Dither = 0;
  const size_t flat = ComposeBanner(3, SourceOf(pictures), settings).Bytes.size();
  EXPECT_LT(flat, dithered);
  settings.PaletteRefinement = 4;
  const size_t refined = ComposeBanner(3, SourceOf(pictures), settings).Bytes.size();
  settings.Lossy = 120;  // these pictures' colours lie far apart
  std::vector<TIndexedFrame> lossy;
  const std::vector<uint8_t> bytes =
      ComposeBanner(3, SourceOf(pictures), settings, [&](int, int, const TIndexedFrame& frame) {
        lossy.push_back(frame);
      }).Bytes;
  EXPECT_LT(bytes.size(), refined);
  // The file holds the frames as composed.
  auto back = ReadBanner(bytes);
  ASSERT_EQ(back->Frames().Count(), 3);
  for (int i = 0; i < 3; ++i) {
    const TGIFSubImage& a = *back->Frames().FrameAt(i);
    const TIndexedFrame& b = lossy[static_cast<size_t>(i)];
    ASSERT_EQ(static_cast<size_t>(a.PixelDataSize()), b.Pixels.size());
    EXPECT_EQ(std::memcmp(a.PixelData(), b.Pixels.data(), b.Pixels.size()), 0);
  }
  // Threads never change the bytes.
  settings.Threads = 1;
  EXPECT_EQ(ComposeBanner(3, SourceOf(pictures), settings).Bytes, bytes);

  const auto bad = [&](auto change) {
    TBannerSettings s = Settings(130, 130, 3, 1);
    change(s);
    EXPECT_THROW(ComposeBanner(3, SourceOf(pictures), s), EInvalidGraphicOperation);
  };
  bad([](TBannerSettings& s) { s.Dither = -1; });
  bad([](TBannerSettings& s) { s.Dither = 101; });
  bad([](TBannerSettings& s) { s.Lossy = -1; });
  bad([](TBannerSettings& s) { s.Lossy = kMaxBannerLossy + 1; });
  bad([](TBannerSettings& s) { s.PaletteRefinement = kMaxBannerRefinement + 1; });
  bad([](TBannerSettings& s) { s.FrameColors = {16, 1}; });
}

}  // namespace
}  // namespace zazav
