/*
 * Turns a GIF into a description and into files. ReadGIFReport loads the file through TGIFImage
 * while a temporary warning handler collects what the reader tolerates. It then copies the header
 * fields and each frame's placement, colour tables, graphic control values and extensions into a
 * TGIFReport. FormatReportText and FormatReportJson render that report without touching the image
 * again. WriteFrameBitmaps works on the loaded image instead, saving each frame's own pixels at
 * the frame's own size, not placed on the screen, as an 8-bit BMP in a folder CreateOutputFolder
 * makes.
 */
#include "cli/gif_report.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/json.h"
#include "gif/extensions.h"
#include "gif/gif_image.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace zazav {

namespace {

// A hostile file can repeat one fault many times; the report keeps this many warnings.
constexpr size_t kMaxWarningsKept = 100;

// The first matching kind wins, so the loop test stands before the general application test; an
// extension matching none of the five is "unknown". Application names join the identifier and
// authentication code with nothing between them.
std::string ExtensionKindName(const TGIFExtension& extension) {
  if (dynamic_cast<const TGIFGraphicControlExtension*>(&extension)) return "graphic control";
  if (dynamic_cast<const TGIFCommentExtension*>(&extension)) return "comment";
  if (dynamic_cast<const TGIFTextExtension*>(&extension)) return "plain text";
  if (const auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(&extension)) {
    return "loop (" + loop->ApplicationIdentifier() + loop->ApplicationAuthenticationCode() + ")";
  }
  if (const auto* app = dynamic_cast<const TGIFApplicationExtension*>(&extension)) {
    return "application (" + app->ApplicationIdentifier() + app->ApplicationAuthenticationCode() +
           ")";
  }
  return "unknown";
}

// The comment's lines are joined as they are, with no separator added between them.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

// The signature and version bytes at the start of the file, when they look like one.
std::string ReadVersion(const std::string& fileName) {
  // The file is opened a second time, after the reader is done with it. Fewer than six bytes, or
  // any byte outside 0x20 to 0x7E, gives an empty string. Bytes of 0x80 and above are rejected
  // whether char is signed, where they are negative, or unsigned, where they exceed 0x7E.
  TFileStream stream(fileName, TFileMode::fmOpenRead);
  char bytes[6] = {};
  if (stream.Read(bytes, 6) != 6) return "";
  std::string version(bytes, 6);
  for (char c : version) {
    if (c < 0x20 || c > 0x7E) return "";
  }
  return version;
}

std::string Printable(const std::string& text) {
  // Text output: the JSON form of the string (quotes and escapes) keeps control bytes harmless.
  return JsonString(text);
}

}  // namespace

// Only 0 to 3 have names; any other value, negative ones included, gives "reserved".
const char* DisposalName(int method) {
  switch (method) {
    case 0:
      return "none";
    case 1:
      return "keep";
    case 2:
      return "background";
    case 3:
      return "previous";
    default:
      return "reserved";
  }
}

// Without target the image lives only in local and is gone when the report is returned. The
// handler captures report by reference, so it must not outlive this call.
TGIFReport ReadGIFReport(const std::string& fileName, TGIFImage* target) {
  TGIFReport report;
  report.File = fileName;
  TGIFImage local;
  TGIFImage& gif = target != nullptr ? *target : local;
  gif.WarningHandler = [&](TPersistent*, int, const std::string& message) {
    // The first kMaxWarningsKept warnings are kept and the rest only counted: 130 warnings keep
    // 100 and leave WarningsDropped at 30.
    if (report.Warnings.size() < kMaxWarningsKept) {
      report.Warnings.push_back(message);
    } else {
      ++report.WarningsDropped;
    }
  };
  {
    // The braces close this stream before ReadVersion opens the same file again.
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    gif.LoadFromStream(stream);
  }
  // Cleared because gif may be the caller's image, which would otherwise keep a handler that
  // refers to this function's local report.
  gif.WarningHandler = nullptr;
  report.Version = ReadVersion(fileName);

  const TGIFHeader& header = gif.ScreenHeader();
  report.ScreenWidth = header.LogicalScreenWidth();
  report.ScreenHeight = header.LogicalScreenHeight();
  report.GlobalColors = header.ColorMap().Count();
  report.BackgroundIndex = header.BackgroundColorIndex();
  report.PixelAspectRatio = header.PixelAspectRatio();
  for (int i = 0; i < gif.Frames().Count(); ++i) {
    const TGIFSubImage& frame = *gif.Frames().FrameAt(i);
    TFrameReport f;
    f.Left = frame.ImageLeftPosition();
    f.Top = frame.ImageTopPosition();
    f.Width = frame.ImageWidth();
    f.Height = frame.ImageHeight();
    f.LocalColors = frame.LocalColorMap().Count();
    f.Interlaced = frame.IsInterlaced();
    if (const TGIFGraphicControlExtension* control = frame.ControlExtension()) {
      f.HasControl = true;
      f.Delay = control->DelayTime();
      f.Disposal = control->DisposalMethod();
      f.UserInput = control->UserInputFlag();
      // The index is recorded only when the transparency flag is set; otherwise TransparentIndex
      // stays empty whatever index the block holds.
      if (control->TransparentColorFlag()) f.TransparentIndex = control->TransparentColorIndex();
    }
    for (int k = 0; k < frame.Extensions().Count(); ++k) {
      const TGIFExtension& extension = *frame.Extensions().ExtensionAt(k);
      f.Extensions.push_back(ExtensionKindName(extension));
      if (const auto* comment = dynamic_cast<const TGIFCommentExtension*>(&extension)) {
        f.Comments.push_back(JoinLines(comment->Lines));
      }
      if (const auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(&extension)) {
        // Only the first loop block in frame order sets LoopCount; later ones are ignored. A count
        // of 0 is still recorded and is shown as "forever".
        if (!report.LoopCount) report.LoopCount = loop->LoopCount;
      }
    }
    report.Frames.push_back(std::move(f));
  }
  return report;
}

