#include "banner/ad_targets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "banner/banner_composer.h"
#include "banner/banner_test_pictures.h"
#include "platform/exceptions.h"

namespace zazav {
namespace {

TBannerSettings Sized(int width, int height, int delay, std::vector<int> frameDelays = {}) {
  TBannerSettings s;
  s.Width = width;
  s.Height = height;
  s.DelayTenths = delay;
  s.FrameDelays = std::move(frameDelays);
  return s;
}

// What a target sets, and that a banner set so keeps every rule of its target.
TEST(AdTargets, ApplyingATargetKeepsItsRules) {
  struct Case {
    const char* what;
    TAdTarget target;
    TBannerSettings settings;
    int count;
    int64_t maxBytes;
    bool loopBlock;
    int loopCount;
    std::vector<int> delays;  // of the first frames
    std::vector<std::string> breaches = {};
  };
  TBannerSettings iabSmall = Sized(320, 50, 1);
  iabSmall.LoopCount = 4;
  const std::vector<Case> cases = {
      // 12 frames of 0.3 s: 3.6 s a play, 8 plays within 30 s.
      {"google, 12 x 0.3 s",
       TAdTarget::atGoogleAds,
       Sized(300, 250, 3),
       12,
       150000,
       true,
       7,
       {3, 3}},
      // Faster frames are slowed to 0.3 s first, which leaves the same 8 plays.
      {"google, 12 x 0.1 s",
       TAdTarget::atGoogleAds,
       Sized(728, 90, 1),
       12,
       150000,
       true,
       7,
       {3, 3}},
      // 10 x 3 s = 30 s: exactly one play, written without a loop block.
      {"google, one play of 30 s",
       TAdTarget::atGoogleAds,
       Sized(160, 600, 30),
       10,
       150000,
       false,
       0,
       {30}},
      // A play longer than the limit still plays once, and breaks the rule.
      {"google, one long play",
       TAdTarget::atGoogleAds,
       Sized(300, 250, 3, {2, 99}),
       40,
       150000,
       false,
       0,
       {3, 99, 99},
       {"the banner plays once for 386.4 s: Google Ads stops animations after 30 s"}},
      // 5 x 0.3 s = 1.5 s: ten plays would fit in 15 s, three are allowed; no byte or rate rule.
      {"amazon, short", TAdTarget::atAmazon, Sized(300, 250, 3), 5, 0, true, 2, {3}},
      // 7 s a play: two plays within 15 s.
      {"amazon, 6 s",
       TAdTarget::atAmazon,
       Sized(300, 250, 1, {10, 20}),
       4,
       0,
       true,
       1,
       {10, 20, 20}},
      // IAB sets the size's byte limit and nothing else.
      {"iab 320x50", TAdTarget::atIAB, iabSmall, 12, 50000, true, 4, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TAdTargetRules& rules = AdTargetRules(c.target);
    TBannerSettings s = c.settings;
    ApplyAdTarget(rules, c.count, s);
    EXPECT_EQ(s.MaxBytes, c.maxBytes);
    EXPECT_EQ(s.LoopBlock, c.loopBlock);
    EXPECT_EQ(s.LoopCount, c.loopCount);
    for (size_t i = 0; i < c.delays.size(); ++i) {
      EXPECT_EQ(BannerFrameDelay(s, static_cast<int>(i)), c.delays[i]) << "frame " << i;
    }
    if (s.MaxBytes == 0) s.MaxBytes = 1000;  // amazon: a budget given by hand
    EXPECT_EQ(AdTargetBreaches(rules, c.count, s), c.breaches);
    EXPECT_NO_THROW(CheckBannerSettings(c.count, s));
  }
}

// Settings chosen by hand stay, and each rule they break is named once, in order.
TEST(AdTargets, ChosenSettingsStandAndTheRulesTheyBreakAreNamed) {
  TBannerSettings s = Sized(300, 250, 1);
  s.MaxBytes = 500000;
  s.LoopCount = 0;
  ApplyAdTarget(AdTargetRules(TAdTarget::atGoogleAds), 12, s, {true, true, true});
  EXPECT_EQ(s.MaxBytes, 500000);
  EXPECT_TRUE(s.LoopBlock);
  EXPECT_EQ(s.LoopCount, 0);
  EXPECT_EQ(s.DelayTenths, 1);

  const TAdTargetRules& google = AdTargetRules(TAdTarget::atGoogleAds);
  EXPECT_EQ(
      AdTargetBreaches(google, 12, s),
      (std::vector<std::string>{
          "a size budget of 500000 bytes: Google Ads allows at most 150000 bytes for 300x250",
          "the banner loops forever: Google Ads stops animations after 30 s",
          "a frame shows for 0.1 s: Google Ads asks for frames that show longer than 0.2 s"}));
  // Judged by the file once it is made: a file within the limit breaks no byte rule.
  EXPECT_EQ(AdTargetBreaches(google, 12, s, 150000).size(), 2u);
  EXPECT_EQ(AdTargetBreaches(google, 12, s, 150001).front(),
            "the file has 150001 bytes: Google Ads allows at most 150000 bytes for 300x250");

  // Four plays of 6 s: over Amazon's 15 s and its 3 plays.
  TBannerSettings amazon = Sized(300, 250, 20);
  amazon.LoopCount = 3;
  EXPECT_EQ(AdTargetBreaches(AdTargetRules(TAdTarget::atAmazon), 3, amazon),
            (std::vector<std::string>{
                "the banner plays 4 times for 24 s: Amazon Ads stops animations after 15 s",
                "the banner plays 4 times: Amazon Ads allows at most 3 plays"}));
}

TEST(AdTargets, EveryListedSizeIsABannerSizeAndOnlyThose) {
  for (const TAdTargetRules& rules : AdTargets()) {
    for (const TAdSize& size : rules.Sizes) {
      EXPECT_NO_THROW(CheckBannerSettings(1, Sized(size.Width, size.Height, 3)))
          << size.Width << "x" << size.Height;
    }
  }
  EXPECT_THROW(CheckBannerSettings(1, Sized(300, 51, 3)), EInvalidGraphicOperation);
  EXPECT_THROW(CheckBannerSettings(1, Sized(50, 320, 3)), EInvalidGraphicOperation);
}

// Without a loop block the file is the looping one less its 19 bytes.
TEST(AdTargets, ABannerThatPlaysOnceHasNoLoopBlock) {
  const std::shared_ptr<TBitmap> a = Picture(90, 90, 1), b = Picture(90, 90, 2);
  TBannerSettings settings = Sized(90, 90, 3);
  settings.LoopCount = 5;
  const std::vector<uint8_t> looping = ComposeBanner({a.get(), b.get()}, settings).Bytes;
  settings.LoopBlock = false;
  const std::vector<uint8_t> once = ComposeBanner({a.get(), b.get()}, settings).Bytes;
  const std::string text("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x05\x00\x00", 19);
  const std::vector<uint8_t> loopBlock(text.begin(), text.end());
  const auto at = std::search(looping.begin(), looping.end(), loopBlock.begin(), loopBlock.end());
  ASSERT_NE(at, looping.end());
  std::vector<uint8_t> expected(looping.begin(), at);
  expected.insert(expected.end(), at + 19, looping.end());
  EXPECT_EQ(once, expected);
  EXPECT_EQ(ReadBanner(once)->Frames().Count(), 2);
}

}  // namespace
}  // namespace zazav
