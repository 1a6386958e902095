/*
 * Drives the zazav-cli commands compose, info and frames, and the help and version options,
 * through RunCli. It checks exit codes, the captured output and the files left in a scratch
 * directory. Pictures are written as BMP files by WritePicture or WriteBlocks and composed into
 * banners, and the results are compared with what ComposeBanner, DrawFrame, ReadGIFReport or a
 * giflib decoder give for the same inputs. Status 0 means success, 1 a failure while reading or
 * writing, and 2 a usage error; every failing case the tests check leaves no new output file. Two
 * tests list the directory afterwards to prove that no temporary or partial file stays behind.
 */
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "banner/banner_composer.h"
#include "banner/drawn_frame.h"
#include "banner/picture_file.h"
#include "cli/gif_report.h"
#include "gif/gif_image.h"
#include "platform/bitmap.h"
#include "platform/jpeg.h"
#include "platform/png_codec.h"
#include "platform/stream.h"
#include "support/giflib_io.h"
#include "support/jpeg_samples.h"
#include "support/pictures.h"
#include "support/scratch_directory.h"

namespace zazav {
namespace {

namespace fs = std::filesystem;

// Reads the whole file for byte-exact comparisons; if the file cannot be opened, the iterator hits
// end at once and the vector is empty.
std::vector<uint8_t> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class Cli : public TScratchDirectoryTest {
 protected:
  // A 24-bit picture written as a BMP file.
  std::string WritePicture(const std::string& name, int width, int height, int seed) {
    // The channels depend on x, y and seed, so different seeds give different pictures; the casts
    // wrap large values, so x + y = 200 with seed 2 gives 400, stored as 144.
    MakeBitmap(width, height, [&](int x, int y) {
      return TRGB{static_cast<uint8_t>((x + y) * seed), static_cast<uint8_t>(y * 5 ^ seed),
                  static_cast<uint8_t>(x * 3 + seed * 40)};
    })->SaveToFile(Path(name));
    return Path(name);
  }

  // Clears both streams before each run; the false argument turns progress lines off, as
  // ProgressIsShownOnlyWhenAsked shows.
  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunCli(args, out_, err_, false);
  }

