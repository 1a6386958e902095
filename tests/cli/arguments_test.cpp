/*
 * Tests command-line parsing into TCliArguments: compose defaults and options placed anywhere, the
 * banner size range, lists of sizes with ad targets and posters, the usage errors, the
 * dither-strength and byte-size parsers, and the info, frames, check, version and help commands.
 * Every refused argument list is expected to throw EUsageError.
 */
#include "cli/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zazav {
namespace {

// With no options a compose gets a 130 x 130 banner, a delay of 3 and 0 threads, and options may
// come before or between picture names.
TEST(CliArguments, ComposeDefaultsAndOptionsInAnyPlace) {
  TCliArguments a = ParseCliArguments({"compose", "-o", "out.gif", "a.jpg", "b.BMP"});
  ASSERT_EQ(a.Command, TCliCommand::ccCompose);
  EXPECT_EQ(a.Compose.Banner.Width, 130);
  EXPECT_EQ(a.Compose.Banner.Height, 130);
  EXPECT_EQ(a.Compose.Banner.DelayTenths, 3);
  EXPECT_EQ(a.Compose.Banner.Threads, 0);
  EXPECT_EQ(a.Compose.Output, "out.gif");
  EXPECT_EQ(a.Compose.Pictures, (std::vector<std::string>{"a.jpg", "b.BMP"}));

  // Both "--opt value" and "--opt=value" forms work, and "--" ends the options, so "-dash.jpg" is
  // taken as a picture.
  a = ParseCliArguments({"compose", "a.gif", "--size", "90x90", "--delay=99", "--threads", "2",
                         "--output=x.gif", "--", "-dash.jpg"});
  EXPECT_EQ(a.Compose.Banner.Width, 90);
  EXPECT_EQ(a.Compose.Banner.Height, 90);
  EXPECT_EQ(a.Compose.Banner.DelayTenths, 99);
  EXPECT_EQ(a.Compose.Banner.Threads, 2);
  EXPECT_EQ(a.Compose.Output, "x.gif");
  EXPECT_EQ(a.Compose.Pictures, (std::vector<std::string>{"a.gif", "-dash.jpg"}));

  // The size separator may be an upper-case X, and -o takes its value attached.
  a = ParseCliArguments({"compose", "--size=999X90", "-oout.gif", "p.jpeg"});
  EXPECT_EQ(a.Compose.Banner.Width, 999);
  EXPECT_EQ(a.Compose.Banner.Height, 90);
  EXPECT_EQ(a.Compose.Output, "out.gif");
}

// Each side must be from 90 to 999, given as bare digits with no sign or spaces; a number too
// large for int is refused.
TEST(CliArguments, BannerSizesOutsideTheRangeOrMalformedAreRefused) {
  int w = 0, h = 0;
  // Both ends of the range are accepted.
  EXPECT_TRUE(ParseBannerSize("90x999", w, h));
  EXPECT_EQ(w, 90);
  EXPECT_EQ(h, 999);
  for (const char* bad : {"89x90", "90x1000", "130", "x130", "130x", "130x130x1", "-90x90",
                          "+130x130", " 130x130", "130 x 130", "0x0", "99999999999x90", ""}) {
    EXPECT_FALSE(ParseBannerSize(bad, w, h)) << bad;
  }
}

// A comma list of sizes sets the banner to the first size; Chosen records which settings were
// given on the command line.
TEST(CliArguments, SizesTargetsAndPosters) {
  TComposeOptions c =
      ParseCliArguments({"compose", "--size", "300x250,320x50,90X999", "--target", "iab",
                         "--max-size", "80KB", "--loop", "2", "-o", "ad-{size}.gif", "--poster",
                         "still-{size}.JPEG", "--poster-frame", "3", "p.jpg"})
          .Compose;
  EXPECT_EQ(c.Sizes, (std::vector<TBannerSize>{{300, 250}, {320, 50}, {90, 999}}));
  EXPECT_EQ(c.Banner.Width, 300);
  EXPECT_EQ(c.Banner.Height, 250);
  EXPECT_EQ(c.Target, TAdTarget::atIAB);
  EXPECT_TRUE(c.Chosen.MaxBytes);
  EXPECT_TRUE(c.Chosen.LoopCount);
  EXPECT_FALSE(c.Chosen.Delays);
  EXPECT_EQ(c.Poster, "still-{size}.JPEG");
  EXPECT_EQ(c.PosterFrame, 3);
  // Every {size} is replaced with WIDTHxHEIGHT, in directory and file name alike; a name without
  // it is kept as it is.
  EXPECT_EQ(SizedFileName("{size}/ad-{size}.gif", 300, 1050), "300x1050/ad-300x1050.gif");
  EXPECT_EQ(SizedFileName("ad.gif", 300, 1050), "ad.gif");

  // Without a target nothing is chosen and the one size is the banner's.
  c = ParseCliArguments({"compose", "--delay", "4", "-o", "o.gif", "p.jpg"}).Compose;
  EXPECT_EQ(c.Target, TAdTarget::atNone);
  EXPECT_EQ(c.Sizes, (std::vector<TBannerSize>{{130, 130}}));
  EXPECT_TRUE(c.Chosen.Delays);
  EXPECT_FALSE(c.Chosen.MaxBytes || c.Chosen.LoopCount);
  // Google Ads has a byte limit for every size, so any size is composable for it.
  c = ParseCliArguments(
          {"compose", "--target=google-ads", "--size", "250x250", "-o", "o.gif", "p.jpg"})
          .Compose;
  EXPECT_EQ(c.Target, TAdTarget::atGoogleAds);
}

// Among the rules shown: a delay of 1 to 99, a thread count of at least 1, 2 to 256 colours, a
// dither within 0 to 100 or a fraction of at most two decimals, a loop of 0 to 65535, and a
// positive byte size of at most 1000MB. Several sizes need {size} in the output and poster names
// and no standard output, and no size may repeat.
TEST(CliArguments, WrongArgumentsAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"explode"},
      {"compose", "a.jpg"},          // no output
      {"compose", "-o", "out.gif"},  // no pictures
      {"compose", "-o"},             // option without value
      {"compose", "-o", "a.gif", "-o", "b.gif", "p.jpg"},
      {"compose", "--delay", "0", "-o", "o.gif", "p.jpg"},
      {"compose", "--delay", "100", "-o", "o.gif", "p.jpg"},
      {"compose", "--delay", "3.5", "-o", "o.gif", "p.jpg"},
      {"compose", "--threads", "0", "-o", "o.gif", "p.jpg"},
      {"compose", "--size", "80x80", "-o", "o.gif", "p.jpg"},
      {"compose", "--colour", "red", "-o", "o.gif", "p.jpg"},
      {"compose", "--colors", "1", "-o", "o.gif", "p.jpg"},
      {"compose", "--colors", "257", "-o", "o.gif", "p.jpg"},
      {"compose", "--dither", "101", "-o", "o.gif", "p.jpg"},
      {"compose", "--dither", "1.01", "-o", "o.gif", "p.jpg"},
      {"compose", "--dither", "0.125", "-o", "o.gif", "p.jpg"},
      {"compose", "--dither", "-1", "-o", "o.gif", "p.jpg"},
      {"compose", "--dither", ".", "-o", "o.gif", "p.jpg"},
      {"compose", "--dither", "1.", "-o", "o.gif", "p.jpg"},
      {"compose", "--dither", "10.5", "-o", "o.gif", "p.jpg"},
      {"compose", "--lossy", "256", "-o", "o.gif", "p.jpg"},
      {"compose", "--lossy", "x", "-o", "o.gif", "p.jpg"},
      {"compose", "--refine", "17", "-o", "o.gif", "p.jpg"},
      {"compose", "--palette", "median", "-o", "o.gif", "p.jpg"},
      {"compose", "--fit", "squash", "-o", "o.gif", "p.jpg"},
      {"compose", "--fit", "", "-o", "o.gif", "p.jpg"},
      {"compose", "--background", "red", "-o", "o.gif", "p.jpg"},
      {"compose", "--background", "#12345", "-o", "o.gif", "p.jpg"},
      {"compose", "--background", "#12345g", "-o", "o.gif", "p.jpg"},
      {"compose", "--delays", "", "-o", "o.gif", "p.jpg"},
      {"compose", "--delays", "3,,4", "-o", "o.gif", "p.jpg"},
      {"compose", "--delays", "3,", "-o", "o.gif", "p.jpg"},
      {"compose", "--delays", "3,100", "-o", "o.gif", "p.jpg"},
      {"compose", "--delays", "0", "-o", "o.gif", "p.jpg"},
      {"compose", "--delays", "3;4", "-o", "o.gif", "p.jpg"},
      {"compose", "--delays",
       "3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,"
       "3,3,3,3,3,3,3,3",
       "-o", "o.gif", "p.jpg"},  // 41 values
      {"compose", "--delay", "3", "--delays", "4", "-o", "o.gif", "p.jpg"},
      {"compose", "--loop", "-1", "-o", "o.gif", "p.jpg"},
      {"compose", "--loop", "65536", "-o", "o.gif", "p.jpg"},
      {"compose", "--loop", "forever", "-o", "o.gif", "p.jpg"},
      {"compose", "--max-size", "0", "-o", "o.gif", "p.jpg"},
      {"compose", "--max-size", "0KB", "-o", "o.gif", "p.jpg"},
      {"compose", "--max-size", "1001MB", "-o", "o.gif", "p.jpg"},
      {"compose", "--max-size", "150XB", "-o", "o.gif", "p.jpg"},
      {"compose", "--max-size", "1.5MB", "-o", "o.gif", "p.jpg"},
      {"compose", "--max-size", "KB", "-o", "o.gif", "p.jpg"},
      {"compose", "--max-size", "99999999999", "-o", "o.gif", "p.jpg"},
      {"compose", "--dry-run"},                                         // no pictures
      {"compose", "--size", "300x250,728x90", "-o", "o.gif", "p.jpg"},  // no {size} in the name
      {"compose", "--size", "300x250,728x90", "-o", "-", "p.jpg"},
      {"compose", "--size", "300x250,728x90", "-o", "{size}.gif", "--poster", "p.png", "p.jpg"},
      {"compose", "--size", "300x250,300x250", "-o", "{size}.gif", "p.jpg"},
      {"compose", "--size", "300x250,", "-o", "{size}.gif", "p.jpg"},
      {"compose", "--size", "320x51", "-o", "o.gif", "p.jpg"},  // near an ad size
      {"compose", "--target", "facebook", "-o", "o.gif", "p.jpg"},
      {"compose", "--target", "iab", "-o", "o.gif", "p.jpg"},  // 130x130 is no IAB size
      {"compose", "--target", "iab", "--size", "300x250,250x250", "-o", "{size}.gif", "p.jpg"},
      {"compose", "--target", "amazon", "-o", "o.gif", "p.jpg"},  // no byte limit of its own
      {"compose", "--poster", "p.gif", "-o", "o.gif", "p.jpg"},
      {"compose", "--poster-frame", "1", "-o", "o.gif", "p.jpg"},  // without --poster
      {"compose", "--poster", "p.png", "--poster-frame", "40", "-o", "o.gif", "p.jpg"},
      {"--version", "extra"},
      {"info"},
      {"info", "a.gif", "b.gif"},
      {"info", "a.gif", "--xml"},
      {"frames", "a.gif"},
      {"frames", "a.gif", "dir", "more"},
      {"check"},
      {"check", "--json"},
      {"check", "--target"},
      {"check", "--target", "meta", "a.gif"},
      {"check", "--target=", "a.gif"},
      {"check", "--xml", "a.gif"},
  };
  // The joined arguments are printed on failure to name the case.
  for (const auto& args : cases) {
    std::string joined;
    for (const auto& s : args) joined += s + " ";
    EXPECT_THROW(ParseCliArguments(args), EUsageError) << joined;
  }
}

