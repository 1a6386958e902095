// The settings the windows keep between runs, in an INI file ($XDG_CONFIG_HOME/zazav/zazav.conf,
// ~/.config/zazav/zazav.conf without it):
//
//   [banner]
//   size=130x130          banner width x height, each 90 to 999
//   delay=3               frame delay in tenths of a second, 1 to 99
//   fit=stretch           stretch, contain or cover
//   background=#ffffff    margins of contain, and what transparent pixels lie on
//   loop=0                loop count written to the banner, 0 (forever) to 65535
//   maxSize=0             file size budget in bytes, 0 for none
//   target=none           none, google-ads, iab or amazon: the ad platform whose rules apply
//   extraSizes=           more sizes saved beside the main one, "300x250 728x90" (at most 8)
//   [dialogs]
//   lastFolder=/home/...  the folder the open dialog showed last
//
// A missing key, or a value that is not of its form or out of its range, reads as the default.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "banner/ad_targets.h"
#include "banner/banner_settings.h"
#include "platform/color.h"

namespace zazav {

// A banner size, width x height.
struct TBannerSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const TBannerSize&) const = default;
};

// Most sizes saved beside the main one.
inline constexpr int kMaxExtraSizes = 8;

// Sizes written "300x250 728x90" (separated by spaces or commas, x or X), each a banner size
// (IsBannerSize: each side kMinBannerSide to kMaxBannerSide, or an ad size a target lists such as
// 320x50), at most kMaxExtraSizes, none twice; false otherwise. An empty text is no sizes.
bool ParseBannerSizes(const QString& text, std::vector<TBannerSize>& sizes);
// The sizes as ParseBannerSizes reads them, separated by sep.
QString BannerSizesText(const std::vector<TBannerSize>& sizes, const QString& sep);
// "none", "google-ads", "iab" or "amazon".
QString TargetKeyword(TAdTarget target);

// The banner settings of the windows beyond size and delay, which the settings window edits and
// the main window shows. Their defaults and ranges are the banner's own (banner_settings.h).
struct TBannerOptions {
  TBannerFit Fit = TBannerSettings{}.Fit;
  TColor Background = TBannerSettings{}.Background;
  int LoopCount = TBannerSettings{}.LoopCount;
  int64_t MaxBytes = TBannerSettings{}.MaxBytes;  // 0: no budget, at most kMaxBannerBytes
  // The ad platform whose rules each size is made to (its byte limit where no budget is set, its
  // time, play and frame-rate rules), and the check shown before saving.
  TAdTarget Target = TAdTarget::atNone;
  // More sizes made from the same pictures and saved beside the main one, one file a size.
  std::vector<TBannerSize> ExtraSizes;
  bool operator==(const TBannerOptions&) const = default;

  // The options settings carries, and settings with these options in place of its own.
  static TBannerOptions Of(const TBannerSettings& settings);
  void ApplyTo(TBannerSettings& settings) const;
};

// What the file keeps; a value the file does not give is the banner's default.
struct TStoredSettings {
  int Width = TBannerSettings{}.Width;
  int Height = TBannerSettings{}.Height;
  int DelayTenths = TBannerSettings{}.DelayTenths;
  TBannerOptions Options;
  QString LastFolder;  // empty: none yet
  bool operator==(const TStoredSettings&) const = default;
};

// The texts of the file: "stretch", "#rrggbb" (lower case).
QString FitKeyword(TBannerFit fit);
QString ColorText(TColor color);

class TSettingsStore {
 public:
  // $XDG_CONFIG_HOME/zazav/zazav.conf, or ~/.config/zazav/zazav.conf when it is not set.
  static QString DefaultPath();

  // Reads the file at path (a missing or unreadable file gives the defaults).
  explicit TSettingsStore(QString path);

  const QString& Path() const { return path_; }
  // The values as they were read or last saved.
  const TStoredSettings& Values() const { return values_; }
  // Writes the keys whose value differs from Values() and takes values; a save that changes no
  // value leaves the file exactly as it was (an unreadable value stays, still reading as the
  // default). Fails silently when the file cannot be written: settings are a convenience.
  void Save(const TStoredSettings& values);

 private:
  QString path_;
  TStoredSettings values_;
};

}  // namespace zazav