  // Standard output and standard error of the last run.
  std::ostringstream out_, err_;
};

TEST_F(Cli, ComposeWritesExactlyWhatTheComponentSaves) {
  const std::string a = WritePicture("a.bmp", 120, 100, 1);
  const std::string b = WritePicture("B.BMP", 60, 150, 2);
  // The second input has an upper-case B.BMP name and the run uses two threads; the command must
  // still accept and order both inputs.
  ASSERT_EQ(Run({"compose", "--size", "100x90", "--delay", "12", "--threads", "2", "-o",
                 Path("banner.gif"), a, b}),
            0)
      << err_.str();
  EXPECT_NE(out_.str().find("2 frames"), std::string::npos) << out_.str();

  // The same settings, built by hand: the command's file must equal ComposeBanner's bytes exactly,
  // so neither the command nor threading changes the result.
  TBannerSettings settings;
  settings.Width = 100;
  settings.Height = 90;
  settings.DelayTenths = 12;
  std::vector<std::unique_ptr<TBitmap>> pictures;
  for (const std::string& name : {a, b}) pictures.push_back(LoadPictureFile(name));
  EXPECT_EQ(FileBytes(Path("banner.gif")),
            ComposeBanner({pictures[0].get(), pictures[1].get()}, settings).Bytes);
}

TEST_F(Cli, UnreadablePictureFailsNamingItAndLeavesNoOutput) {
  const std::string good = WritePicture("good.bmp", 90, 90, 1);
  // Starts like a JPEG but is not one, so the file is taken as a picture and only its decoding
  // fails.
  std::ofstream(Path("broken.jpg")) << "\xFF\xD8\xFF this is not a JPEG";
  // An existing output file that a failed run must leave untouched.
  std::ofstream(Path("banner.gif")) << "previous banner";
  // The one-thread and the threaded paths must both fail, name the file and keep the old banner.
  for (const char* threads : {"1", "2"}) {
    EXPECT_EQ(Run({"compose", "--threads", threads, "-o", Path("banner.gif"), good,
                   Path("broken.jpg"), good}),
              1);
    EXPECT_NE(err_.str().find("broken.jpg"), std::string::npos) << err_.str();
    EXPECT_EQ(FileBytes(Path("banner.gif")),
              std::vector<uint8_t>(
                  {'p', 'r', 'e', 'v', 'i', 'o', 'u', 's', ' ', 'b', 'a', 'n', 'n', 'e', 'r'}));
  }
  // An input that does not exist also fails with status 1 and is named.
  EXPECT_EQ(Run({"compose", "-o", Path("new.gif"), Path("missing.bmp")}), 1);
  EXPECT_NE(err_.str().find("missing.bmp"), std::string::npos) << err_.str();
  // Nothing but the inputs and the untouched old banner: no temporary files, no new output.
  std::vector<std::string> names;
  // Lists the directory to prove that neither run left a temporary file or new.gif behind.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"banner.gif", "broken.jpg", "good.bmp"}));
}

// A JPEG cut short is composed from the rows it has, with a warning naming how many; one cut
// before its first rows fails.
TEST_F(Cli, CutJpegWarnsHowManyRowsWereRead) {
  const std::string good = WritePicture("good.bmp", 90, 90, 1);
  const std::vector<uint8_t> full = BusyJpeg64x128();
  // Keeps 60 % of the JPEG bytes, so only part of the 128 rows can be decoded.
  TMemoryStream(std::vector<uint8_t>(full.begin(), full.begin() + full.size() * 6 / 10))
      .SaveToFile(Path("cut.jpg"));
  // good comes before and after the cut JPEG; the composition still succeeds with status 0.
  ASSERT_EQ(Run({"compose", "-o", Path("b.gif"), good, Path("cut.jpg"), good}), 0) << err_.str();
  const std::string want = "zazav-cli: warning: " + Path("cut.jpg") + ": only the first ";
  const size_t at = err_.str().find(want);
  ASSERT_NE(at, std::string::npos) << err_.str();
  // The count of rows read is not pinned, only the total of 128 it is set against.
  EXPECT_NE(err_.str().find(" of 128 rows could be read\n", at), std::string::npos) << err_.str();
  // A second search starting past the first match proves the warning was given once.
  EXPECT_EQ(err_.str().find(want, at + 1), std::string::npos) << "warned once";

  TMemoryStream(std::vector<uint8_t>(full.begin(), full.end())).SaveToFile(Path("whole.jpg"));
  // The uncut JPEG composes without any row warning.
  ASSERT_EQ(Run({"compose", "-o", Path("c.gif"), good, Path("whole.jpg")}), 0) << err_.str();
  EXPECT_EQ(err_.str().find("rows could be read"), std::string::npos) << err_.str();
}

TEST_F(Cli, OtherExtensionsAreSkippedAndTheLimitIsForty) {
  const std::string good = WritePicture("good.bmp", 90, 90, 1);
  std::ofstream(Path("notes.txt")) << "x";
  // pic.tiff does not exist, yet the run succeeds: inputs of other extensions are skipped by name
  // without being opened.
  EXPECT_EQ(Run({"compose", "-o", Path("b.gif"), Path("notes.txt"), good, Path("pic.tiff")}), 0)
      << err_.str();
  EXPECT_NE(err_.str().find("skipping " + Path("notes.txt")), std::string::npos);
  EXPECT_NE(err_.str().find("skipping " + Path("pic.tiff")), std::string::npos);
  // The trailing comma shows the singular frame form and rules out a longer count such as 10
  // frames.
  EXPECT_NE(out_.str().find("1 frame,"), std::string::npos) << out_.str();

  // With every input skipped no picture is left, which is a usage error, and no file is written.
  EXPECT_EQ(Run({"compose", "-o", Path("c.gif"), Path("notes.txt")}), 2);
  EXPECT_FALSE(fs::exists(Path("c.gif")));

  std::vector<std::string> args = {"compose", "-o", Path("d.gif")};
  // Exactly 40 copies of one picture, the most the command accepts.
  for (int i = 0; i < 40; ++i) args.push_back(good);
  args.push_back(Path("ignored.txt"));  // skipped: does not count
  EXPECT_EQ(Run(args), 0) << err_.str();
  EXPECT_NE(out_.str().find("40 frames"), std::string::npos);
  // A forty-first picture is a usage error naming the limit.
  args.push_back(good);
  EXPECT_EQ(Run(args), 2);
  EXPECT_NE(err_.str().find("at most 40"), std::string::npos) << err_.str();
}

TEST_F(Cli, ProgressIsShownOnlyWhenAsked) {
  const std::string a = WritePicture("a.bmp", 90, 90, 1);
  // The last argument true turns progress lines on.
  ASSERT_EQ(RunCli({"compose", "-o", Path("p.gif"), a, a, a}, out_, err_, true), 0);
  // Each progress line is rewritten in place with a carriage return, and the last one ends with a
  // newline.
  EXPECT_EQ(err_.str(), "frame 1/3\rframe 2/3\rframe 3/3\n");
  // A failure ends the progress line before its message.
  err_.str("");
  ASSERT_EQ(RunCli({"compose", "-o", Path("p.gif"), a, Path("missing.bmp")}, out_, err_, true), 1);
  // 11 characters: frame 1/2, the newline that ends the progress line, and the z that begins the
  // zazav-cli error message.
  EXPECT_EQ(err_.str().substr(0, 11), "frame 1/2\nz") << err_.str();
  err_.str("");
  // With progress off, a successful compose writes nothing to the error stream.
  ASSERT_EQ(Run({"compose", "-o", Path("q.gif"), a, a, a}), 0);
  EXPECT_EQ(err_.str(), "");
  // Under a size budget the search's attempts follow on the same line, which ends before the
  // summary.
  err_.str("");
  // The B suffix gives the budget in bytes; the 4000-byte budget makes the command search for
  // settings that fit.
  ASSERT_EQ(
      RunCli({"compose", "--max-size", "4000B", "-o", Path("f.gif"), a, a, a}, out_, err_, true), 0)
      << err_.str();
  const std::string shown = err_.str();
  // 30 characters are the three progress lines of 10 characters each, the last one ending in a
  // carriage return rather than a newline.
  EXPECT_EQ(shown.substr(0, 30), "frame 1/3\rframe 2/3\rframe 3/3\r") << shown;
  EXPECT_NE(shown.find("\rfitting in 4000 bytes: attempt 1, frame 1/3\r"), std::string::npos)
      << shown;
  const size_t summary = shown.find("\nzazav-cli: ");
  ASSERT_NE(summary, std::string::npos) << shown;
  // No carriage return follows the start of the summary, so nothing overwrites it on a terminal.
  EXPECT_EQ(shown.find('\r', summary), std::string::npos) << shown;
}

TEST_F(Cli, UsageAndHelp) {
  // No arguments at all is a usage error, and the usage text goes to standard error.
  EXPECT_EQ(Run({}), 2);
  EXPECT_NE(err_.str().find("usage:"), std::string::npos);
  // The command refuses a 12x12 size as a usage error, and the message names the option.
  EXPECT_EQ(Run({"compose", "--size", "12x12", "-o", "x.gif", "a.bmp"}), 2);
  EXPECT_NE(err_.str().find("--size"), std::string::npos);
  // Help goes to standard output with status 0 and leaves the error stream empty.
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out_.str().find("zazav-cli compose"), std::string::npos);
  EXPECT_TRUE(err_.str().empty());
}