// A dry run needs no output, and "-" as output means standard output.
TEST(CliArguments, ComposeOptionsBeyondSizeAndDelay) {
  const TCliArguments a = ParseCliArguments({"compose", "--fit=contain", "--background", "#A0b1C2",
                                             "--delays", "3,7,99", "--loop", "3", "--max-size",
                                             "150kb", "--dry-run", "p.png", "q.heic"});
  const TComposeOptions& c = a.Compose;
  EXPECT_EQ(c.Banner.Fit, TBannerFit::bfContain);
  EXPECT_EQ(c.Banner.Background, RGBColor(0xA0, 0xB1, 0xC2));
  EXPECT_EQ(c.Banner.FrameDelays, (std::vector<int>{3, 7, 99}));
  EXPECT_EQ(c.Banner.LoopCount, 3);
  EXPECT_EQ(c.Banner.MaxBytes, 150000);
  EXPECT_TRUE(c.DryRun);
  EXPECT_TRUE(c.Output.empty());
  EXPECT_EQ(ParseCliArguments({"compose", "-o", "-", "p.png"}).Compose.Output, "-");
  EXPECT_EQ(ParseCliArguments({"--version"}).Command, TCliCommand::ccVersion);

  const TComposeOptions looks =
      ParseCliArguments({"compose", "--colors", "48", "--dither", "0.25", "--lossy", "12",
                         "--refine", "3", "--palette", "lab", "-o", "o.gif", "p.png"})
          .Compose;
  // Dither "0.25" is stored as a percentage, 25.
  EXPECT_EQ(looks.Banner.Colors, 48);
  EXPECT_EQ(looks.Banner.Dither, 25);
  EXPECT_EQ(looks.Banner.Lossy, 12);
  EXPECT_EQ(looks.Banner.PaletteRefinement, 3);
  EXPECT_EQ(looks.Banner.Palette, TBannerPalette::bpLab);
  EXPECT_EQ(ParseCliArguments({"compose", "-o", "o.gif", "p.png"}).Compose.Banner.Palette,
            TBannerPalette::bpOctree);
  // A whole number is a percentage and a number with a point is a fraction of one: "1" gives 1 but
  // "1.0" gives 100, and ".5" gives 50.
  struct Strength {
    const char* text;
    int percent;
  } strengths[] = {{"0", 0},   {"100", 100}, {"1.0", 100}, {"1.00", 100}, {"0.5", 50},
                   {".5", 50}, {"0.07", 7},  {"1", 1},     {"0.0", 0}};
  for (const Strength& s : strengths) {
    int percent = -1;
    EXPECT_TRUE(ParseDitherStrength(s.text, percent)) << s.text;
    EXPECT_EQ(percent, s.percent) << s.text;
  }

  // Units are decimal and case-insensitive: "150kB" is 150000 bytes and "2MB" 2000000; a bare
  // number is bytes, and leading zeros are allowed.
  struct Size {
    const char* text;
    int64_t bytes;
  } sizes[] = {{"1", 1},      {"150KB", 150000},      {"150kB", 150000}, {"2MB", 2000000},
               {"512B", 512}, {"1000MB", 1000000000}, {"0000000001b", 1}};
  for (const Size& s : sizes) {
    int64_t bytes = 0;
    EXPECT_TRUE(ParseByteSize(s.text, bytes)) << s.text;
    EXPECT_EQ(bytes, s.bytes) << s.text;
  }
}

