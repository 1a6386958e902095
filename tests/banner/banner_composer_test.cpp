#include "banner/banner_composer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "banner/banner_test_pictures.h"
#include "banner/budget_search.h"
#include "colorreduce/quantizer.h"
#include "colorreduce/reduce.h"
#include "gif/extensions.h"
#include "gif/gif_image.h"
#include "platform/exceptions.h"

namespace zazav {
namespace {

std::vector<uint8_t> FramePixels(TGIFImage& gif, int index) {
  TGIFSubImage& frame = *gif.Frames().FrameAt(index);
  return std::vector<uint8_t>(frame.PixelData(), frame.PixelData() + frame.PixelDataSize());
}

TEST(BannerComposer, OnePictureGivesOneLoopingFrameOfTheBannerSize) {
  const std::vector<std::shared_ptr<TBitmap>> pictures = {Picture(300, 120, 1)};
  auto gif = ComposeImage(1, SourceOf(pictures), Settings(999, 90, 7, 1));
  ASSERT_EQ(gif->Frames().Count(), 1);
  EXPECT_EQ(gif->Width(), 999);
  EXPECT_EQ(gif->Height(), 90);
  TGIFSubImage& frame = *gif->Frames().FrameAt(0);
  EXPECT_EQ(frame.ImageWidth(), 999);
  EXPECT_EQ(frame.ImageHeight(), 90);
  EXPECT_EQ(frame.LocalColorMap().Count(), 256);
  ASSERT_EQ(frame.Extensions().Count(), 2);
  const auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(frame.ExtensionAt(0));
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->LoopCount, 0);
  const auto* control = dynamic_cast<TGIFGraphicControlExtension*>(frame.ExtensionAt(1));
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->DelayTime(), 70);
  EXPECT_EQ(control->DisposalMethod(), 0);
  EXPECT_FALSE(control->TransparentColorFlag());
  EXPECT_FALSE(control->UserInputFlag());

  // In the file: the loop block, then the Graphic Control Extension, then the image.
  const std::vector<uint8_t> bytes = BannerBytes(*gif);
  const std::string text(bytes.begin(), bytes.end());
  const std::string blocks = std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19) +
                             std::string("\x21\xF9\x04\x00\x46\x00\x00\x00\x2C", 9);
  EXPECT_NE(text.find(blocks), std::string::npos);
  EXPECT_EQ(text.substr(0, 6), "GIF89a");
}

TEST(BannerComposer, FortyPicturesGiveFortyFramesAndOnlyTheFirstLoops) {
  std::vector<std::shared_ptr<TBitmap>> pictures;
  for (int i = 0; i < kMaxBannerImages; ++i) pictures.push_back(Picture(40 + i, 30 + 2 * i, i));
  auto gif = ComposeImage(kMaxBannerImages, SourceOf(pictures), Settings(90, 90, 3, 2));
  ASSERT_EQ(gif->Frames().Count(), kMaxBannerImages);
  for (int i = 0; i < kMaxBannerImages; ++i) {
    TGIFSubImage& frame = *gif->Frames().FrameAt(i);
    ASSERT_EQ(frame.Extensions().Count(), i == 0 ? 2 : 1) << i;
    const auto* control = dynamic_cast<TGIFGraphicControlExtension*>(
        frame.ExtensionAt(frame.Extensions().Count() - 1));
    ASSERT_NE(control, nullptr) << i;
    EXPECT_EQ(control->DelayTime(), 30);
    EXPECT_EQ(frame.LocalColorMap().Count(), 256);
  }

  // One more is refused before any work, as are no pictures and settings out of range.
  pictures.push_back(Picture(40, 30, 99));
  std::atomic<int> calls{0};
  const TBannerPictureSource counting = [&](int i) {
    ++calls;
    return SourcePicture(pictures[static_cast<size_t>(i)]);
  };
  EXPECT_THROW(ComposeBanner(kMaxBannerImages + 1, counting, Settings(90, 90, 3, 1)),
               EInvalidGraphicOperation);
  EXPECT_THROW(ComposeBanner(0, counting, Settings(90, 90, 3, 1)), EInvalidGraphicOperation);
  for (const TBannerSettings& bad :
       {Settings(89, 90, 3, 1), Settings(90, 1000, 3, 1), Settings(90, 90, 0, 1),
        Settings(90, 90, 100, 1), Settings(90, 90, 3, -1)}) {
    EXPECT_THROW(ComposeBanner(1, counting, bad), EInvalidGraphicOperation);
  }
  EXPECT_EQ(calls.load(), 0);
}

