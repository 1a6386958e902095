/*
 * Runs the check command through RunCli on GIFs written to a scratch directory, then compares the
 * report, the exit status and the error stream with what the compliance rules should give. Each
 * test writes bytes with Write, runs the command with Run and picks single report lines out with
 * Line. The animations come from ComposeBanner with default settings or from WriteTestAnimation of
 * alternations, so the expected frame counts, delays and loop counts follow from those inputs.
 * Exit status 1 marks a broken rule or an unreadable file, and 0 a pass.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "banner/animated_gifs.h"
#include "banner/banner_composer.h"
#include "cli/cli.h"
#include "platform/stream.h"
#include "support/pictures.h"
#include "support/scratch_directory.h"

namespace zazav {
namespace {

class CliCheck : public TScratchDirectoryTest {
 protected:
  // Saves the bytes under name in the scratch directory and returns the full path, which is then
  // both the command argument and the prefix of its report line.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    TMemoryStream(bytes).SaveToFile(Path(name));
    return Path(name);
  }

  // Clears both captured streams first, so output from an earlier run cannot satisfy a later
  // expectation; the false argument keeps progress lines out of the error stream.
  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunCli(args, out_, err_, false);
  }

  // The report's line that starts with start (after its indent); empty when there is none.
  std::string Line(const std::string& start) const {
    std::istringstream lines(out_.str());
    // Only the first matching line is returned; rfind from position 0 can only match at the start,
    // so it acts as a prefix test.
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("  " + start, 0) == 0) return line.substr(2);
    }
    return "";
  }

  // Standard output and standard error of the last Run.
  std::ostringstream out_, err_;
};

// The banner compose makes by default (of plain pictures, small): 40 frames of 0.3 s, looping
// forever.
TEST_F(CliCheck, DefaultBannerFailsGoogleAdsOnTimeAlone) {
  // pictures owns the bitmaps, and views holds the raw pointers ComposeBanner takes, so the owners
  // must outlive the call.
  std::vector<std::unique_ptr<TBitmap>> pictures;
  std::vector<const TBitmap*> views;
  for (int i = 0; i < 40; ++i) {
    // Each frame gets its own flat colour: i from 0 to 39 gives red 0 to 234 and blue 255 to 21,
    // so no channel wraps in uint8_t.
    pictures.push_back(MakeBitmap(24, 18, [&](int, int) {
      return TRGB{static_cast<uint8_t>(i * 6), 90, static_cast<uint8_t>(255 - i * 6)};
    }));
    views.push_back(pictures.back().get());
  }
  const std::string gif = Write("default.gif", ComposeBanner(views, TBannerSettings()).Bytes);

  // Status 1 although the frame rate, size and flashing rules pass: the endless loop alone breaks
  // the 30 s limit.
  EXPECT_EQ(Run({"check", "--target", "google-ads", gif}), 1) << err_.str();
  // rfind at position 0 proves the file's verdict line comes first in the output.
  EXPECT_EQ(out_.str().rfind(gif + ": fail (Google Ads)\n", 0), 0u) << out_.str();
  EXPECT_EQ(Line("whole animation"), "whole animation: forever, at most 30 s: fail");
  EXPECT_EQ(Line("plays"), "plays: forever (loop count 0)");
  EXPECT_EQ(Line("frames"), "frames: 40");
  // 40 frames of 0.3 s make one loop of 12 s.
  EXPECT_EQ(Line("one loop"), "one loop: 12 s");
  EXPECT_EQ(Line("dimensions"), "dimensions: 130 x 130, not a standard size (IAB)");
  // A shortest delay of 0.3 s gives 1 / 0.3 = 3.3 frames per second, below the 5.0 threshold, so
  // this rule passes.
  EXPECT_EQ(Line("fastest frame rate"),
            "fastest frame rate: 3.3 per second (shortest delay 0.3 s), slower than 5.0 required: "
            "pass");
  // The byte count itself is not pinned here; only its limit and verdict are.
  EXPECT_NE(Line("file size").find(", at most 150000: pass"), std::string::npos) << out_.str();
  EXPECT_NE(Line("flashes").find(", at most 3: pass"), std::string::npos) << out_.str();

  // Without a target only flashing is a rule.
  EXPECT_EQ(Run({"check", gif}), 0) << out_.str();
  // With no target the line carries no limit and no verdict.
  EXPECT_EQ(Line("whole animation"), "whole animation: forever");
}

TEST_F(CliCheck, FastAlternationFailsFlashingAndFrameRate) {
  // Judging by the one loop line below, this animation has two frames whose delays are under 0.02
  // s; counted as 0.1 s each, they give 10 frames per second and 5 flashes in the worst second.
  const std::string fast = Write("fast.gif", WriteTestAnimation(Alternation(1)));
  EXPECT_EQ(Run({"check", "--target=google-ads", fast}), 1);
  EXPECT_EQ(Line("flashes"), "flashes: 5 in the worst second, at most 3: fail");
  EXPECT_EQ(Line("fastest frame rate"),
            "fastest frame rate: 10.0 per second (shortest delay 0.1 s), slower than 5.0 "
            "required: fail");
  EXPECT_EQ(Line("one loop"),
            "one loop: 0.2 s (2 frames under 0.02 s counted as 0.1 s, as browsers show them)");
  // Without a target the flashing rule still applies, so the fast file fails even then.
  EXPECT_EQ(Run({"check", fast}), 1);

  // Once a second, three plays in 6 s: every Google Ads rule passes.
  const std::string slow = Write("slow.gif", WriteTestAnimation(Alternation(100, 2, 2)));
  EXPECT_EQ(Run({"check", "--target", "google-ads", slow}), 0) << out_.str();
  EXPECT_EQ(Line("flashes"), "flashes: 0 in the worst second, at most 3: pass");
  EXPECT_EQ(Line("whole animation"), "whole animation: 6 s, at most 30 s: pass");
  // Loop count 2 means two repeats after the first play, hence 3 plays.
  EXPECT_EQ(Line("plays"), "plays: 3 (loop count 2)");

  // Several files: each reported, the status the worst.
  EXPECT_EQ(Run({"check", slow, fast, slow}), 1);
  // With several files the verdict lines carry no target name, and a single failing file makes the
  // status 1.
  EXPECT_NE(out_.str().find(fast + ": fail\n"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find(slow + ": pass\n"), std::string::npos) << out_.str();
}

TEST_F(CliCheck, UnknownExtensionsAreReportedAndDamagedFilesNamed) {
  // Judging by the plays line below, std::nullopt leaves the loop block out, which the report
  // counts as one play.
  TTestAnimation a = Alternation(50, 2, std::nullopt);
  // Adds an extension with label 0x2A; the reader skips it with a warning, and the file still
  // passes.
  a.ExtraLabels = {0x2A};
  const std::vector<uint8_t> bytes = WriteTestAnimation(a);
  const std::string odd = Write("odd.gif", bytes);
  EXPECT_EQ(Run({"check", odd}), 0) << err_.str();
  EXPECT_EQ(Line("warning"), "warning: Unknown extension type 0x2A skipped");
  EXPECT_EQ(Line("frames"), "frames: 2");
  EXPECT_EQ(Line("plays"), "plays: 1 (no loop block)");

  // Cut after 23 bytes, the file ends before the data the reader needs.
  const std::string cut = Write("cut.gif", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 23));
  const std::string text = Write("text.gif", std::vector<uint8_t>(32, 'x'));
  // Each unreadable file is named on the error stream, in argument order, and also listed in the
  // report as cannot be checked; the readable file among them still passes, but the status is 1.
  EXPECT_EQ(Run({"check", cut, odd, text, Path("missing.gif")}), 1);
  EXPECT_EQ(err_.str(), "zazav-cli: cannot read " + cut + ": Premature end of data\n" +
                            "zazav-cli: cannot read " + text + ": Invalid GIF signature\n" +
                            "zazav-cli: cannot read " + Path("missing.gif") +
                            ": Cannot open file \"" + Path("missing.gif") +
                            "\". No such file or directory\n")
      << err_.str();
  EXPECT_NE(out_.str().find(cut + ": cannot be checked: Premature end of data\n"),
            std::string::npos)
      << out_.str();
  EXPECT_NE(out_.str().find(odd + ": pass\n"), std::string::npos) << out_.str();
}

TEST_F(CliCheck, JsonIsOneObjectPerFile) {
  const std::string fast = Write("fast.gif", WriteTestAnimation(Alternation(1)));
  // One valid file and one missing file under the amazon target give exactly one JSON object per
  // line, two lines in all.
  ASSERT_EQ(Run({"check", "--json", "--target", "amazon", fast, Path("none.gif")}), 1);
  std::istringstream lines(out_.str());
  std::string first, second, rest;
  std::getline(lines, first);
  std::getline(lines, second);
  // A third line would mean a file produced more than one object.
  EXPECT_FALSE(std::getline(lines, rest));
  EXPECT_EQ(first.rfind("{\"file\":\"" + fast + "\",\"target\":\"amazon\",\"passes\":false,", 0),
            0u)
      << first;
  // Each rule result is matched as its own substring, so their order inside the object does not
  // matter; frameRate has no limit for this target and is only measured.
  for (const char* result : {
           "{\"id\":\"plays\",\"value\":null,\"limit\":3,\"verdict\":\"fail\"}",
           "{\"id\":\"duration\",\"value\":null,\"limit\":1500,\"verdict\":\"fail\"}",
           "{\"id\":\"frameRate\",\"value\":10,\"limit\":null,\"verdict\":\"measure\"}",
           "{\"id\":\"flashes\",\"value\":5,\"limit\":3,\"verdict\":\"fail\"}",
       }) {
    EXPECT_NE(first.find(result), std::string::npos) << result << "\n" << first;
  }
  // The missing file still gets its object, with passes false and the reader's error text.
  EXPECT_NE(second.find("\"passes\":false,\"error\":\"Cannot open file"), std::string::npos)
      << second;
}

}  // namespace
}  // namespace zazav
