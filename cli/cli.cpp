#include "cli/cli.h"

#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <ostream>

#include "banner/make_banner.h"
#include "banner/picture_file.h"
#include "banner/picture_source.h"
#include "cli/arguments.h"
#include "cli/composed_frames.h"
#include "cli/gif_report.h"
#include "gif/gif_image.h"
#include "platform/atomic_file.h"
#include "platform/exceptions.h"

namespace zazav {

namespace {

constexpr const char* kProgram = "zazav-cli";

// A banner that cannot be made within its size budget.
class EBudgetError : public Exception {
 public:
  using Exception::Exception;
};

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
  const TBannerSettings& settings = options.Banner;
  if (settings.FrameDelays.size() > files.size()) {
    throw EUsageError("--delays gives " + std::to_string(settings.FrameDelays.size()) +
                      " delays for " + std::to_string(files.size()) + " picture(s)");
  }

  std::mutex errLock;
  bool progressLine = false;  // a "frame i/n" line is on the terminal, without its newline
  const auto endProgressLine = [&] {
    if (progressLine) err << "\n";
    progressLine = false;
  };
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
      });
  size_t progressWidth = 0;  // of the line shown, which a shorter one covers with spaces
  const TBannerProgressEvent progress = [&](const TBannerProgress& p) {
    // The frames as they are made, then the size-budget search's attempts frame by frame.
    if (!showProgress || (p.Attempt == 0 ? p.Made == nullptr : p.Frame == 0)) return;
    std::string line = "frame " + std::to_string(p.Frame) + "/" + std::to_string(p.Frames);
    if (p.Attempt > 0) {
      line = "fitting in " + std::to_string(settings.MaxBytes) + " bytes: attempt " +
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
  std::unique_ptr<TAtomicFileStream> file;
  if (toFile) {
    InstallTempFileCleanupOnSignals();
    // The output is created first, so that a folder that cannot be written fails at once; it
    // replaces the target only once complete.
    file = std::make_unique<TAtomicFileStream>(options.Output);
  }
  TMadeBanner banner;
  try {
    banner = MakeBanner(settings, count, source, progress, file.get());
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
    throw EBudgetError("the banner does not fit in " + std::to_string(settings.MaxBytes) +
                       " bytes: " + why);
  }
  if (settings.MaxBytes > 0) {
    err << kProgram << ": " << banner.Choice.Describe() << " fit in " << settings.MaxBytes
        << " bytes\n";
  }
  if (options.DryRun) {
    out << banner.Size << " bytes";
    if (settings.MaxBytes > 0) out << ", " << banner.Choice.Describe();
    out << "\n";
    return 0;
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
  summary << (toStdout ? std::string("standard output") : options.Output) << ": " << settings.Width
          << " x " << settings.Height << ", " << banner.Frames
          << (banner.Frames == 1 ? " frame" : " frames") << ", " << banner.Size << " bytes\n";
  return 0;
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
