/*
 * Turns the command-line words of zazav-cli into a TCliArguments. ParseCliArguments takes the
 * first word as the command and hands one shared TArgCursor to that command's parser:
 * ParseCompose, ParseCheck, or Operands for info and frames. Each parser consumes the remaining
 * words in order. An option's value may follow as the next word or be attached as "--name=value".
 * The value parsers (ParseBoundedInt, ParseColor, ParseDelays and the rest) return false and leave
 * their output untouched on bad text; callers turn that into an EUsageError naming the accepted
 * values. ParseCompose checks the rules that span several options only after its loop. UsageText
 * and CheckUsageText build the help, partly from the limits and the ad-target table.
 */
#include "cli/arguments.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "banner/banner_composer.h"
#include "platform/bitmap.h"

namespace zazav {

namespace {

// "LOW to HIGH", a range of an option's values in the messages and the help text.
std::string Range(int low, int high) {
  return std::to_string(low) + " to " + std::to_string(high);
}

// The error for a value an option does not take: "bad OPTION 'VALUE': expected EXPECTED".
EUsageError BadValue(const char* option, const std::string& value, const std::string& expected) {
  // Range(1, 40) gives "1 to 40", so a message reads, for example, "bad --colors '300': expected 1
  // to 40" when those are the limits.
  return EUsageError("bad " + std::string(option) + " '" + value + "': expected " + expected);
}

// Takes the value of an option given either as "--name=value" or as "--name value".
class TArgCursor {
 public:
  // Only a reference to args is kept, so the vector must outlive the cursor; pos_ is the index of
  // the next unread word.
  explicit TArgCursor(const std::vector<std::string>& args) : args_(args) {}

  bool AtEnd() const { return pos_ >= args_.size(); }
  // There is no bounds check here, so every caller tests AtEnd first.
  const std::string& Next() { return args_[pos_++]; }

  // When arg is the option (alone or with "=value"), stores its value and returns true.
  bool Option(const std::string& arg, const char* longName, const char* shortName,
              std::string& value) {
    const std::string name = longName;
    // The exact form always takes the next word as the value, even one that starts with '-':
    // "--size --fit" sets the size text to "--fit", which then fails to parse.
    if (arg == name || (shortName != nullptr && arg == shortName)) {
      if (AtEnd()) throw EUsageError("option " + arg + " needs a value");
      value = Next();
      return true;
    }
    // The '=' must follow the name directly, so "--delays=5" never matches "--delay" and
    // "--poster-frame=2" never matches "--poster". At least one character must come after '='; a
    // bare "--size=" matches no form and ends in the unknown-option error.
    if (arg.size() > name.size() + 1 && arg.compare(0, name.size(), name) == 0 &&
        arg[name.size()] == '=') {
      value = arg.substr(name.size() + 1);
      return true;
    }
    return false;
  }

