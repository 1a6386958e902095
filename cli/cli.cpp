#include "cli/cli.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <ostream>

#include "banner/ad_targets.h"
#include "banner/banner_check.h"
#include "banner/drawn_frame.h"
#include "banner/drawn_frames.h"
#include "banner/make_banner.h"
#include "banner/picture_file.h"
#include "banner/picture_source.h"
#include "cli/arguments.h"
#include "cli/check_report.h"
#include "cli/composed_frames.h"
#include "cli/gif_report.h"
#include "gif/gif_image.h"
#include "platform/atomic_file.h"
#include "platform/exceptions.h"
#include "platform/png_jpeg_writer.h"

namespace zazav {

namespace {

constexpr const char* kProgram = "zazav-cli";

// A banner that cannot be made within its size budget.
class EBudgetError : public Exception {
 public:
  using Exception::Exception;
};

// Writes the still of frame options.PosterFrame at settings' size and fit to name, as PNG or JPEG
// by its extension: the picture drawn in full colour, before its colours are reduced (taken from
// drawn when the frames were drawn beforehand). An empty picture shows the frame before it, as in
// the banner.
void WritePoster(const TComposeOptions& options, const TBannerSettings& settings,
                 const TBannerPictureSource& source, const TDrawnFrames* drawn,
                 const std::string& name) {
  TDrawnFrame frame;
  if (drawn != nullptr) frame = drawn->frames.at(static_cast<size_t>(options.PosterFrame));
  for (int index = options.PosterFrame; index >= 0 && !frame; --index) {
    const std::shared_ptr<const TSourcePicture> picture = source(index);
    if (!picture->Empty()) frame = DrawFrame(*picture, settings);
  }
  if (!frame) frame = BlackFrame(settings);
  std::string lower = name;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const bool png = lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".png") == 0;
  const std::vector<uint8_t> bytes = png ? EncodePNG(*frame) : EncodeJPEG(*frame);
  TAtomicFileStream file(name);
  file.WriteBuffer(bytes.data(), bytes.size());
  file.Commit();
}

int Compose(const TComposeOptions& options, std::ostream& out, std::ostream& err,
            bool showProgress) {
  const TPictureFileSelection selection = SelectPictureFiles(options.Pictures);
  for (const std::string& name : selection.Skipped) {
    err << kProgram << ": skipping " << name << ": not a " << PictureFileExtensions() << " file\n";
  }
  const std::vector<std::string>& files = selection.Pictures;
  if (files.empty()) throw EUsageError("no pictures to compose");
  if (files.size() > static_cast<size_t>(kMaxBannerImages)) {
    throw EUsageError("too many pictures: " + std::to_string(files.size()) +
                      " (a banner holds at most " + std::to_string(kMaxBannerImages) + ")");
  }
  if (options.Banner.FrameDelays.size() > files.size()) {
    throw EUsageError("--delays gives " + std::to_string(options.Banner.FrameDelays.size()) +
                      " delays for " + std::to_string(files.size()) + " picture(s)");
  }
  if (!options.Poster.empty() && options.PosterFrame >= static_cast<int>(files.size())) {
    throw EUsageError("--poster-frame " + std::to_string(options.PosterFrame) +
                      ": the banner has frames 0 to " + std::to_string(files.size() - 1));
  }

  std::mutex errLock;
  bool progressLine = false;  // a "frame i/n" line is on the terminal, without its newline
  const auto endProgressLine = [&] {
    if (progressLine) err << "\n";
    progressLine = false;
  };
  // Several sizes draw every picture once for all of them: JPEGs are decoded when read, once.
  const bool severalSizes = options.Sizes.size() > 1;
  const TBannerPictureSource source = PictureFileSource(
      files,
      [&](int, const std::string& name) {
        std::lock_guard<std::mutex> lock(errLock);
        endProgressLine();
        err << kProgram << ": warning: " << name
            << " holds no picture; its frame repeats the previous one\n";
      },
      [&](int, const std::string& name, int rowsRead, int dataRows) {
        std::lock_guard<std::mutex> lock(errLock);
        endProgressLine();
        err << kProgram << ": warning: " << name << ": only the first " << rowsRead << " of "
            << dataRows << " rows could be read\n";
      },
      severalSizes ? std::numeric_limits<int64_t>::max() : 0);
  size_t progressWidth = 0;  // of the line shown, which a shorter one covers with spaces
  int64_t budgetShown = 0;   // the budget of the size being made
  const TBannerProgressEvent progress = [&](const TBannerProgress& p) {
    // The frames as they are made, then the size-budget search's attempts frame by frame.
    if (!showProgress || (p.Attempt == 0 ? p.Made == nullptr : p.Frame == 0)) return;
    std::string line = "frame " + std::to_string(p.Frame) + "/" + std::to_string(p.Frames);
    if (p.Attempt > 0) {
      line = "fitting in " + std::to_string(budgetShown) + " bytes: attempt " +
             std::to_string(p.Attempt) + ", " + line;
    }
    const size_t width = line.size();
    if (progressLine && width < progressWidth) line.append(progressWidth - width, ' ');
    std::lock_guard<std::mutex> lock(errLock);
    err << (progressLine ? "\r" : "") << line << std::flush;
    progressLine = true;
    progressWidth = width;
  };

  const int count = static_cast<int>(files.size());
  const bool toStdout = options.Output == "-";
  const bool toFile = !options.DryRun && !toStdout;
  const TAdTargetRules& rules = AdTargetRules(options.Target);
  if (toFile || !options.Poster.empty()) InstallTempFileCleanupOnSignals();
  std::vector<TBannerSettings> sized;
  for (const TBannerSize& size : options.Sizes) {
    TBannerSettings settings = options.Banner;
    settings.Width = size.Width;
    settings.Height = size.Height;
    if (options.Target != TAdTarget::atNone) ApplyAdTarget(rules, count, settings, options.Chosen);
    sized.push_back(std::move(settings));
  }
  // Several sizes are drawn from the same pictures, each file read and decoded once for all.
  std::vector<std::unique_ptr<TDrawnFrames>> drawn;
  if (severalSizes) drawn = DrawFramesForEach(count, source, sized, options.Banner.Threads);
  int status = 0;
  for (size_t k = 0; k < sized.size(); ++k) {
    const TBannerSettings& settings = sized[k];
    budgetShown = settings.MaxBytes;
    const TBannerSize& size = options.Sizes[k];
    TDrawnFrames* frames = severalSizes ? drawn[k].get() : nullptr;
    if (severalSizes && k > 0) drawn[k - 1].reset();  // the size before is done with them
    // Lines about one size of several begin with it.
    const std::string sizeName = std::to_string(size.Width) + "x" + std::to_string(size.Height);
    const std::string about = severalSizes ? sizeName + ": " : std::string();
    const std::string output =
        toFile ? SizedFileName(options.Output, size.Width, size.Height) : options.Output;
    std::unique_ptr<TAtomicFileStream> file;
    if (toFile) {
      // The output is created first, so that a folder that cannot be written fails at once; it
      // replaces the target only once complete.
      file = std::make_unique<TAtomicFileStream>(output);
    }
    TMadeBanner banner;
    try {
      banner = MakeBanner(settings, count, source, progress, file.get(), frames);
    } catch (...) {
      endProgressLine();
      throw;
    }
    endProgressLine();
    if (banner.BudgetMissed) {
      std::string why = "even " + std::to_string(kMinBannerColors) +
                        " colours per frame without dither at lossy distance " +
                        std::to_string(kBudgetFloorLossy) + " give";
      if (banner.Choice.SmallestSize > 0) {
        why += ' ';
        why += std::to_string(banner.Choice.SmallestSize);
        why += " bytes";
      } else {
        why += " a larger file";
      }
      const std::string message =
          "the banner does not fit in " + std::to_string(settings.MaxBytes) + " bytes: " + why;
      if (!severalSizes) throw EBudgetError(message);
      // The other sizes are still made.
      err << kProgram << ": " << about << message << "\n";
      status = 1;
      continue;
    }
    if (settings.MaxBytes > 0) {
      err << kProgram << ": " << about << banner.Choice.Describe() << " fit in "
          << settings.MaxBytes << " bytes\n";
    }
    if (options.Target != TAdTarget::atNone) {
      for (const std::string& breach : AdTargetBreaches(rules, count, settings, banner.Size)) {
        err << kProgram << ": warning: " << about << breach << "\n";
      }
    }
    if (options.DryRun) {
      out << about << banner.Size << " bytes";
      if (settings.MaxBytes > 0) out << ", " << banner.Choice.Describe();
      out << "\n";
      continue;
    }
    if (toStdout) {
      out.write(reinterpret_cast<const char*>(banner.Bytes.data()),
                static_cast<std::streamsize>(banner.Bytes.size()));
      out.flush();
      if (!out) throw EWriteError("cannot write the banner to standard output");
    } else {
      file->Commit();
    }
    // With the banner on standard output, the summary goes with the other notices.
    std::ostream& summary = toStdout ? err : out;
    summary << (toStdout ? std::string("standard output") : output) << ": " << settings.Width
            << " x " << settings.Height << ", " << banner.Frames
            << (banner.Frames == 1 ? " frame" : " frames") << ", " << banner.Size << " bytes\n";
    if (!options.Poster.empty()) {
      const std::string poster = SizedFileName(options.Poster, size.Width, size.Height);
      WritePoster(options, settings, source, frames, poster);
      summary << poster << ": " << settings.Width << " x " << settings.Height << ", frame "
              << options.PosterFrame << "\n";
    }
  }
  return status;
}

// Reads a GIF file for info and frames; a failure names the file.
TGIFReport ReadNamedGIF(const std::string& fileName, TGIFImage* gif) {
  return ReadNamingFile(fileName, [&] { return ReadGIFReport(fileName, gif); });
}

int Info(const TInfoOptions& options, std::ostream& out) {
  const TGIFReport report = ReadNamedGIF(options.File, nullptr);
  out << (options.Json ? FormatReportJson(report) : FormatReportText(report));
  return 0;
}

int ComposedFrames(TGIFImage& gif, const TFramesOptions& options, std::ostream& out,
                   std::ostream& err) {
  std::vector<std::string> written;
  try {
    WriteComposedFrames(gif, options.OutDir, written);
  } catch (const std::exception& e) {
    // What was written stays, and is listed before the failure.
    for (const std::string& path : written) out << path << "\n";
    throw Exception("cannot compose the frames of " + options.File + ": " + FailureReason(e));
  }
  for (const std::string& path : written) out << path << "\n";
  if (static_cast<int>(written.size()) < gif.Frames().Count()) {
    err << kProgram << ": frame " << written.size() << " has no pixels, which ends the animation: "
        << gif.Frames().Count() - static_cast<int>(written.size()) << " frame(s) not shown\n";
  }
  return 0;
}

int Frames(const TFramesOptions& options, std::ostream& out, std::ostream& err) {
  TGIFImage gif;
  const TGIFReport report = ReadNamedGIF(options.File, &gif);
  for (const std::string& w : report.Warnings) err << kProgram << ": warning: " << w << "\n";
  if (options.Composed) return ComposedFrames(gif, options, out, err);
  const std::vector<std::string> written = WriteFrameBitmaps(gif, options.OutDir);
  for (const std::string& path : written) out << path << "\n";
  if (static_cast<int>(written.size()) < gif.Frames().Count()) {
    err << kProgram << ": " << gif.Frames().Count() - static_cast<int>(written.size())
        << " frame(s) without pixels were skipped\n";
  }
  return 0;
}

// Checks each file in turn; a file that cannot be read or checked is reported and the rest go on.
int Check(const TCheckOptions& options, std::ostream& out, std::ostream& err) {
  const TAdTargetRules& rules = AdTargetRules(options.Target);
  bool allPass = true;
  for (const std::string& file : options.Files) {
    TCheckReport report;
    report.File = file;
    report.Rules = &rules;
    try {
      TGIFImage gif;
      const TGIFReport read = ReadNamedGIF(file, &gif);
      report.Warnings = read.Warnings;
      report.Measures = MeasureBanner(gif, static_cast<int64_t>(std::filesystem::file_size(file)));
      report.Results = CheckBanner(report.Measures, rules);
    } catch (const EPictureError& e) {
      report.Error = e.Reason();
      err << kProgram << ": " << e.what() << "\n";
    } catch (const std::exception& e) {
      report.Error = FailureReason(e);
      err << kProgram << ": cannot check " << file << ": " << report.Error << "\n";
    }
    allPass = allPass && report.Error.empty() && CheckPasses(report.Results);
    out << (options.Json ? FormatCheckJson(report) : FormatCheckText(report));
  }
  return allPass ? 0 : 1;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool showProgress) {
  try {
    const TCliArguments parsed = ParseCliArguments(args);
    switch (parsed.Command) {
      case TCliCommand::ccHelp:
        out << UsageText();
        return 0;
      case TCliCommand::ccVersion:
        out << VersionText() << "\n";
        return 0;
      case TCliCommand::ccCompose:
        return Compose(parsed.Compose, out, err, showProgress);
      case TCliCommand::ccInfo:
        return Info(parsed.Info, out);
      case TCliCommand::ccFrames:
        return Frames(parsed.Frames, out, err);
      case TCliCommand::ccCheck:
        return Check(parsed.Check, out, err);
    }
    return 0;
  } catch (const EUsageError& e) {
    err << kProgram << ": " << e.what() << "\n";
    // Without any argument the usage itself is the answer; otherwise one line says what is wrong.
    if (args.empty()) {
      err << UsageText();
    } else {
      err << "see " << kProgram << " --help\n";
    }
    return 2;
  } catch (const EPictureError& e) {
    err << kProgram << ": " << e.what() << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    err << kProgram << ": out of memory\n";
    return 1;
  } catch (const std::exception& e) {
    err << kProgram << ": " << e.what() << "\n";
    return 1;
  }
}

}  // namespace zazav