// For 24-bit pictures of the banner size the stretch is an exact copy, so every frame is the
// picture reduced onto its own octree palette with Floyd–Steinberg, whatever the thread count.
TEST(BannerComposer, OutputIsFullyDeterminedAndIndependentOfThreads) {
  std::vector<std::shared_ptr<TBitmap>> pictures;
  for (int i = 0; i < 6; ++i) pictures.push_back(Picture(120, 95, i));
  auto one = ComposeImage(6, SourceOf(pictures), Settings(120, 95, 3, 1));
  const std::vector<uint8_t> reference = BannerBytes(*one);
  for (int threads : {1, 2, 3, 6, 0}) {
    EXPECT_EQ(ComposeBanner(6, SourceOf(pictures), Settings(120, 95, 3, threads)).Bytes, reference)
        << threads << " threads";
    // Written to an output while composing, and into memory: the same bytes, which the image read
    // from them saves again unchanged, also with fewer colours and so fewer index bits.
    TMemoryStream streamed;
    ComposeBanner(6, SourceOf(pictures), Settings(120, 95, 3, threads), {}, &streamed);
    EXPECT_EQ(streamed.Bytes(), reference) << threads << " threads, written while composing";
    TBannerSettings few = Settings(120, 95, 3, threads);
    few.Colors = 7;
    TMemoryStream fewStreamed;
    ComposeBanner(6, SourceOf(pictures), few, {}, &fewStreamed);
    const TComposedBanner fewInMemory = ComposeBanner(6, SourceOf(pictures), few);
    EXPECT_EQ(fewStreamed.Bytes(), fewInMemory.Bytes) << threads << " threads, 7 colours";
    EXPECT_EQ(BannerBytes(*ReadBanner(fewInMemory.Bytes)), fewInMemory.Bytes)
        << threads << " threads, 7 colours, read and saved again";
  }
  for (int i = 0; i < 6; ++i) {
    TBitmap copy;
    copy.Assign(pictures[static_cast<size_t>(i)].get());
    TBitmap* list[] = {&copy};
    const HPALETTE palette = BuildOptimizedPalette(list, 256, 8, false);
    auto reduced = ReduceBitmapColors(copy, TPaletteReduction::prCustomPalette,
                                      TDitherKind::dkFloydSteinberg, 0, palette);
    std::vector<uint8_t> expected;
    for (int y = 0; y < reduced->Height(); ++y) {
      expected.insert(expected.end(), reduced->ScanLine(y), reduced->ScanLine(y) + 120);
    }
    EXPECT_EQ(FramePixels(*one, i), expected) << "frame " << i;
    const TGIFColorMap& map = one->Frames().FrameAt(i)->LocalColorMap();
    for (int k = 0; k < palette->Count(); ++k) {
      EXPECT_EQ(map.Entry(k).Red, palette->Entry(k).peRed);
      EXPECT_EQ(map.Entry(k).Blue, palette->Entry(k).peBlue);
    }
  }
}

// What the pipeline writes is what the GIF image, reading it, writes again: the banner's blocks
// are laid out as the image lays them out, with every colour count's index bits.
TEST(BannerComposer, TheImageReadingABannerSavesTheSameBytes) {
  std::vector<std::shared_ptr<TBitmap>> pictures;
  for (int i = 0; i < 7; ++i) pictures.push_back(Picture(100, 90, i));
  for (const int colors : {2, 3, 16, 100, 256}) {
    TBannerSettings settings = Settings(100, 90, 3, 2);
    settings.FrameColors = {colors, 256, 5};
    settings.LoopCount = 300;
    const TComposedBanner banner = ComposeBanner(7, SourceOf(pictures), settings);
    EXPECT_EQ(banner.Frames, 7);
    EXPECT_EQ(banner.Size, static_cast<int64_t>(banner.Bytes.size()));
    EXPECT_EQ(BannerBytes(*ReadBanner(banner.Bytes)), banner.Bytes) << colors << " colours";
  }
}