 private:
  const std::vector<std::string>& args_;
  size_t pos_ = 0;
};

// "google-ads, iab or amazon".
std::string TargetNames() {
  std::string names;
  const std::vector<TAdTargetRules>& targets = AdTargets();
  for (size_t i = 0; i < targets.size(); ++i) {
    // Every name but the first is preceded by ", ", except the last, which gets " or ". Three
    // targets give "a, b or c", and a single target gives just its name.
    if (i > 0) names += i + 1 == targets.size() ? " or " : ", ";
    names += targets[i].Name;
  }
  return names;
}

// Whether name ends in .png, .jpg or .jpeg (any letter case).
bool IsPosterName(const std::string& name) {
  // Only ASCII letters are folded, one by one, so the result does not depend on the locale.
  std::string lower = name;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const auto endsWith = [&](const char* ext) {
    const std::string e = ext;
    // The name must be longer than the extension, so a name that is only ".png" is refused.
    return lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0;
  };
  return endsWith(".png") || endsWith(".jpg") || endsWith(".jpeg");
}

bool IsHelp(const std::string& arg) {
  // These words count as help only in the command position; ParseCliArguments looks for "--help"
  // and "-h" everywhere.
  return arg == "--help" || arg == "-h" || arg == "help";
}

TComposeOptions ParseCompose(TArgCursor& cursor) {
  TComposeOptions options;
  // These flags record what the loop has seen, so that the rules checked after the loop do not
  // depend on the order of the options.
  bool onlyPictures = false;
  bool outputGiven = false;
  bool delayGiven = false;
  bool sizeGiven = false;
  bool posterFrameGiven = false;
  while (!cursor.AtEnd()) {
    const std::string& arg = cursor.Next();
    std::string value;
    // Empty words, words not starting with '-', a lone "-" and everything after "--" are kept as
    // picture names, in the order given.
    if (onlyPictures || arg.empty() || arg[0] != '-' || arg == "-") {
      options.Pictures.push_back(arg);
    } else if (arg == "--") {
      onlyPictures = true;
    } else if (cursor.Option(arg, "--size", nullptr, value)) {
      // ParseBannerSizes replaces options.Sizes only on success, so a failing --size leaves the
      // earlier sizes in place before the throw.
      if (!ParseBannerSizes(value, options.Sizes)) {
        throw BadValue(
            "--size", value,
            "WxH, each side " + Range(kMinBannerSide, kMaxBannerSide) + " (" +
                std::to_string(kDefaultBannerSide) + "x" + std::to_string(kDefaultBannerSide) +
                ", " + std::to_string(kSmallBannerSide) + "x" + std::to_string(kSmallBannerSide) +
                " or custom) or an ad size (320x50, 300x1050, ...), several "
                "separated by commas, none twice");
      }
      sizeGiven = true;
    } else if (cursor.Option(arg, "--target", nullptr, value)) {
      const std::optional<TAdTarget> target = FindAdTarget(value);
      if (!target) throw BadValue("--target", value, TargetNames());
      options.Target = *target;
    } else if (cursor.Option(arg, "--poster", nullptr, value)) {
      if (!IsPosterName(value)) throw BadValue("--poster", value, "a .png, .jpg or .jpeg file");
      options.Poster = value;
    } else if (cursor.Option(arg, "--poster-frame", nullptr, value)) {
      // Only the range is checked here; whether that frame exists is left to later code.
      if (!ParseBoundedInt(value, 0, kMaxBannerImages - 1, options.PosterFrame)) {
        throw BadValue("--poster-frame", value,
                       "a frame number, " + Range(0, kMaxBannerImages - 1) + " (0: the first)");
      }
      posterFrameGiven = true;
    } else if (cursor.Option(arg, "--delay", nullptr, value)) {
      if (!ParseBoundedInt(value, kMinBannerDelay, kMaxBannerDelay, options.Banner.DelayTenths)) {
        throw BadValue("--delay", value,
                       "tenths of a second, " + Range(kMinBannerDelay, kMaxBannerDelay));
      }
      // --delay sets the one delay and --delays fills FrameDelays; both set Chosen.Delays. Giving
      // both is refused after the loop, whatever their order.
      delayGiven = true;
      options.Chosen.Delays = true;
    } else if (cursor.Option(arg, "--delays", nullptr, value)) {
      options.Chosen.Delays = true;
      if (!ParseDelays(value, options.Banner.FrameDelays)) {
        throw BadValue("--delays", value,
                       "tenths of a second, " + Range(kMinBannerDelay, kMaxBannerDelay) +
                           ", separated by commas (at most " + std::to_string(kMaxBannerImages) +
                           ")");
      }
    } else if (cursor.Option(arg, "--fit", nullptr, value)) {
      if (!ParseFit(value, options.Banner.Fit)) {
        throw BadValue("--fit", value, "stretch, contain or cover");
      }
    } else if (cursor.Option(arg, "--background", nullptr, value)) {
      if (!ParseColor(value, options.Banner.Background)) {
        throw BadValue("--background", value, "#rrggbb");
      }
    } else if (cursor.Option(arg, "--loop", nullptr, value)) {
      if (!ParseBoundedInt(value, 0, kMaxBannerLoopCount, options.Banner.LoopCount)) {
        throw BadValue("--loop", value, "0 (forever) to " + std::to_string(kMaxBannerLoopCount));
      }
      // The Chosen flags mark values the user gave explicitly, as opposed to defaults; the help
      // says these win over a target's rules.
      options.Chosen.LoopCount = true;
    } else if (cursor.Option(arg, "--max-size", nullptr, value)) {
      if (!ParseByteSize(value, options.Banner.MaxBytes)) {
        throw BadValue("--max-size", value, "a size such as 150KB (B, KB or MB), at most 1000MB");
      }
      options.Chosen.MaxBytes = true;
    } else if (cursor.Option(arg, "--colors", nullptr, value)) {
      if (!ParseBoundedInt(value, kMinBannerColors, kMaxBannerColors, options.Banner.Colors)) {
        throw BadValue("--colors", value, Range(kMinBannerColors, kMaxBannerColors));
      }
    } else if (cursor.Option(arg, "--dither", nullptr, value)) {
      if (!ParseDitherStrength(value, options.Banner.Dither)) {
        throw BadValue("--dither", value, "a percentage 0 to 100 or a fraction 0.0 to 1.0");
      }
    } else if (cursor.Option(arg, "--lossy", nullptr, value)) {
      if (!ParseBoundedInt(value, 0, kMaxBannerLossy, options.Banner.Lossy)) {
        throw BadValue("--lossy", value, "a colour distance " + Range(0, kMaxBannerLossy));
      }
    } else if (cursor.Option(arg, "--refine", nullptr, value)) {
      if (!ParseBoundedInt(value, 0, kMaxBannerRefinement, options.Banner.PaletteRefinement)) {
        throw BadValue("--refine", value, Range(0, kMaxBannerRefinement) + " rounds");
      }
    } else if (cursor.Option(arg, "--palette", nullptr, value)) {
      if (value == "octree") {
        options.Banner.Palette = TBannerPalette::bpOctree;
      } else if (value == "lab") {
        options.Banner.Palette = TBannerPalette::bpLab;
      } else {
        throw BadValue("--palette", value, "octree or lab");
      }
    } else if (arg == "--dry-run") {
      options.DryRun = true;
    } else if (cursor.Option(arg, "--threads", nullptr, value)) {
      if (!ParseBoundedInt(value, 1, kMaxBannerThreads, options.Banner.Threads)) {
        throw BadValue("--threads", value, Range(1, kMaxBannerThreads));
      }
    } else if (cursor.Option(arg, "--output", "-o", value)) {
      // A second output is refused whichever of the three spellings (--output, -o or -oFILE) each
      // one used.
      if (outputGiven) throw EUsageError("the output file is given twice");
      if (value.empty()) throw EUsageError("the output file name is empty");
      options.Output = value;
      outputGiven = true;
    } else if (arg.size() > 2 && arg[0] == '-' && arg[1] == 'o') {
      if (outputGiven) throw EUsageError("the output file is given twice");
      options.Output = arg.substr(2);
      outputGiven = true;
    } else {
      throw EUsageError("unknown option '" + arg + "' for compose");
    }
  }
  if (delayGiven && !options.Banner.FrameDelays.empty()) {
    throw EUsageError("give --delay or --delays, not both");
  }
  if (!outputGiven && !options.DryRun) {
    throw EUsageError("compose needs an output file: -o OUT.gif (or -o - for standard output)");
  }
  if (options.Pictures.empty()) throw EUsageError("compose needs at least one picture");
  // Without --size there is one size, the default already in options.Banner. Either way Banner
  // then takes the first size, so Banner and Sizes.front() always agree.
  if (!sizeGiven) options.Sizes = {{options.Banner.Width, options.Banner.Height}};
  options.Banner.Width = options.Sizes.front().Width;
  options.Banner.Height = options.Sizes.front().Height;
  if (options.Sizes.size() > 1) {
    // Each size writes its own file, so both names must hold the placeholder for SizedFileName to
    // fill in. A dry run without -o skips the output check.
    if (outputGiven && options.Output.find(kSizePlaceholder) == std::string::npos) {
      throw EUsageError(std::string("several sizes need ") + kSizePlaceholder +
                        " in the output name (-o banner-" + kSizePlaceholder + ".gif)");
    }
    if (!options.Poster.empty() && options.Poster.find(kSizePlaceholder) == std::string::npos) {
      throw EUsageError(std::string("several sizes need ") + kSizePlaceholder +
                        " in the poster name (--poster poster-" + kSizePlaceholder + ".png)");
    }
  }
  if (posterFrameGiven && options.Poster.empty()) {
    throw EUsageError("--poster-frame needs --poster FILE.png");
  }
  // With a target but no --max-size, every size needs a byte limit from the target;
  // AdTargetMaxBytes returning 0 means the target gives none for that size.
  if (options.Target != TAdTarget::atNone && !options.Chosen.MaxBytes) {
    const TAdTargetRules& rules = AdTargetRules(options.Target);
    for (const TBannerSize& size : options.Sizes) {
      if (AdTargetMaxBytes(rules, size.Width, size.Height) == 0) {
        throw EUsageError(std::string(rules.Name) + " sets no byte limit for " +
                          std::to_string(size.Width) + "x" + std::to_string(size.Height) +
                          ": give --max-size");
      }
    }
  }
  return options;
}

// Splits the remaining arguments into plain operands and the flags listed in allowedFlags.
std::vector<std::string> Operands(TArgCursor& cursor, const char* command,
                                  const std::vector<std::string>& allowedFlags,
                                  std::vector<std::string>& flags) {
  // A flag given twice is kept twice; info and frames only test whether the list is empty.
  std::vector<std::string> operands;
  bool onlyOperands = false;
  while (!cursor.AtEnd()) {
    const std::string& arg = cursor.Next();
    if (onlyOperands || arg.empty() || arg[0] != '-' || arg == "-") {
      operands.push_back(arg);
    } else if (arg == "--") {
      onlyOperands = true;
    } else {
      bool known = false;
      // Only exact matches are known, so "--json=1" is an unknown option.
      for (const std::string& f : allowedFlags) known = known || f == arg;
      if (!known) throw EUsageError("unknown option '" + arg + "' for " + command);
      flags.push_back(arg);
    }
  }
  return operands;
}

// check [--target NAME] [--json] FILE...
TCheckOptions ParseCheck(TArgCursor& cursor) {
  // A repeated --target keeps the last one.
  TCheckOptions options;
  bool onlyFiles = false;
  while (!cursor.AtEnd()) {
    const std::string& arg = cursor.Next();
    std::string value;
    if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
      options.Files.push_back(arg);
    } else if (arg == "--") {
      onlyFiles = true;
    } else if (arg == "--json") {
      options.Json = true;
    } else if (cursor.Option(arg, "--target", nullptr, value)) {
      const std::optional<TAdTarget> target = FindAdTarget(value);
      if (!target) throw BadValue("--target", value, TargetNames());
      options.Target = *target;
    } else {
      throw EUsageError("unknown option '" + arg + "' for check");
    }
  }
  if (options.Files.empty()) throw EUsageError("check needs at least one GIF file");
  return options;
}

// "150 KB" for 150000 bytes (the targets' limits are whole kilobytes).
std::string KilobytesText(int64_t bytes) {
  // Integer division truncates: 150000 gives "150 KB", and 1500 gives "1 KB".
  return std::to_string(bytes / 1000) + " KB";
}

// What a target asks, in words: "at most 150 KB; animation at most 30 s in all; frames slower
// than 5 per second".
std::string AdTargetSummary(const TAdTargetRules& rules) {
  // Parts come in this order: the overall limit, then one part for each distinct per-size limit,
  // then duration, plays and frame rate. They are joined with "; ".
  std::vector<std::string> parts;
  if (rules.MaxBytes > 0) parts.push_back("at most " + KilobytesText(rules.MaxBytes));
  std::vector<int64_t> limits;
  for (const TAdSize& size : rules.Sizes) {
    // Distinct limits are kept in order of first appearance, and each part then lists every size
    // sharing that limit. Sizes A at 150000, B at 50000 and C at 150000 give "150 KB at A, C" and
    // "50 KB at B".
    if (std::find(limits.begin(), limits.end(), size.MaxBytes) == limits.end()) {
      limits.push_back(size.MaxBytes);
    }
  }
  for (int64_t limit : limits) {
    std::string part = KilobytesText(limit) + " at";
    const char* separator = " ";
    for (const TAdSize& size : rules.Sizes) {
      if (size.MaxBytes != limit) continue;
      part += separator + std::to_string(size.Width) + "x" + std::to_string(size.Height);
      separator = ", ";
    }
    parts.push_back(part);
  }
  if (rules.MaxDurationCentis > 0) {
    // Centiseconds are truncated to whole seconds, so 3000 gives "30 s".
    parts.push_back("animation at most " + std::to_string(rules.MaxDurationCentis / 100) +
                    " s in all");
  }
  if (rules.MaxPlays > 0) parts.push_back("at most " + std::to_string(rules.MaxPlays) + " plays");
  if (rules.MinFrameExclusiveCentis > 0) {
    // Integer division: a minimum of 20 centiseconds gives "5 per second", and 30 gives "3".
    parts.push_back("frames slower than " + std::to_string(100 / rules.MinFrameExclusiveCentis) +
                    " per second");
  }
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

// words as lines of at most 88 characters, the first after first, the others after indent.
std::string WrapText(const std::string& first, const std::string& indent,
                     const std::string& words) {
  // Greedy wrapping on single spaces. lineLength counts the prefix, so the prefix shortens the
  // first line. A word is never split, so one longer than the room stays whole on its own line.
  // Empty words yields just first and a newline.
  std::string text = first;
  size_t lineLength = first.size();
  bool lineEmpty = true;
  size_t start = 0;
  while (start < words.size()) {
    size_t end = words.find(' ', start);
    if (end == std::string::npos) end = words.size();
    const std::string word = words.substr(start, end - start);
    start = end + 1;
    // A break happens only after the line already holds a word, so the first word always follows
    // its prefix, however long that prefix is.
    if (!lineEmpty && lineLength + 1 + word.size() > 88) {
      text += "\n" + indent;
      lineLength = indent.size();
      lineEmpty = true;
    }
    if (!lineEmpty) {
      text += ' ';
      ++lineLength;
    }
    text += word;
    lineLength += word.size();
    lineEmpty = false;
  }
  return text + "\n";
}

// The help of check, with the figures of every target.
std::string CheckUsageText() {
  std::string text =
      "check    measures GIF banners against an ad platform's rules, one line per rule or\n"
      "         measure: file size, dimensions (standard or not), frames, one loop's\n"
      "         duration, plays and the whole animation's duration, fastest frame rate,\n"
      "         flashes in the worst second (more than 3 fail, for every target: WCAG\n"
      "         2.3.1); delays under 0.02 s count as 0.1 s, as browsers show them\n"
      "  --target NAME     the platform whose rules apply (without: only flashing):\n";
  // One wrapped entry per target, in table order, each starting with its name, so the help follows
  // the target table.
  for (const TAdTargetRules& rules : AdTargets()) {
    text += WrapText("                    " + std::string(rules.Name) + ": ",
                     "                      ", AdTargetSummary(rules));
  }
  text +=
      "  --json            one JSON object per file, one per line\n"
      "         exit status 1 when a rule fails for any file or a file cannot be read\n";
  return text;
}

}  // namespace

bool ParseBoundedInt(const std::string& text, int low, int high, int& value) {
  // At most 9 digits keeps v at most 999,999,999, within int, so the loop cannot overflow. Signs,
  // spaces and an empty string are refused. Leading zeros are allowed: "007" gives 7.
  if (text.empty() || text.size() > 9) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  value = v;
  return true;
}

bool ParseFit(const std::string& text, TBannerFit& fit) {
  if (text == "stretch") {
    fit = TBannerFit::bfStretch;
  } else if (text == "contain") {
    fit = TBannerFit::bfContain;
  } else if (text == "cover") {
    fit = TBannerFit::bfCover;
  } else {
    return false;
  }
  return true;
}

bool ParseColor(const std::string& text, TColor& color) {
  // Only the exact "#rrggbb" form is accepted; hex digits may be in either case.
  if (text.size() != 7 || text[0] != '#') return false;
  unsigned rgb = 0;
  for (size_t i = 1; i < 7; ++i) {
    const char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    // Each digit shifts in four bits: "#1a2b3c" builds 0x1a2b3c, giving red 0x1a, green 0x2b and
    // blue 0x3c.
    rgb = rgb << 4 | digit;
  }
  color = RGBColor(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                   static_cast<uint8_t>(rgb));
  return true;
}

bool ParseDelays(const std::string& text, std::vector<int>& delays) {
  std::vector<int> values;
  size_t start = 0;
  for (;;) {
    // An empty text, an empty item or a trailing comma gives an empty item, which ParseBoundedInt
    // refuses.
    const size_t comma = text.find(',', start);
    const std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int value = 0;
    if (!ParseBoundedInt(item, kMinBannerDelay, kMaxBannerDelay, value)) return false;
    values.push_back(value);
    // Checked after each push, so the list fails as soon as it holds kMaxBannerImages + 1 values.
    if (values.size() > static_cast<size_t>(kMaxBannerImages)) return false;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  delays = std::move(values);
  return true;
}

bool ParseByteSize(const std::string& text, int64_t& bytes) {
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // Up to 10 digits gives at most 9,999,999,999, which stoll reads and which times 1,000,000 still
  // fits in int64_t. The unit must follow the digits directly, so "150 KB" fails on the space.
  if (digits == 0 || digits > 10) return false;
  std::string unit = text.substr(digits);
  for (char& c : unit) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  int64_t scale;
  // The unit is case-insensitive: "150kb" gives 150000, and a number without a unit counts as
  // bytes.
  if (unit.empty() || unit == "B") {
    scale = 1;
  } else if (unit == "KB") {
    scale = 1000;
  } else if (unit == "MB") {
    scale = 1000 * 1000;
  } else {
    return false;
  }
  const int64_t value = std::stoll(text.substr(0, digits)) * scale;
  // Zero is refused, as is anything above kMaxBannerBytes.
  if (value < 1 || value > kMaxBannerBytes) return false;
  bytes = value;
  return true;
}

const char* VersionText() {
  // Adjacent string literals join, so ZAZAV_VERSION must expand to a string literal.
  return "zazav-cli " ZAZAV_VERSION;
}

bool ParseBannerSize(const std::string& text, int& width, int& height) {
  // The first 'x' or 'X' splits the text: "300x250" gives 300 by 250. "10x20x30" fails, because
  // "20x30" is not a number.
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  int w = 0, h = 0;
  if (!ParseBoundedInt(text.substr(0, x), kMinBannerSide, kMaxBannerSide, w) ||
      !ParseBoundedInt(text.substr(x + 1), kMinBannerSide, kMaxBannerSide, h)) {
    return false;
  }
  width = w;
  height = h;
  return true;
}

bool ParseBannerSizes(const std::string& text, std::vector<TBannerSize>& sizes) {
  std::vector<TBannerSize> values;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    TBannerSize size;
    // A size outside the banner side range is still taken when both sides lie between 1 and
    // kMaxBitmapSide and IsAdTargetSize accepts the pair.
    if (!ParseBannerSize(item, size.Width, size.Height)) {
      const size_t x = item.find_first_of("xX");
      if (x == std::string::npos ||
          !ParseBoundedInt(item.substr(0, x), 1, kMaxBitmapSide, size.Width) ||
          !ParseBoundedInt(item.substr(x + 1), 1, kMaxBitmapSide, size.Height) ||
          !IsAdTargetSize(size.Width, size.Height)) {
        return false;
      }
    }
    // Duplicates are refused after parsing, so "300x250,300X250" fails.
    if (std::find(values.begin(), values.end(), size) != values.end()) return false;
    values.push_back(size);
    if (values.size() > static_cast<size_t>(kMaxBannerImages)) return false;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  sizes = std::move(values);
  return true;
}

std::string SizedFileName(const std::string& name, int width, int height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string placeholder = kSizePlaceholder;
  std::string result;
  size_t start = 0;
  // Each occurrence is replaced, left to right and without overlap; a name without the placeholder
  // comes back unchanged. If the placeholder is "{size}", "ad-{size}.gif" with 300 by 250 gives
  // "ad-300x250.gif".
  for (size_t at; (at = name.find(placeholder, start)) != std::string::npos;
       start = at + placeholder.size()) {
    result.append(name, start, at - start);
    result += size;
  }
  result.append(name, start, std::string::npos);
  return result;
}

TCliArguments ParseCliArguments(const std::vector<std::string>& args) {
  TCliArguments result;
  TArgCursor cursor(args);
  if (cursor.AtEnd()) throw EUsageError("no command given");
  const std::string command = cursor.Next();
  // "--help" or "-h" anywhere, even as an option's value, returns the default result before the
  // command is checked. The default result's command is the help command.
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") return result;  // ccHelp
  }
  if (IsHelp(command)) return result;
  if (command == "--version") {
    // --version must be the only word.
    if (!cursor.AtEnd()) throw EUsageError("--version takes no arguments");
    result.Command = TCliCommand::ccVersion;
    return result;
  }
  if (command == "compose") {
    result.Command = TCliCommand::ccCompose;
    result.Compose = ParseCompose(cursor);
  } else if (command == "info") {
    result.Command = TCliCommand::ccInfo;
    std::vector<std::string> flags;
    // info takes exactly one file; --json may be given any number of times.
    const std::vector<std::string> operands = Operands(cursor, "info", {"--json"}, flags);
    if (operands.size() != 1) throw EUsageError("info needs exactly one GIF file");
    result.Info.File = operands[0];
    result.Info.Json = !flags.empty();
  } else if (command == "frames") {
    result.Command = TCliCommand::ccFrames;
    std::vector<std::string> flags;
    const std::vector<std::string> operands = Operands(cursor, "frames", {"--composed"}, flags);
    if (operands.size() != 2) throw EUsageError("frames needs a GIF file and an output folder");
    result.Frames.File = operands[0];
    result.Frames.OutDir = operands[1];
    result.Frames.Composed = !flags.empty();
  } else if (command == "check") {
    result.Command = TCliCommand::ccCheck;
    result.Check = ParseCheck(cursor);
  } else {
    throw EUsageError("unknown command '" + command + "'");
  }
  return result;
}

bool ParseDitherStrength(const std::string& text, int& percent) {
  const size_t point = text.find('.');
  // Without a point the text is a whole percentage from 0 to kMaxBannerDither.
  if (point == std::string::npos) return ParseBoundedInt(text, 0, kMaxBannerDither, percent);
  const std::string whole = text.substr(0, point), fraction = text.substr(point + 1);
  // One digit at most before the point and one or two after; ".5" is accepted.
  if (fraction.empty() || fraction.size() > 2 || whole.size() > 1 ||
      (whole.empty() && point != 0)) {
    return false;
  }
  const auto digits = [](const std::string& t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(whole) || !digits(fraction)) return false;
  // A single fraction digit means tenths: "0.5" gives 50, "0.05" gives 5 and "1.0" gives 100. A
  // second point fails the digit check.
  const int value = (whole.empty() ? 0 : whole[0] - '0') * 100 +
                    std::stoi(fraction) * (fraction.size() == 1 ? 10 : 1);
  if (value > kMaxBannerDither) return false;
  percent = value;
  return true;
}

const std::string& UsageText() {
  // The default settings supply the defaults shown (size, delay, colours), so the help follows
  // TBannerSettings. The text is built once, on the first call.
  static const TBannerSettings d;
  static const std::string text =
      std::string() +
      "usage:\n"
      "  zazav-cli compose [OPTIONS] -o OUT.gif|- IMAGE...\n"
      "  zazav-cli compose [OPTIONS] --dry-run IMAGE...\n"
      "  zazav-cli info FILE.gif [--json]\n"
      "  zazav-cli frames [--composed] FILE.gif OUTDIR\n"
      "  zazav-cli check [--target NAME] [--json] FILE.gif...\n"
      "  zazav-cli --help | --version\n"
      "\n"
      "compose  makes a looping banner of up to 40 pictures (.bmp, .jpg, .jpeg, .gif, .png,\n"
      "         .webp, .heic, .heif, .avif); other files are skipped\n"
      "  --size WxH[,WxH...]  banner size, each side " +
      Range(kMinBannerSide, kMaxBannerSide) + " or an IAB size below (default " +
      std::to_string(d.Width) + "x" + std::to_string(d.Height) +
      "); several sizes\n"
      "                    make one banner each from the same pictures, read once, the\n"
      "                    output name holding {size} (-o ad-{size}.gif)\n"
      "  --target NAME     follow an ad platform's rules for each size: its byte limit as\n"
      "                    --max-size, the most plays its time limit allows as --loop (one\n"
      "                    play: no loop block), shorter delays raised to its shortest;\n"
      "                    --max-size, --loop and --delay/--delays given win, with a\n"
      "                    warning for each rule they break. A size the target does not\n"
      "                    list and gives no byte limit for needs --max-size.\n"
      "    google-ads      at most 150 KB; animation at most 30 s, then stopped; slower\n"
      "                    than 5 frames per second (delay 3 or more)\n"
      "                    (Google Ads Help, \"Image ad requirements\")\n"
      "    iab             300x250, 728x90, 160x600: 150 KB; 320x50, 300x50: 50 KB;\n"
      "                    970x90: 200 KB; 970x250, 300x1050: 250 KB\n"
      "                    (IAB New Ad Portfolio, 2017)\n"
      "    amazon          animation at most 15 s, at most 3 plays; no byte limit here\n"
      "                    (Amazon Ads creative policies)\n"
      "  --poster FILE     also write a still picture (.png, .jpg or .jpeg) of one frame at\n"
      "                    the banner's size, fit and background, in full colour; {size}\n"
      "                    as in -o\n"
      "  --poster-frame N  the frame of --poster, from 0 (default 0)\n"
      "  --fit MODE        stretch (default), contain (whole picture, margins filled) or\n"
      "                    cover (fills the banner, the overflow cut off)\n"
      "  --background #rrggbb  margins of contain and what transparent pixels lie on\n"
      "                    (default #ffffff)\n"
      "  --delay N         every frame shows N tenths of a second (" +
      Range(kMinBannerDelay, kMaxBannerDelay) + ", default " + std::to_string(d.DelayTenths) +
      ")\n"
      "  --delays A,B,...  per picture, in tenths; the last value repeats\n"
      "  --loop N          loop count written to the file: 0 forever (default), N repeats\n"
      "                    (browsers play N+1 times)\n"
      "  --max-size SIZE   keep the file within SIZE (150KB, say; B, KB or MB, 1 KB =\n"
      "                    1000 bytes): the banner as the options below make it when it\n"
      "                    fits, else the best-looking one that fits, searching dither,\n"
      "                    lossy coding and up to --colors colours per frame (CIELAB\n"
      "                    palettes), weighing likeness of structure and colour\n"
      "  --colors N        colours per frame, " +
      Range(kMinBannerColors, kMaxBannerColors) + " (default " + std::to_string(d.Colors) +
      ")\n"
      "  --dither S        error diffusion strength: 0 to 100 percent or 0.0 to 1.0\n"
      "                    (default 100: full Floyd-Steinberg; 0: none)\n"
      "  --lossy N         lossy LZW: pixels may take a colour within N (RGB levels, 0 to\n"
      "                    255) that codes shorter (default 0: exact)\n"
      "  --refine N        N rounds of k-means on each frame's palette (0 to 16, default 0)\n"
      "  --palette KIND    how each frame's palette is chosen: octree (default) or lab\n"
      "                    (cut by colour difference in CIELAB, so that distinct hues keep\n"
      "                    colours of their own; the size search uses it)\n"
      "  --dry-run         print the size in bytes instead of writing a file\n"
      "  --threads N       worker threads (default: one per hardware thread; never changes\n"
      "                    the output)\n"
      "  -o FILE           output file; - writes the GIF to standard output\n"
      "info     prints the structure of a GIF file (--json: as one JSON object)\n"
      "frames   writes each frame's own pixels and colour table as OUTDIR/frame-NNN.bmp\n"
      "         --composed: writes instead what the animation shows once frame NNN is\n"
      "         painted (earlier frames, disposal, transparency), played once by the\n"
      "         preview's painter without waiting, as 24-bit OUTDIR/composed-NNN.bmp of the\n"
      "         logical screen's size; areas no frame has painted yet show the GIF's\n"
      "         background colour (its background index in the global colour table; white\n"
      "         without a global table); a frame without pixels ends the animation there\n" +
      CheckUsageText() +
      "\n"
      "exit status: 0 success, 1 failure, 2 wrong arguments\n";
  return text;
}

}  // namespace zazav
