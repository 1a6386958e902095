// Command-line parsing of zazav-cli: the three commands and their options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "banner/ad_targets.h"
#include "banner/banner_settings.h"
#include "platform/color.h"
#include "platform/exceptions.h"

namespace zazav {

// Wrong arguments: the command prints the message and where to find help, and exits with
// status 2.
class EUsageError : public Exception {
 public:
  using Exception::Exception;
};

enum class TCliCommand { ccHelp, ccVersion, ccCompose, ccInfo, ccFrames, ccCheck };

struct TBannerSize {
  int Width = 0;
  int Height = 0;
  friend bool operator==(const TBannerSize&, const TBannerSize&) = default;
};

// What stands for the banner's size in the names of files made for several sizes.
inline constexpr const char* kSizePlaceholder = "{size}";

struct TComposeOptions {
  // What the banner options set (--size, --delay, --delays as FrameDelays, --fit, --background,
  // --loop, --max-size as MaxBytes, --colors, --dither, --lossy, --refine, --palette,
  // --threads); the defaults where they are not given. Width and Height are those of the first
  // size.
  TBannerSettings Banner;
  // Every size --size names, in order, none twice; the one of Banner when it is not given.
  std::vector<TBannerSize> Sizes;
  // --target: the platform whose rules each size's settings follow (ApplyAdTarget), except what
  // Chosen says was given by hand.
  TAdTarget Target = TAdTarget::atNone;
  TAdTargetChosen Chosen;
  bool DryRun = false;
  // "-": standard output; empty only with DryRun. With several sizes it holds kSizePlaceholder.
  std::string Output;
  // --poster: a still of frame PosterFrame (0-based) written as PNG or JPEG (by its extension);
  // empty: none. With several sizes it holds kSizePlaceholder.
  std::string Poster;
  int PosterFrame = 0;
  std::vector<std::string> Pictures;  // as given, unsupported extensions included
};

struct TInfoOptions {
  std::string File;
  bool Json = false;
};

struct TFramesOptions {
  std::string File;
  std::string OutDir;
  bool Composed = false;  // the pictures the animation shows, not each frame's own pixels
};

struct TCheckOptions {
  TAdTarget Target = TAdTarget::atNone;  // --target NAME; atNone: only flashing is a rule
  bool Json = false;
  std::vector<std::string> Files;
};

struct TCliArguments {
  TCliCommand Command = TCliCommand::ccHelp;
  TComposeOptions Compose;
  TInfoOptions Info;
  TFramesOptions Frames;
  TCheckOptions Check;
};

// Parses the arguments that follow the program name. Fails with EUsageError.
TCliArguments ParseCliArguments(const std::vector<std::string>& args);

// "WxH" (or "WXH") with each side a decimal number from 90 to 999; false otherwise.
bool ParseBannerSize(const std::string& text, int& width, int& height);
// Comma-separated sizes, each one ParseBannerSize takes or a size an ad target lists (320x50), at
// most kMaxBannerImages of them; false otherwise.
bool ParseBannerSizes(const std::string& text, std::vector<TBannerSize>& sizes);

// name with every kSizePlaceholder replaced by "WxH".
std::string SizedFileName(const std::string& name, int width, int height);

// A whole decimal number in [low, high]; false otherwise (no sign, no spaces, no overflow).
bool ParseBoundedInt(const std::string& text, int low, int high, int& value);

// "stretch", "contain" or "cover"; false otherwise.
bool ParseFit(const std::string& text, TBannerFit& fit);
// "#rrggbb" (hexadecimal digits in either case); false otherwise.
bool ParseColor(const std::string& text, TColor& color);
// Comma-separated delays in tenths of a second, each kMinBannerDelay to kMaxBannerDelay, 1 to
// kMaxBannerImages of them; false otherwise.
bool ParseDelays(const std::string& text, std::vector<int>& delays);
// A size in bytes: a whole number with an optional unit B, KB (1000 bytes) or MB (1000000 bytes),
// in either case, from 1 byte to kMaxBannerBytes; false otherwise.
bool ParseByteSize(const std::string& text, int64_t& bytes);

// A dither strength: a whole percentage 0 to 100, or a fraction 0 to 1 with a decimal point
// ("0.25", "1.0", ".5"; at most two decimals), as a percentage; false otherwise.
bool ParseDitherStrength(const std::string& text, int& percent);

// The program's version ("zazav-cli 1.0").
const char* VersionText();

// The help text, ending in a newline.
const std::string& UsageText();

}  // namespace zazav