// A picture that cannot be drawn leaves the work bitmap as it was: its frame repeats the previous
// picture (black for the first), with one thread or several.
TEST(BannerComposer, UndrawablePicturesRepeatThePreviousFrameWithAnyThreadCount) {
  auto empty = std::make_shared<TBitmap>();
  const std::vector<std::shared_ptr<TBitmap>> pictures = {
      empty, Picture(90, 90, 1), empty, empty, Picture(150, 100, 2), nullptr, Picture(60, 90, 3)};
  const int count = static_cast<int>(pictures.size());
  auto one = ComposeImage(count, SourceOf(pictures), Settings(90, 90, 3, 1));
  for (int threads : {2, 4}) {
    auto gif = ComposeImage(count, SourceOf(pictures), Settings(90, 90, 3, threads));
    EXPECT_EQ(BannerBytes(*gif), BannerBytes(*one)) << threads << " threads";
  }
  EXPECT_EQ(FramePixels(*one, 2), FramePixels(*one, 1));
  EXPECT_EQ(FramePixels(*one, 3), FramePixels(*one, 1));
  EXPECT_EQ(FramePixels(*one, 5), FramePixels(*one, 4));
  EXPECT_NE(FramePixels(*one, 4), FramePixels(*one, 1));
  const TGIFSubImage& first = *one->Frames().FrameAt(0);
  const TGIFColor black = first.LocalColorMap().Entry(first.PixelData()[0]);
  EXPECT_EQ(black.Red + black.Green + black.Blue, 0);

  // Frames are made in groups (here of three and four on one thread, smaller on more): a repeat
  // carried from the last frame of one group into the first of the next, and undrawable pictures
  // filling a whole group.
  const std::vector<std::shared_ptr<TBitmap>> carried = {
      Picture(90, 90, 4), Picture(90, 90, 5), Picture(90, 90, 6), empty, nullptr, empty, empty};
  const int carriedCount = static_cast<int>(carried.size());
  auto inOrder = ComposeImage(carriedCount, SourceOf(carried), Settings(90, 90, 3, 1));
  for (int threads : {2, 3}) {
    auto gif = ComposeImage(carriedCount, SourceOf(carried), Settings(90, 90, 3, threads));
    EXPECT_EQ(BannerBytes(*gif), BannerBytes(*inOrder)) << threads << " threads";
  }
  for (int i = 3; i < carriedCount; ++i) {
    EXPECT_EQ(FramePixels(*inOrder, i), FramePixels(*inOrder, 2)) << "frame " << i;
  }
}

TEST(BannerComposer, FirstFailureInFrameOrderPassesOnAndFramesAreShownInOrder) {
  // The first failing picture opens a group of frames, or stands in the middle or at the end of
  // one (the frames before it in the group are still shown, and written).
  for (const int bad : {1, 2, 3}) {
    for (int threads : {1, 2, 3}) {
      std::vector<int> shown;
      const TBannerPictureSource failing = [bad](int i) {
        if (i == bad || i == 4) throw EInvalidGraphic("bad picture " + std::to_string(i));
        return SourcePicture(Picture(90, 90, i));
      };
      TMemoryStream output;
      try {
        ComposeBanner(
            6, failing, Settings(90, 90, 3, threads),
            [&](int index, int count, const TIndexedFrame& frame) {
              EXPECT_EQ(count, 6);
              EXPECT_EQ(frame.Pixels.size(), size_t{90 * 90});
              EXPECT_EQ(frame.Colors.size(), size_t{256});
              shown.push_back(index);
            },
            &output);
        ADD_FAILURE() << "no failure with " << threads << " threads";
      } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.what(), "bad picture " + std::to_string(bad)) << threads << " threads";
      }
      std::vector<int> expected;
      for (int i = 0; i < bad; ++i) expected.push_back(i);
      EXPECT_EQ(shown, expected) << threads << " threads";
      // Every frame shown was written: one Image Descriptor each.
      const std::vector<uint8_t>& bytes = output.Bytes();
      const std::string text(bytes.begin(), bytes.end());
      const std::string control("\x21\xF9\x04\x00\x1E\x00\x00\x00\x2C", 9);
      size_t images = 0;
      for (size_t at = text.find(control); at != std::string::npos;
           at = text.find(control, at + 1)) {
        ++images;
      }
      EXPECT_EQ(images, static_cast<size_t>(bad)) << threads << " threads";
    }
  }
  // The frame callback can cancel.
  const std::vector<std::shared_ptr<TBitmap>> pictures(5, Picture(90, 90, 7));
  int shown = 0;
  EXPECT_THROW(ComposeBanner(5, SourceOf(pictures), Settings(90, 90, 3, 2),
                             [&](int index, int, const TIndexedFrame&) {
                               ++shown;
                               if (index == 1) throw EAbort();
                             }),
               EAbort);
  EXPECT_EQ(shown, 2);
}

