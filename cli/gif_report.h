// What zazav-cli info prints about a GIF file, and the frames it exports.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zazav {

class TGIFImage;

struct TFrameReport {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int LocalColors = 0;  // entries of the local colour table; 0 when the frame has none
  bool Interlaced = false;
  bool HasControl = false;  // a Graphic Control Extension: the four fields below are its own
  int Delay = 0;            // hundredths of a second
  int Disposal = 0;
  bool UserInput = false;
  std::optional<int> TransparentIndex;
  std::vector<std::string> Comments;    // each comment's text
  std::vector<std::string> Extensions;  // the kinds of the frame's extensions, in file order
};

struct TGIFReport {
  std::string File;
  std::string Version;  // the file's signature and version: "GIF87a" or "GIF89a"
  int ScreenWidth = 0, ScreenHeight = 0;
  int GlobalColors = 0;
  int BackgroundIndex = 0;
  int PixelAspectRatio = 0;
  std::optional<int> LoopCount;  // from the first loop block; none without one
  std::vector<TFrameReport> Frames;
  std::vector<std::string> Warnings;  // what the reader tolerated
  int WarningsDropped = 0;            // warnings beyond the ones kept
};

// Reads a GIF file completely (failing with the reader's exception) and describes it. When gif
// is given, it receives the image as read.
TGIFReport ReadGIFReport(const std::string& fileName, TGIFImage* gif = nullptr);

// The report as lines of text, and as one JSON object (followed by a newline).
std::string FormatReportText(const TGIFReport& report);
std::string FormatReportJson(const TGIFReport& report);

// The name of a disposal method: "none", "keep", "background", "previous" or "reserved".
const char* DisposalName(int method);

// Creates outDir (and its parents) when missing; fails with EFCreateError naming the folder.
void CreateOutputFolder(const std::string& outDir);

// Writes each frame's own pixels with its colour table (local, else global, else a grey ramp) as
// an 8-bit BMP OUTDIR/frame-NNN.bmp; creates outDir when missing. Frames without pixels are
// skipped. Returns the files written, in frame order.
std::vector<std::string> WriteFrameBitmaps(TGIFImage& gif, const std::string& outDir);

}  // namespace zazav
