/*
 * Reads and writes the INI settings file through QSettings. The constructor parses each key on its
 * own, keeping a field's default whenever the text is missing, malformed or out of range. The same
 * keywords, colour texts and size lists that the parser accepts are produced by FitKeyword,
 * ColorText and BannerSizesText, so whatever Save writes reads back to the same values. Save
 * compares against the values last read or saved and writes only the keys that changed.
 */
#include "app/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>

namespace zazav {

namespace {

constexpr const char* kSize = "banner/size";
constexpr const char* kDelay = "banner/delay";
constexpr const char* kFit = "banner/fit";
constexpr const char* kBackground = "banner/background";
constexpr const char* kLoop = "banner/loop";
constexpr const char* kMaxSize = "banner/maxSize";
constexpr const char* kTarget = "banner/target";
constexpr const char* kExtraSizes = "banner/extraSizes";
constexpr const char* kLastFolder = "dialogs/lastFolder";

// A whole decimal number in [low, high] (no sign, no spaces).
bool ReadNumber(const QString& text, int64_t low, int64_t high, int64_t& value) {
  // At most 12 digits keeps toLongLong far below the int64_t limit, so no input can overflow
  // before the range check.
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,12}$"));
  if (!digits.match(text).hasMatch()) return false;
  const int64_t n = text.toLongLong();
  if (n < low || n > high) return false;
  value = n;
  return true;
}

QString Text(const QSettings& file, const char* key) {
  const QVariant v = file.value(QString::fromLatin1(key));
  // A value with a comma reads as a list: not of any key's form.
  return v.typeId() == QMetaType::QString ? v.toString().trimmed() : QString();
}

}  // namespace

QString FitKeyword(TBannerFit fit) {
  switch (fit) {
    case TBannerFit::bfContain:
      return QStringLiteral("contain");
    case TBannerFit::bfCover:
      return QStringLiteral("cover");
    case TBannerFit::bfStretch:
      break;
  }
  return QStringLiteral("stretch");
}

QString ColorText(TColor color) {
  // Each channel is written as two lower-case hex digits padded with zero; for example, red 255,
  // green 8 and blue 0 give "#ff0800".
  return QStringLiteral("#%1%2%3")
      .arg(GetRValue(color), 2, 16, QLatin1Char('0'))
      .arg(GetGValue(color), 2, 16, QLatin1Char('0'))
      .arg(GetBValue(color), 2, 16, QLatin1Char('0'));
}

bool ParseBannerSizes(const QString& text, std::vector<TBannerSize>& sizes) {
  static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
  static const QRegularExpression size(QStringLiteral("^([0-9]{2,4})[xX]([0-9]{2,4})$"));
  std::vector<TBannerSize> read;
  // Spaces and commas both separate the parts, and empty parts are skipped; for example, "300x250,
  // 728x90" yields two parts. Text with no parts gives an empty list and true.
  for (const QString& part : text.split(separators, Qt::SkipEmptyParts)) {
    const QRegularExpressionMatch m = size.match(part);
    if (!m.hasMatch()) return false;
    const TBannerSize s{m.captured(1).toInt(), m.captured(2).toInt()};
    if (!IsBannerSize(s.Width, s.Height)) return false;
    // A size given twice rejects the whole text.
    if (std::find(read.begin(), read.end(), s) != read.end()) return false;
    read.push_back(s);
  }
  if (static_cast<int>(read.size()) > kMaxExtraSizes) return false;
  // sizes is assigned only on success, so a rejected text leaves the caller's list as it was.
  sizes = std::move(read);
  return true;
}

QString BannerSizesText(const std::vector<TBannerSize>& sizes, const QString& sep) {
  QStringList parts;
  for (const TBannerSize& s : sizes) parts << QStringLiteral("%1x%2").arg(s.Width).arg(s.Height);
  return parts.join(sep);
}

QString TargetKeyword(TAdTarget target) {
  if (target == TAdTarget::atNone) return QStringLiteral("none");
  return QString::fromLatin1(AdTargetRules(target).Name);
}

TBannerOptions TBannerOptions::Of(const TBannerSettings& settings) {
  TBannerOptions o;
  o.Fit = settings.Fit;
  o.Background = settings.Background;
  o.LoopCount = settings.LoopCount;
  o.MaxBytes = settings.MaxBytes;
  return o;
}

void TBannerOptions::ApplyTo(TBannerSettings& settings) const {
  settings.Fit = Fit;
  settings.Background = Background;
  settings.LoopCount = LoopCount;
  settings.MaxBytes = MaxBytes;
}