// The loop count has three cases: absent prints "none (plays once)", 0 prints "0 (forever)", any
// other value prints the number.
std::string FormatReportText(const TGIFReport& r) {
  std::string s;
  auto line = [&](const std::string& text) { s += text + "\n"; };
  line("file: " + r.File);
  line("version: " + (r.Version.empty() ? std::string("unknown") : r.Version));
  line("logical screen: " + std::to_string(r.ScreenWidth) + " x " + std::to_string(r.ScreenHeight) +
       ", background colour index " + std::to_string(r.BackgroundIndex) + ", pixel aspect ratio " +
       std::to_string(r.PixelAspectRatio));
  line("global colour table: " +
       (r.GlobalColors == 0 ? std::string("none") : std::to_string(r.GlobalColors) + " colours"));
  line("loop count: " + (!r.LoopCount        ? std::string("none (plays once)")
                         : *r.LoopCount == 0 ? std::string("0 (forever)")
                                             : std::to_string(*r.LoopCount)));
  line("frames: " + std::to_string(r.Frames.size()));
  for (size_t i = 0; i < r.Frames.size(); ++i) {
    const TFrameReport& f = r.Frames[i];
    std::string t = "frame " + std::to_string(i) + ": " + std::to_string(f.Width) + " x " +
                    std::to_string(f.Height) + " at (" + std::to_string(f.Left) + ", " +
                    std::to_string(f.Top) + "), local colour table " +
                    (f.LocalColors == 0 ? std::string("none") : std::to_string(f.LocalColors)) +
                    ", " + (f.Interlaced ? "interlaced" : "not interlaced");
    if (f.HasControl) {
      // The delay is printed in the file's hundredths: a delay of 7 reads "7/100 s".
      t += ", delay " + std::to_string(f.Delay) + "/100 s, disposal " + std::to_string(f.Disposal) +
           " (" + DisposalName(f.Disposal) + "), " +
           (f.TransparentIndex ? "transparent index " + std::to_string(*f.TransparentIndex)
                               : std::string("no transparency"));
      if (f.UserInput) t += ", waits for user input";
    } else {
      t += ", no graphic control (no delay, disposal none, no transparency)";
    }
    line(t);
    if (!f.Extensions.empty()) {
      std::string e = "  extensions:";
      // The first kind follows a space and the rest follow a comma, giving "  extensions: graphic
      // control, comment".
      for (size_t k = 0; k < f.Extensions.size(); ++k) e += (k ? ", " : " ") + f.Extensions[k];
      line(e);
    }
    // Each comment is printed quoted and escaped.
    for (const std::string& c : f.Comments) line("  comment: " + Printable(c));
  }
  for (const std::string& w : r.Warnings) line("warning: " + w);
  // The count of dropped warnings follows the kept ones on a single line.
  if (r.WarningsDropped > 0) {
    line("warning: ... and " + std::to_string(r.WarningsDropped) + " more");
  }
  return s;
}