TEST_F(Cli, DelaysAndLoopCountShowInInfoJson) {
  const std::string a = WritePicture("a.bmp", 90, 90, 1);
  const std::string b = WritePicture("b.bmp", 120, 90, 2);
  // Three pictures but only two delays, 2 and 7 tenths, and a loop count of 3.
  ASSERT_EQ(Run({"compose", "--size", "90x90", "--delays", "2,7", "--loop", "3", "-o",
                 Path("t.gif"), a, b, a}),
            0)
      << err_.str();
  ASSERT_EQ(Run({"info", "--json", Path("t.gif")}), 0) << err_.str();
  const std::string json = out_.str();
  EXPECT_NE(json.find("\"loopCount\":3"), std::string::npos) << json;
  std::vector<std::string> delays;
  for (size_t at = json.find("\"delay\":"); at != std::string::npos;
       at = json.find("\"delay\":", at + 1)) {
    // Takes the text after "delay": (8 characters) up to the next comma.
    delays.push_back(json.substr(at + 8, json.find(',', at) - at - 8));
  }
  // Tenths become hundredths in the file (2 gives 20), and the last delay given, 70, repeats for
  // the third frame.
  EXPECT_EQ(delays, (std::vector<std::string>{"20", "70", "70"})) << json;
  // More delays than pictures is a usage error, before anything is written.
  EXPECT_EQ(Run({"compose", "--delays", "2,7,9", "-o", Path("u.gif"), a, b}), 2);
  // The message names the option at fault.
  EXPECT_NE(err_.str().find("--delays"), std::string::npos) << err_.str();
  EXPECT_FALSE(fs::exists(Path("u.gif")));
}