// info takes one file, frames a file and an output directory, and check files, a target and --json
// in any order, with "--" ending options; --help after compose still asks for help.
TEST(CliArguments, InfoFramesAndHelp) {
  TCliArguments a = ParseCliArguments({"info", "--json", "x.gif"});
  EXPECT_EQ(a.Command, TCliCommand::ccInfo);
  EXPECT_EQ(a.Info.File, "x.gif");
  EXPECT_TRUE(a.Info.Json);
  a = ParseCliArguments({"frames", "x.gif", "out"});
  EXPECT_EQ(a.Command, TCliCommand::ccFrames);
  EXPECT_EQ(a.Frames.File, "x.gif");
  EXPECT_EQ(a.Frames.OutDir, "out");
  a = ParseCliArguments({"check", "--target=iab", "a.gif", "--json", "--", "-b.gif"});
  EXPECT_EQ(a.Command, TCliCommand::ccCheck);
  EXPECT_EQ(a.Check.Target, TAdTarget::atIAB);
  EXPECT_TRUE(a.Check.Json);
  EXPECT_EQ(a.Check.Files, (std::vector<std::string>{"a.gif", "-b.gif"}));
  a = ParseCliArguments({"check", "x.gif", "--target", "amazon"});
  EXPECT_EQ(a.Check.Target, TAdTarget::atAmazon);
  EXPECT_FALSE(a.Check.Json);
  EXPECT_EQ(ParseCliArguments({"--help"}).Command, TCliCommand::ccHelp);
  EXPECT_EQ(ParseCliArguments({"compose", "--help"}).Command, TCliCommand::ccHelp);
}

}  // namespace
}  // namespace zazav