// Fields are written in a fixed order. String values go through the writer rather than Printable.
std::string FormatReportJson(const TGIFReport& r) {
  TJsonWriter w;
  w.BeginObject();
  w.Key("file").String(r.File);
  w.Key("version");
  if (r.Version.empty()) {
    w.Null();
  } else {
    w.String(r.Version);
  }
  w.Key("logicalScreen").BeginObject();
  w.Key("width").Int(r.ScreenWidth).Key("height").Int(r.ScreenHeight);
  w.Key("backgroundColorIndex").Int(r.BackgroundIndex);
  w.Key("pixelAspectRatio").Int(r.PixelAspectRatio);
  w.EndObject();
  w.Key("globalColorTableSize").Int(r.GlobalColors);
  w.Key("loopCount").IntOrNull(r.LoopCount);
  w.Key("frames").BeginArray();
  for (size_t i = 0; i < r.Frames.size(); ++i) {
    const TFrameReport& f = r.Frames[i];
    w.BeginObject();
    w.Key("index").Int(static_cast<int64_t>(i));
    w.Key("left").Int(f.Left).Key("top").Int(f.Top);
    w.Key("width").Int(f.Width).Key("height").Int(f.Height);
    w.Key("localColorTableSize").Int(f.LocalColors);
    w.Key("interlaced").Bool(f.Interlaced);
    // Delay is null without a graphic control block. disposalMethod, disposal and userInput are
    // still written with their defaults 0, "none" and false.
    w.Key("delay").IntOrNull(f.HasControl ? std::optional<int64_t>(f.Delay) : std::nullopt);
    w.Key("disposalMethod").Int(f.Disposal);
    w.Key("disposal").String(DisposalName(f.Disposal));
    w.Key("userInput").Bool(f.UserInput);
    w.Key("transparentColorIndex").IntOrNull(f.TransparentIndex);
    w.Key("comments").BeginArray();
    for (const std::string& c : f.Comments) w.String(c);
    w.EndArray();
    w.Key("extensions").BeginArray();
    for (const std::string& e : f.Extensions) w.String(e);
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  w.Key("warnings").BeginArray();
  for (const std::string& m : r.Warnings) w.String(m);
  w.EndArray();
  w.Key("warningsDropped").Int(r.WarningsDropped);
  w.EndObject();
  // The trailing newline ends the object's single line, as FormatReportText ends each of its
  // lines.
  return w.Text() + "\n";
}

// create_directories is given an error_code so that a failure is turned into EFCreateError here
// rather than thrown by the library.
void CreateOutputFolder(const std::string& outDir) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directories(outDir, error);
  // is_directory also catches a path that exists as something other than a folder, where
  // create_directories may report no error; the message then ends "Not a directory".
  if (error || !fs::is_directory(outDir)) {
    throw EFCreateError("Cannot create folder \"" + outDir + "\". " +
                        (error ? error.message() : std::string("Not a directory")));
  }
}

// Skipped frames keep their index in the name, so the numbers can have gaps. With frame 1 empty,
// frames 0 and 2 are written as frame-000.bmp and frame-002.bmp.
std::vector<std::string> WriteFrameBitmaps(TGIFImage& gif, const std::string& outDir) {
  namespace fs = std::filesystem;
  CreateOutputFolder(outDir);
  std::vector<std::string> written;
  for (int i = 0; i < gif.Frames().Count(); ++i) {
    TGIFSubImage& frame = *gif.Frames().FrameAt(i);
    if (frame.IsEmpty()) continue;
    const int width = frame.ImageWidth(), height = frame.ImageHeight();
    // The frame's colour table: local, else global; a grey ramp for a file with neither.
    std::vector<TPaletteEntry> entries;
    const TGIFColorMap& map = frame.EffectiveColorMap();
    for (int k = 0; k < map.Count(); ++k) {
      const TGIFColor& c = map.Entry(k);
      entries.push_back({c.Red, c.Green, c.Blue, 0});
    }
    if (entries.empty()) {
      // 256 greys give every possible byte index a colour, index k showing as grey level k.
      for (int k = 0; k < 256; ++k) {
        const auto v = static_cast<uint8_t>(k);
        entries.push_back({v, v, v, 0});
      }
    }
    // Bitmap rows are RowBytesFor bytes, which may be more than width, while the frame's pixels
    // are packed width bytes per row. Each row is therefore copied to its own offset, and the zero
    // fill leaves any padding at 0.
    const int rowBytes = TBitmap::RowBytesFor(width, TPixelFormat::pf8bit);
    TPixelBytes pixels(static_cast<size_t>(rowBytes) * static_cast<size_t>(height), 0);
    const uint8_t* source = frame.PixelData();
    for (int y = 0; y < height; ++y) {
      std::copy_n(source + static_cast<size_t>(y) * static_cast<size_t>(width),
                  static_cast<size_t>(width), &pixels[static_cast<size_t>(y) * rowBytes]);
    }
    TBitmap bitmap;
    bitmap.SetPicture(width, height, TPixelFormat::pf8bit, CreatePaletteFromEntries(entries),
                      std::move(pixels));
    char name[32];
    // The index is padded to three digits; from 1000 on the name simply grows, and 32 bytes still
    // hold it.
    std::snprintf(name, sizeof name, "frame-%03d.bmp", i);
    const std::string path = (fs::path(outDir) / name).string();
    bitmap.SaveToFile(path);
    written.push_back(path);
  }
  return written;
}

}  // namespace zazav