TEST_F(Cli, SizeBudgetTakesFewerColoursOrFailsWithoutWriting) {
  std::vector<std::string> pictures;
  // Four busy 160 x 140 pictures, so that the full banner is large enough for a budget to bite.
  for (int i = 0; i < 4; ++i) {
    pictures.push_back(WritePicture("p" + std::to_string(i) + ".bmp", 160, 140, i + 1));
  }
  // A dry run with no -o prints only the size the banner would have.
  std::vector<std::string> args = {"compose", "--dry-run"};
  args.insert(args.end(), pictures.begin(), pictures.end());
  ASSERT_EQ(Run(args), 0) << err_.str();
  // stol reads the leading number and stops at " bytes".
  const long full = std::stol(out_.str());
  EXPECT_EQ(out_.str(), std::to_string(full) + " bytes\n");

  // A budget of 60 % of the full size forces a smaller encoding.
  const long budget = full * 6 / 10;
  args = {"compose", "--max-size", std::to_string(budget) + "B", "-o", Path("fit.gif")};
  args.insert(args.end(), pictures.begin(), pictures.end());
  ASSERT_EQ(Run(args), 0) << err_.str();
  const auto size = static_cast<long>(fs::file_size(Path("fit.gif")));
  EXPECT_LE(size, budget);
  // The chosen settings on one line: "zazav-cli: N colours per frame[, ...] fit in B bytes".
  const std::string note = err_.str();
  // The note sits between the zazav-cli prefix and " fit in B bytes"; description is the text
  // between them, for example 64 colours per frame.
  const std::string prefix = "zazav-cli: ", suffix = " fit in " + std::to_string(budget) + " bytes";
  const size_t at = note.find(suffix);
  ASSERT_NE(at, std::string::npos) << note;
  const size_t start = note.rfind(prefix, at);
  ASSERT_NE(start, std::string::npos) << note;
  const std::string description = note.substr(start + prefix.size(), at - start - prefix.size());
  // stoi reads the leading colour count, which must lie between 2 and 256.
  const int colors = std::stoi(description);
  EXPECT_NE(description.find(" colours per frame"), std::string::npos) << description;
  EXPECT_GE(colors, 2);
  EXPECT_LE(colors, 256);
  // The dry run reports the same size and settings.
  args[1] = "--dry-run";
  args[2] = "--max-size=" + std::to_string(budget);
  // Removes -o and fit.gif, at indices 3 and 4.
  args.erase(args.begin() + 3, args.begin() + 5);
  ASSERT_EQ(Run(args), 0) << err_.str();
  // The dry run must report the exact size of the written file and the same settings.
  EXPECT_EQ(out_.str(), std::to_string(size) + " bytes, " + description + "\n");

  // 1KB means 1000 bytes, as the message below shows, and is too small for these pictures.
  args = {"compose", "--max-size", "1KB", "-o", Path("none.gif")};
  args.insert(args.end(), pictures.begin(), pictures.end());
  EXPECT_EQ(Run(args), 1);
  EXPECT_NE(err_.str().find("does not fit in 1000 bytes"), std::string::npos) << err_.str();
  EXPECT_FALSE(fs::exists(Path("none.gif")));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
  // Only the four pictures and fit.gif remain: the failed run wrote neither none.gif nor a
  // temporary file.
  EXPECT_EQ(names.size(), pictures.size() + 1);  // the pictures and fit.gif
}

TEST_F(Cli, StandardOutputVersionAndOneLineUsageErrors) {
  // A 100 x 90 picture with no size given; the summary below shows a default banner of 130 x 130.
  const std::string a = WritePicture("a.bmp", 100, 90, 1);
  ASSERT_EQ(Run({"compose", "-o", Path("a.gif"), a}), 0) << err_.str();
  // -o - writes the GIF to standard output, so the summary has to go to the error stream.
  ASSERT_EQ(Run({"compose", "-o", "-", a}), 0) << err_.str();
  const std::vector<uint8_t> file = FileBytes(Path("a.gif"));
  // The bytes on standard output equal the file written with the same inputs.
  EXPECT_EQ(out_.str(), std::string(file.begin(), file.end()));
  EXPECT_NE(err_.str().find("standard output: 130 x 130, 1 frame"), std::string::npos)
      << err_.str();

  ASSERT_EQ(Run({"--version"}), 0);
  EXPECT_EQ(out_.str().rfind("zazav-cli ", 0), 0u) << out_.str();

  // A bad --fit value is rejected on one line, followed by the hint to read the help.
  EXPECT_EQ(Run({"compose", "--fit", "squash", "-o", Path("b.gif"), a}), 2);
  EXPECT_EQ(err_.str(),
            "zazav-cli: bad --fit 'squash': expected stretch, contain or cover\n"
            "see zazav-cli --help\n");
  EXPECT_FALSE(fs::exists(Path("b.gif")));
}