TEST(BannerComposer, FirstFrameComesOutBeforeLaterPicturesAreRead) {
  // A window showing frames as they come must not wait for the pictures after the first: each
  // later picture is held back until frame 0 has been handed over (at most a few seconds, so a
  // first frame made in a group with others fails the test instead of hanging it).
  for (const bool toFile : {false, true}) {
    std::mutex lock;
    std::condition_variable changed;
    bool firstShown = false;
    bool heldBackInVain = false;
    const std::vector<std::shared_ptr<TBitmap>> pictures(12, Picture(90, 90, 3));
    const TBannerPictureSource source = [&](int index) {
      if (index > 0) {
        std::unique_lock hold(lock);
        if (!changed.wait_for(hold, std::chrono::seconds(5), [&] { return firstShown; })) {
          heldBackInVain = true;
        }
      }
      return SourcePicture(pictures[static_cast<size_t>(index)]);
    };
    const TBannerFrameEvent onFrame = [&](int index, int, const TIndexedFrame&) {
      if (index != 0) return;
      const std::lock_guard hold(lock);
      firstShown = true;
      changed.notify_all();
    };
    TMemoryStream output;
    ComposeBanner(12, source, Settings(90, 90, 3, 2), onFrame, toFile ? &output : nullptr);
    EXPECT_FALSE(heldBackInVain) << (toFile ? "written while composing" : "in memory");
  }
}

}  // namespace
}  // namespace zazav

namespace zazav {
namespace {

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (const uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
  return hash;
}

// The bytes of banners made with each kind of setting, pinned: a change to any stage (drawing,
// palettes, dithering, lossy coding, writing, the budget search) that changes a banner shows here.
TEST(BannerComposer, BannerBytesArePinned) {
  std::vector<std::shared_ptr<TBitmap>> pictures;
  for (int i = 0; i < 5; ++i) pictures.push_back(Picture(150 + 20 * i, 110 + 9 * i, i + 1));
  struct Case {
    const char* name;
    void (*change)(TBannerSettings&);
    uint64_t hash;
  } cases[] = {
      {"defaults", [](TBannerSettings&) {}, 0x67b500c9f7c16d3cull},
      {"contain",
       [](TBannerSettings& s) {
         s.Fit = TBannerFit::bfContain;
         s.Background = RGBColor(0x20, 0x30, 0x40);
         s.Width = 300;
         s.Height = 250;
       },
       0x797c4550541d461bull},
      {"cover",
       [](TBannerSettings& s) {
         s.Fit = TBannerFit::bfCover;
         s.Width = 90;
       },
       0x27cd115ee9c2b594ull},
      {"looks",
       [](TBannerSettings& s) {
         s.Colors = 7;
         s.Dither = 25;
         s.FrameDelays = {3, 5, 10};
         s.LoopCount = 300;
       },
       0xd697dec40766c134ull},
      {"lossy",
       [](TBannerSettings& s) {
         s.Colors = 48;
         s.Dither = 0;
         s.Lossy = 20;
         s.PaletteRefinement = 4;
         s.FrameColors = {48, 12, 100};
       },
       0xf06f34e73e56fb23ull},
      {"CIELAB palettes",
       [](TBannerSettings& s) {
         s.Colors = 24;
         s.Dither = 0;
         s.PaletteRefinement = 4;
         s.Palette = TBannerPalette::bpLab;
       },
       0xb8112a02c4820082ull},
  };
  for (const Case& c : cases) {
    TBannerSettings settings = Settings(130, 130, 3, 2);
    c.change(settings);
    const uint64_t hash = Fnv1a(ComposeBanner(5, SourceOf(pictures), settings).Bytes);
    EXPECT_EQ(hash, c.hash) << c.name << ": 0x" << std::hex << hash;
  }
  TBannerSettings budget = Settings(130, 130, 3, 2);
  budget.MaxBytes = 20000;
  const TBannerBudgetResult fitted = ComposeBannerWithinBudget(5, SourceOf(pictures), budget);
  EXPECT_EQ(Fnv1a(fitted.Bytes), 0xfa23d4c743d59a1ull)
      << "budget: 0x" << std::hex << Fnv1a(fitted.Bytes) << " " << fitted.Describe();
}

}  // namespace
}  // namespace zazav
