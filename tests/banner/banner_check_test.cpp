#include "banner/banner_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "banner/animated_gifs.h"
#include "platform/exceptions.h"

namespace zazav {
namespace {

// Luminance sequences of samples, each picture shown for its delay; plays as the file says.
TEST(BannerCheck, FlashCounter) {
  struct Case {
    const char* what;
    std::vector<std::vector<float>> pictures;  // per picture, the samples' luminance
    std::vector<int> delays;
    int plays;
    int flashes;
  } cases[] = {
      {"black and white every 0.1 s", {{0}, {1}}, {10, 10}, 0, 5},
      {"every second", {{0}, {1}}, {100, 100}, 0, 0},
      {"every 0.2 s: five changes in a second, not six", {{0}, {1}}, {20, 20}, 0, 2},
      {"every 0.17 s: six changes in a second", {{0}, {1}}, {17, 17}, 0, 3},
      {"every 0.14 s: eight changes", {{0}, {1}}, {14, 14}, 0, 4},
      {"played once: a single change", {{0}, {1}}, {10, 10}, 1, 0},
      {"played three times: five changes", {{0}, {1}}, {10, 10}, 3, 2},
      {"the darker side not below 0.8", {{0.85f}, {1}}, {10, 10}, 0, 0},
      {"steps under 0.1", {{0.5f}, {0.58f}}, {10, 10}, 0, 0},
      {"a ramp of small steps between extremes",
       {{0}, {0.06f}, {0.12f}, {0.06f}},
       {5, 5, 5, 5},
       0,
       5},
      {"a ramp of large steps is one change each way",
       {{0}, {0.5f}, {1}, {0.5f}},
       {5, 5, 5, 5},
       0,
       5},
      {"a quarter of the samples flash", {{0, 0, 0, 0}, {1, 0, 0, 0}}, {10, 10}, 0, 5},
      {"a fifth of them do not", {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}}, {10, 10}, 0, 0},
      {"a single picture", {{0}}, {10}, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountFlashesPerSecond(c.pictures, c.delays, c.plays), c.flashes) << c.what;
  }
  EXPECT_NEAR(RelativeLuminance(255, 255, 255), 1.0, 1e-9);
  EXPECT_NEAR(RelativeLuminance(0, 255, 0), 0.7152, 1e-9);
  EXPECT_NEAR(RelativeLuminance(128, 128, 128), 0.2158605, 1e-6);
}

TEST(BannerCheck, MeasuresAFastAlternation) {
  const std::vector<uint8_t> bytes = WriteTestAnimation(Alternation(1, 4));
  const TBannerMeasures m = MeasureBannerBytes(bytes);
  EXPECT_EQ(m.FileBytes, static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(m.Width, 130);
  EXPECT_EQ(m.Frames, 4);
  EXPECT_EQ(m.ShortDelayFrames, 4);
  EXPECT_EQ(m.LoopCentis, 40);  // delays of 1 show for 10
  EXPECT_EQ(m.ShortestDelayCentis, 10);
  EXPECT_EQ(m.LoopCount, 0);
  EXPECT_EQ(m.Plays, 0);
  EXPECT_FALSE(m.DurationCentis.has_value());
  EXPECT_EQ(m.FlashesPerSecond, 5);
  EXPECT_EQ(m.FlashFramesMeasured, 4);
}

TEST(BannerCheck, MeasuresComposedPicturesOverTheirArea) {
  // A black screen, then a square of white drawn over it and painted black again, in turn:
  // frames of their own are all one colour, but the animation shows a square flashing.
  auto squares = [](int side) {
    TTestAnimation a;
    a.Frames.push_back({0, 0, 0, 0, 0, 10, 1});
    for (int i = 0; i < 4; ++i) a.Frames.push_back({10, 20, side, side, uint8_t(i % 2 ? 0 : 1)});
    return a;
  };
  // Four changes every half second: eight in a second.
  EXPECT_EQ(MeasureBannerBytes(WriteTestAnimation(squares(70))).FlashesPerSecond, 4);  // 29%
  EXPECT_EQ(MeasureBannerBytes(WriteTestAnimation(squares(60))).FlashesPerSecond, 0);  // 21%

  // Played twice in 5 s, slow: no flashing.
  const TBannerMeasures slow = MeasureBannerBytes(WriteTestAnimation(Alternation(100, 5, 1)));
  EXPECT_EQ(slow.Plays, 2);
  EXPECT_EQ(slow.DurationCentis, 1000);
  EXPECT_EQ(slow.FlashesPerSecond, 0);
  EXPECT_EQ(slow.ShortDelayFrames, 0);
}

// A file of many frames, or of a large screen, is measured over as many frames as the bounds let.
TEST(BannerCheck, FlashMeasureIsBounded) {
  TTestAnimation many = Alternation(10, kMaxFlashFrames + 200);
  many.Width = many.Height = 2;
  const TBannerMeasures m = MeasureBannerBytes(WriteTestAnimation(many));
  EXPECT_EQ(m.Frames, kMaxFlashFrames + 200);
  EXPECT_EQ(m.FlashFramesMeasured, kMaxFlashFrames);
  EXPECT_EQ(m.FlashesPerSecond, 5);

  TTestAnimation wide = Alternation(10, 300);
  wide.Width = 2000;
  wide.Height = 1000;
  for (TTestFrame& f : wide.Frames) f.Width = f.Height = 1;
  EXPECT_EQ(MeasureBannerBytes(WriteTestAnimation(wide)).FlashFramesMeasured,
            kMaxFlashComposedPixels / (2000 * 1000));
  wide.Width = 8000;
  wide.Height = 2500;  // beyond what the painter composes
  const TBannerMeasures huge = MeasureBannerBytes(WriteTestAnimation(wide));
  EXPECT_EQ(huge.Frames, 300);
  EXPECT_EQ(huge.FlashFramesMeasured, 0);
}

TEST(BannerCheck, UnknownExtensionsWarnAndDamagedFilesFail) {
  TTestAnimation a = Alternation(50, 3);
  a.ExtraLabels = {0x02, 0x2A};
  std::vector<std::string> warnings;
  const TBannerMeasures m = MeasureBannerBytes(WriteTestAnimation(a), &warnings);
  EXPECT_EQ(m.Frames, 3);
  EXPECT_EQ(m.LoopCentis, 150);
  ASSERT_EQ(warnings.size(), 6u);
  EXPECT_EQ(warnings[1], "Unknown extension type 0x2A skipped");

  // Cut inside the first unknown extension's sub-block (screen 13 bytes, colours 6, loop 19).
  std::vector<uint8_t> cut = WriteTestAnimation(a);
  ASSERT_EQ(cut[38], 0x21);
  cut.resize(42);
  try {
    MeasureBannerBytes(cut);
    ADD_FAILURE() << "a cut file was measured";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Premature end of data");
  }
}

TEST(BannerCheck, TargetsRules) {
  TBannerMeasures m;
  m.FileBytes = 150000;
  m.Width = 300;
  m.Height = 250;
  m.Frames = 10;
  m.LoopCentis = 1000;
  m.LoopCount = 2;
  m.Plays = 3;
  m.DurationCentis = 3000;
  m.ShortestDelayCentis = 21;
  m.FlashesPerSecond = 3;
  auto verdicts = [](const TBannerMeasures& measures, TAdTarget target) {
    std::string s;
    for (const TCheckResult& r : CheckBanner(measures, AdTargetRules(target))) {
      s += r.Verdict == TCheckVerdict::cvPass   ? 'p'
           : r.Verdict == TCheckVerdict::cvFail ? 'F'
                                                : '.';
    }
    return s;
  };
  // File size, dimensions, frames, one loop, plays, duration, frame rate, flashes.
  EXPECT_EQ(verdicts(m, TAdTarget::atNone), ".......p");
  EXPECT_EQ(verdicts(m, TAdTarget::atGoogleAds), "p....ppp");
  EXPECT_EQ(verdicts(m, TAdTarget::atIAB), "pp.....p");
  EXPECT_EQ(verdicts(m, TAdTarget::atAmazon), "....pF.p");

  TBannerMeasures over = m;
  over.FileBytes = 150001;
  over.Plays = 4;
  over.DurationCentis = 3001;
  over.ShortestDelayCentis = 20;
  over.FlashesPerSecond = 4;
  EXPECT_EQ(verdicts(over, TAdTarget::atNone), ".......F");
  EXPECT_EQ(verdicts(over, TAdTarget::atGoogleAds), "F....FFF");
  EXPECT_EQ(verdicts(over, TAdTarget::atIAB), "Fp.....F");
  EXPECT_EQ(verdicts(over, TAdTarget::atAmazon), "....FF.F");

  TBannerMeasures forever = m;
  forever.Width = 320;
  forever.Height = 50;
  forever.FileBytes = 50001;
  forever.Plays = 0;
  forever.DurationCentis.reset();
  EXPECT_EQ(verdicts(forever, TAdTarget::atIAB), "Fp.....p");
  EXPECT_EQ(verdicts(forever, TAdTarget::atAmazon), "....FF.p");
  forever.Width = 320;
  forever.Height = 100;
  EXPECT_EQ(verdicts(forever, TAdTarget::atIAB), ".F.....p");  // not listed: no size limit
  EXPECT_EQ(CheckBanner(forever, AdTargetRules(TAdTarget::atNone))[1].Value, 0);
  // 300 x 250 is a standard size wherever the target lists none: IAB's.
  for (TAdTarget target : {TAdTarget::atNone, TAdTarget::atGoogleAds, TAdTarget::atAmazon}) {
    EXPECT_EQ(CheckBanner(m, AdTargetRules(target))[1].Value, 1);
  }

  // A single picture animates for no time: nothing about time or rate fails.
  TBannerMeasures still;
  still.Frames = 1;
  still.DurationCentis = 0;
  EXPECT_EQ(verdicts(still, TAdTarget::atGoogleAds), "p....ppp");
}

}  // namespace
}  // namespace zazav