// Pictures of a few flat blocks: banners of them stay far within any byte limit, so that no
// budget search slows the tests down.
std::string WriteBlocks(const std::string& path, int seed) {
  // Four flat 20 x 15 blocks over a 40 x 30 picture; the block number, shifted by seed, gives each
  // block its own colour.
  MakeBitmap(40, 30, [&](int x, int y) {
    const int block = x / 20 + 2 * (y / 15) + seed;
    return TRGB{static_cast<uint8_t>(block * 53), static_cast<uint8_t>(block * 97),
                static_cast<uint8_t>(block * 31)};
  })->SaveToFile(path);
  return path;
}

TEST_F(Cli, GoogleAdsBannersOfThreeSizesInOneRun) {
  // Three sizes in one run need {size} in the output name, which becomes for example
  // out-300x250.gif.
  std::vector<std::string> args = {"compose",  "--size",     "300x250,728x90,160x600",
                                   "--target", "google-ads", "--threads",
                                   "2",        "-o",         Path("out-{size}.gif")};
  for (int i = 0; i < 12; ++i)
    args.push_back(WriteBlocks(Path("p" + std::to_string(i) + ".bmp"), i));
  // Twelve pictures in two threads, each banner checked against the Google Ads limits.
  ASSERT_EQ(Run(args), 0) << err_.str();
  // Any warning would mean a target rule was broken.
  EXPECT_EQ(err_.str().find("warning"), std::string::npos) << err_.str();  // no rule broken
  for (const auto& [width, height] :
       {std::pair{300, 250}, std::pair{728, 90}, std::pair{160, 600}}) {
    const std::string name =
        Path("out-" + std::to_string(width) + "x" + std::to_string(height) + ".gif");
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = FileBytes(name);
    // The byte limit the target sets for each file.
    EXPECT_LE(bytes.size(), 150000u);
    // A separate giflib decoder must find all 12 frames at the banner's own size.
    const std::vector<TGiflibFrame> frames = GiflibDecode(bytes);
    ASSERT_EQ(frames.size(), 12u);
    for (const TGiflibFrame& frame : frames) {
      EXPECT_EQ(frame.width, width);
      EXPECT_EQ(frame.height, height);
    }
    const TGIFReport report = ReadGIFReport(name);
    int play = 0;
    for (const TFrameReport& frame : report.Frames) {
      // Delays are in hundredths: 30 is the 0.3 s each frame shows.
      EXPECT_GE(frame.Delay, 30);
      play += frame.Delay;
    }
    // 12 frames of 0.3 s: 8 plays (loop count 7) within the 30 seconds.
    ASSERT_TRUE(report.LoopCount.has_value());
    EXPECT_EQ(*report.LoopCount, 7);
    // With 12 delays of 30, one play is 360 hundredths, and 8 plays take 2880, within the 3000 of
    // 30 s.
    EXPECT_LE((*report.LoopCount + 1) * play, 3000);
  }
  // Made alone, a size gives the same file.
  args[2] = "728x90";
  args[8] = Path("alone.gif");
  ASSERT_EQ(Run(args), 0) << err_.str();
  // A size made on its own equals the same size made in a multi-size run, byte for byte.
  EXPECT_EQ(FileBytes(Path("alone.gif")), FileBytes(Path("out-728x90.gif")));
}