QString TSettingsStore::DefaultPath() {
  // GenericConfigLocation follows XDG_CONFIG_HOME and falls back to ~/.config.
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/zazav/zazav.conf");
}

TSettingsStore::TSettingsStore(QString path) : path_(std::move(path)) {
  const QSettings file(path_, QSettings::IniFormat);
  TStoredSettings& v = values_;
  int64_t n = 0;

  // Up to four digits are accepted here, with the range checked afterwards, so "50x130" matches
  // the pattern but is dropped by the range test and leaves both sides at their defaults.
  static const QRegularExpression size(QStringLiteral("^([0-9]{1,4})[xX]([0-9]{1,4})$"));
  const QRegularExpressionMatch m = size.match(Text(file, kSize));
  if (m.hasMatch()) {
    const int w = m.captured(1).toInt();
    const int h = m.captured(2).toInt();
    // Width and height are taken together or not at all.
    if (w >= kMinBannerSide && w <= kMaxBannerSide && h >= kMinBannerSide && h <= kMaxBannerSide) {
      v.Width = w;
      v.Height = h;
    }
  }
  if (ReadNumber(Text(file, kDelay), kMinBannerDelay, kMaxBannerDelay, n)) {
    v.DelayTenths = static_cast<int>(n);
  }
  const QString fit = Text(file, kFit);
  // A text that matches none of the keywords leaves the default fit in place.
  for (TBannerFit f : {TBannerFit::bfStretch, TBannerFit::bfContain, TBannerFit::bfCover}) {
    if (fit == FitKeyword(f)) v.Options.Fit = f;
  }
  static const QRegularExpression color(QStringLiteral("^#([0-9A-Fa-f]{6})$"));
  const QRegularExpressionMatch c = color.match(Text(file, kBackground));
  if (c.hasMatch()) {
    const uint32_t rgb = c.captured(1).toUInt(nullptr, 16);
    // For example, "#ff8000" gives 0xff8000, which splits into red 255, green 128 and blue 0.
    v.Options.Background = RGBColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  }
  if (ReadNumber(Text(file, kLoop), 0, kMaxBannerLoopCount, n)) {
    v.Options.LoopCount = static_cast<int>(n);
  }
  if (ReadNumber(Text(file, kMaxSize), 0, kMaxBannerBytes, n)) v.Options.MaxBytes = n;
  if (const std::optional<TAdTarget> target = FindAdTarget(Text(file, kTarget).toStdString())) {
    v.Options.Target = *target;
  }
  // The return value is ignored because a rejected list leaves ExtraSizes at its default, which is
  // empty.
  ParseBannerSizes(Text(file, kExtraSizes), v.Options.ExtraSizes);
  v.LastFolder = Text(file, kLastFolder);
}

void TSettingsStore::Save(const TStoredSettings& values) {
  // An unchanged save returns before the folder or the file is touched.
  if (values == values_) return;
  // The configuration folder may not exist yet on a first run.
  QDir().mkpath(QFileInfo(path_).absolutePath());
  QSettings file(path_, QSettings::IniFormat);
  const TStoredSettings& old = values_;
  auto put = [&file](const char* key, const QString& text) {
    file.setValue(QString::fromLatin1(key), text);
  };
  if (values.Width != old.Width || values.Height != old.Height) {
    put(kSize, QStringLiteral("%1x%2").arg(values.Width).arg(values.Height));
  }
  if (values.DelayTenths != old.DelayTenths) put(kDelay, QString::number(values.DelayTenths));
  if (values.Options.Fit != old.Options.Fit) put(kFit, FitKeyword(values.Options.Fit));
  if (values.Options.Background != old.Options.Background) {
    put(kBackground, ColorText(values.Options.Background));
  }
  if (values.Options.LoopCount != old.Options.LoopCount) {
    put(kLoop, QString::number(values.Options.LoopCount));
  }
  if (values.Options.MaxBytes != old.Options.MaxBytes) {
    put(kMaxSize, QString::number(values.Options.MaxBytes));
  }
  if (values.Options.Target != old.Options.Target) {
    put(kTarget, TargetKeyword(values.Options.Target));
  }
  if (values.Options.ExtraSizes != old.Options.ExtraSizes) {
    put(kExtraSizes, BannerSizesText(values.Options.ExtraSizes, QStringLiteral(" ")));
  }
  if (values.LastFolder != old.LastFolder) put(kLastFolder, values.LastFolder);
  // Failures from sync are not checked, and values_ is updated regardless, so a write that fails
  // is not retried on the next save with the same values.
  file.sync();
  values_ = values;
}

}  // namespace zazav