TEST_F(Cli, SettingsGivenByHandWinOverATargetWithAWarningPerBrokenRule) {
  const std::string a = WriteBlocks(Path("a.bmp"), 1), b = WriteBlocks(Path("b.bmp"), 2);
  // Hand settings that break the target rules: loop 0 (forever) and a delay of 1 tenth.
  ASSERT_EQ(Run({"compose", "--target", "google-ads", "--loop", "0", "--delay", "1", "--size",
                 "90x90", "-o", Path("t.gif"), a, b}),
            0);
  // The budget line comes first, with the 150000-byte limit taken from the target, then one
  // warning per broken rule.
  EXPECT_EQ(err_.str(),
            "zazav-cli: 256 colours per frame fit in 150000 bytes\n"
            "zazav-cli: warning: the banner loops forever: Google Ads stops animations after "
            "30 s\n"
            "zazav-cli: warning: a frame shows for 0.1 s: Google Ads asks for frames that show "
            "longer than 0.2 s\n");
  const TGIFReport report = ReadGIFReport(Path("t.gif"));
  EXPECT_EQ(report.LoopCount, 0);
  // The 1 tenth given by hand is stored as 10 hundredths.
  EXPECT_EQ(report.Frames.at(0).Delay, 10);

  // Usage errors write nothing and say what is wrong on one line.
  const std::vector<std::pair<std::vector<std::string>, std::string>> wrong = {
      {{"--size", "300x250,728x90", "-o", Path("u.gif")},
       "several sizes need {size} in the output name (-o banner-{size}.gif)"},
      {{"--target", "meta", "-o", Path("u.gif")},
       "bad --target 'meta': expected google-ads, iab or amazon"},
      {{"--target", "iab", "--size", "250x250", "-o", Path("u.gif")},
       "iab sets no byte limit for 250x250: give --max-size"},
  };
  // Each option set is run with one picture; each must give status 2 and exactly its one-line
  // message plus the help hint.
  for (const auto& [options, message] : wrong) {
    std::vector<std::string> args = {"compose"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(a);
    EXPECT_EQ(Run(args), 2);
    EXPECT_EQ(err_.str(), "zazav-cli: " + message + "\nsee zazav-cli --help\n");
  }
  // None of the failing runs created the output file.
  EXPECT_FALSE(fs::exists(Path("u.gif")));
}

TEST_F(Cli, PosterIsTheChosenFrameDrawnInFullColour) {
  const std::string a = WritePicture("a.bmp", 120, 100, 1);
  const std::string b = WritePicture("b.bmp", 60, 150, 2);
  // The still is frame 1, so picture b, drawn with contain on a #203040 background.
  ASSERT_EQ(Run({"compose", "--size", "100x90", "--fit", "contain", "--background", "#203040",
                 "--poster", Path("still.png"), "--poster-frame", "1", "-o", Path("b.gif"), a, b}),
            0)
      << err_.str();
  TBannerSettings settings;
  settings.Width = 100;
  settings.Height = 90;
  settings.Fit = TBannerFit::bfContain;
  settings.Background = RGBColor(0x20, 0x30, 0x40);
  // Draws b directly in full colour, the reference the PNG poster must match.
  const TDrawnFrame drawn = DrawFrame(*ReadSourcePicture(b), settings);
  const std::vector<uint8_t> png = FileBytes(Path("still.png"));
  const std::unique_ptr<TBitmap> poster = DecodePNG(png);
  ASSERT_EQ(poster->Width(), 100);
  ASSERT_EQ(poster->Height(), 90);
  for (int y = 0; y < 90; ++y) {
    // 300 bytes cover 100 pixels at 3 bytes each; every row must match byte for byte, so the
    // poster keeps colours the GIF palette would lose.
    ASSERT_EQ(std::vector<uint8_t>(poster->ScanLine(y), poster->ScanLine(y) + 300),
              std::vector<uint8_t>(drawn->ScanLine(y), drawn->ScanLine(y) + 300))
        << "row " << y;
  }

  // JPEG stills, one a size; a frame the banner does not have is a usage error.
  ASSERT_EQ(Run({"compose", "--size", "100x90,90x120", "--poster", Path("s-{size}.jpg"), "-o",
                 Path("b-{size}.gif"), a, b}),
            0)
      << err_.str();
  // A .jpg poster name gives JPEG stills, one per size through {size}.
  EXPECT_EQ(DecodeJPEG(FileBytes(Path("s-90x120.jpg")))->Width(), 90);
  EXPECT_EQ(DecodeJPEG(FileBytes(Path("s-100x90.jpg")))->Height(), 90);
  // Two pictures give frames 0 and 1, so asking for frame 2 is a usage error, and no banner is
  // written.
  EXPECT_EQ(
      Run({"compose", "--poster", Path("x.png"), "--poster-frame", "2", "-o", Path("x.gif"), a, b}),
      2);
  EXPECT_EQ(err_.str(),
            "zazav-cli: --poster-frame 2: the banner has frames 0 to 1\nsee zazav-cli --help\n");
  EXPECT_FALSE(fs::exists(Path("x.gif")));
}

TEST_F(Cli, InfoDescribesTheBannerAsTextAndJson) {
  const std::string a = WritePicture("a.bmp", 90, 90, 1);
  ASSERT_EQ(Run({"compose", "--size", "90x90", "-o", Path("b.gif"), a, a}), 0) << err_.str();
  ASSERT_EQ(Run({"info", Path("b.gif")}), 0) << err_.str();
  const std::string text = out_.str();
  EXPECT_NE(text.find("version: GIF89a"), std::string::npos) << text;
  EXPECT_NE(text.find("logical screen: 90 x 90"), std::string::npos) << text;
  EXPECT_NE(text.find("loop count: 0 (forever)"), std::string::npos) << text;
  // The default delay of 30 hundredths and a loop count of 0 (forever) show in the text form.
  EXPECT_NE(text.find("frame 1: 90 x 90 at (0, 0), local colour table 256, not interlaced, "
                      "delay 30/100 s, disposal 0 (none), no transparency"),
            std::string::npos)
      << text;

  ASSERT_EQ(Run({"info", "--json", Path("b.gif")}), 0) << err_.str();
  const std::string json = out_.str();
  EXPECT_EQ(json.front(), '{');
  EXPECT_NE(json.find(R"("version":"GIF89a")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("loopCount":0)"), std::string::npos) << json;
  // Each frame object lists its extensions by name, here the loop block and the graphic control.
  EXPECT_NE(json.find(R"("frames":[{"index":0,"left":0,"top":0,"width":90,"height":90,)"
                      R"("localColorTableSize":256,"interlaced":false,"delay":30,)"
                      R"("disposalMethod":0,"disposal":"none","userInput":false,)"
                      R"("transparentColorIndex":null,"comments":[],)"
                      R"js("extensions":["loop (NETSCAPE2.0)","graphic control"]})js"),
            std::string::npos)
      << json;
}

TEST_F(Cli, InfoReportsCommentsTransparencyAndEscapesStrings) {
  // A file made by hand: global table of 2, one 2 x 1 frame with a comment and a
  // transparent Graphic Control Extension.
  const uint8_t bytes[] = {
      'G',  'I',  'F',  '8',  '9', 'a', 2,   0,   1,    0,    0x80,
      1,    0,                                                    // screen 2 x 1, global table of 2
      0,    0,    0,    255,  255, 255,                           // black, white
      0x21, 0xFE, 7,    's',  'a', 'y', ' ', '"', 0x01, '"',  0,  // comment with a quote, a control
      0x21, 0xF9, 4,    0x09, 20,  0,   1,   0,                   // disposal 2, transparent index 1
      0x2C, 0,    0,    0,    0,   2,   0,   1,   0,    0x40,     // 2 x 1, interlaced
      2,    2,    0x44, 0x0A, 0,                                  // LZW data for 0, 1
      0x3B};
  std::ofstream(Path("hand.gif"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  ASSERT_EQ(Run({"info", "--json", Path("hand.gif")}), 0) << err_.str();
  const std::string json = out_.str();
  // With no loop block, loopCount is null rather than a number.
  EXPECT_NE(json.find(R"("globalColorTableSize":2,"loopCount":null)"), std::string::npos) << json;
  EXPECT_NE(
      json.find(R"("interlaced":true,"delay":20,"disposalMethod":2,"disposal":"background")"
                R"(,"userInput":false,"transparentColorIndex":1,)"
                R"("comments":["say \"\u0001\""],"extensions":["comment","graphic control"])"),
      std::string::npos)
      << json;
  ASSERT_EQ(Run({"info", Path("hand.gif")}), 0);
  // The text form escapes the comment the same way.
  EXPECT_NE(out_.str().find("comment: \"say \\\"\\u0001\\\"\""), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("transparent index 1"), std::string::npos) << out_.str();
}

TEST_F(Cli, BadGIFsFailWithTheFileNamed) {
  // A file that ends just after its header.
  std::ofstream(Path("cut.gif"), std::ios::binary) << "GIF89a\x05\x00";
  std::ofstream(Path("text.gif")) << "hello";
  for (const char* name : {"cut.gif", "text.gif", "missing.gif"}) {
    EXPECT_EQ(Run({"info", Path(name)}), 1) << name;
    EXPECT_NE(err_.str().find(name), std::string::npos) << err_.str();
    // The frames command, plain and composed, must also fail with status 1 and name the file.
    EXPECT_EQ(Run({"frames", Path(name), Path("out")}), 1) << name;
    EXPECT_EQ(Run({"frames", "--composed", Path(name), Path("out")}), 1) << name;
    EXPECT_NE(err_.str().find(name), std::string::npos) << err_.str();
  }
}

// A 2 x 1 screen with the global colours red and blue, background index 1; frame 0 is a red
// pixel at (0, 0) and frame 1 a red pixel at (1, 0), unless they are given no colour table.
std::string TwoPixelGIF(bool colorTable) {
  // Built with explicit lengths because the bytes include zeros, which would end a C string
  // literal.
  std::string bytes("GIF89a\x02\x00\x01\x00", 10);
  bytes += colorTable ? std::string("\x80\x01\x00\xFF\x00\x00\x00\x00\xFF", 9)
                      : std::string("\x00\x01\x00", 3);
  // Appends the same frame twice, differing only in the byte after the 0x2C separator, which gives
  // the frame's left position of 0 or 1 stated above.
  for (const char left : {'\0', '\1'}) {
    bytes += std::string("\x2C", 1) + left + std::string("\0\0\0\1\0\1\0\0", 8);
    bytes += std::string("\x02\x02\x44\x01\x00", 5);
  }
  // The semicolon is the GIF trailer that ends the data stream.
  return bytes + ";";
}

TEST_F(Cli, ComposedFramesShowWhatTheAnimationShowsAfterEachFrame) {
  std::ofstream(Path("two.gif"), std::ios::binary) << TwoPixelGIF(true);
  ASSERT_EQ(Run({"frames", "--composed", Path("two.gif"), Path("out")}), 0) << err_.str();
  // One composed BMP per frame, each path printed on its own line.
  EXPECT_EQ(out_.str(), Path("out/composed-000.bmp") + "\n" + Path("out/composed-001.bmp") + "\n");
  const TColor red = RGBColor(255, 0, 0), blue = RGBColor(0, 0, 255);
  // After frame 0, pixel 1 still shows the background; after frame 1, frame 0's red pixel is still
  // on screen.
  const TColor expected[2][2] = {{red, blue}, {red, red}};  // unpainted: the background colour
  for (int i = 0; i < 2; ++i) {
    TBitmap bitmap;
    bitmap.LoadFromFile(Path("out/composed-00" + std::to_string(i) + ".bmp"));
    // Composed frames are saved as 24-bit pictures, not indexed ones.
    ASSERT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
    ASSERT_EQ(bitmap.Width(), 2);
    ASSERT_EQ(bitmap.Height(), 1);
    EXPECT_EQ(bitmap.PixelColor(0, 0), expected[i][0]) << i;
    EXPECT_EQ(bitmap.PixelColor(1, 0), expected[i][1]) << i;
  }

  // Frames without any colour table: a clear failure naming the file, no output.
  std::ofstream(Path("bare.gif"), std::ios::binary) << TwoPixelGIF(false);
  // A frame with no colour table fails before anything is written, so no path is printed.
  EXPECT_EQ(Run({"frames", "--composed", Path("bare.gif"), Path("bare")}), 1);
  EXPECT_EQ(out_.str(), "");
  EXPECT_NE(err_.str().find("bare.gif: No global or local color table defined"), std::string::npos)
      << err_.str();
}

TEST_F(Cli, FramesAreWrittenAsEightBitBitmapsOfTheirOwnPixels) {
  const std::string a = WritePicture("a.bmp", 95, 91, 1);
  const std::string b = WritePicture("b.bmp", 95, 91, 2);
  ASSERT_EQ(Run({"compose", "--size", "95x91", "-o", Path("b.gif"), a, b}), 0) << err_.str();
  // The output folder is nested and does not exist yet; the command creates it.
  const std::string outDir = Path("deep/frames");
  ASSERT_EQ(Run({"frames", Path("b.gif"), outDir}), 0) << err_.str();
  EXPECT_EQ(out_.str(), outDir + "/frame-000.bmp\n" + outDir + "/frame-001.bmp\n");

  TGIFImage gif;
  gif.LoadFromFile(Path("b.gif"));
  for (int i = 0; i < 2; ++i) {
    TBitmap bitmap;
    bitmap.LoadFromFile(outDir + "/frame-00" + std::to_string(i) + ".bmp");
    // Unlike composed frames, plain frames stay 8-bit, holding the frame's own indices.
    ASSERT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
    ASSERT_EQ(bitmap.Width(), 95);
    ASSERT_EQ(bitmap.Height(), 91);
    TGIFSubImage& frame = *gif.Frames().FrameAt(i);
    const std::vector<TRGBQuad> table = bitmap.ColorTable();
    for (int k = 0; k < 256; ++k) {
      const TGIFColor& c = frame.LocalColorMap().Entry(k);
      // BMP palettes store blue, green, red and a zero byte, so each GIF colour is compared in
      // that order.
      ASSERT_EQ(table[static_cast<size_t>(k)], (TRGBQuad{c.Blue, c.Green, c.Red, 0})) << k;
    }
    for (int y = 0; y < 91; ++y) {
      // Each row of indices must equal the frame's pixel row.
      ASSERT_TRUE(std::equal(frame.PixelRow(y), frame.PixelRow(y) + 95, bitmap.ScanLine(y)));
    }
  }
  // A file in the way of the folder is a failure.
  std::ofstream(Path("file")) << "x";
  // A file where the output folder should go makes the command fail with status 1.
  EXPECT_EQ(Run({"frames", Path("b.gif"), Path("file")}), 1);
}

}  // namespace
}  // namespace zazav
