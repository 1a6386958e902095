#include "cli/arguments.h"

#include <cstddef>

#include "banner/banner_composer.h"

namespace zazav {

namespace {

// Takes the value of an option given either as "--name=value" or as "--name value".
class TArgCursor {
 public:
  explicit TArgCursor(const std::vector<std::string>& args) : args_(args) {}

  bool AtEnd() const { return pos_ >= args_.size(); }
  const std::string& Next() { return args_[pos_++]; }

  // When arg is the option (alone or with "=value"), stores its value and returns true.
  bool Option(const std::string& arg, const char* longName, const char* shortName,
              std::string& value) {
    const std::string name = longName;
    if (arg == name || (shortName != nullptr && arg == shortName)) {
      if (AtEnd()) throw EUsageError("option " + arg + " needs a value");
      value = Next();
      return true;
    }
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

bool IsHelp(const std::string& arg) {
  return arg == "--help" || arg == "-h" || arg == "help";
}

TComposeOptions ParseCompose(TArgCursor& cursor) {
  TComposeOptions options;
  bool onlyPictures = false;
  bool outputGiven = false;
  while (!cursor.AtEnd()) {
    const std::string& arg = cursor.Next();
    std::string value;
    if (onlyPictures || arg.empty() || arg[0] != '-' || arg == "-") {
      options.Pictures.push_back(arg);
    } else if (arg == "--") {
      onlyPictures = true;
    } else if (cursor.Option(arg, "--size", nullptr, value)) {
      if (!ParseBannerSize(value, options.Width, options.Height)) {
        throw EUsageError("bad --size '" + value + "': expected WxH, each side " +
                          std::to_string(kMinBannerSide) + " to " + std::to_string(kMaxBannerSide) +
                          " (130x130, 90x90 or custom)");
      }
    } else if (cursor.Option(arg, "--delay", nullptr, value)) {
      if (!ParseBoundedInt(value, kMinBannerDelay, kMaxBannerDelay, options.DelayTenths)) {
        throw EUsageError("bad --delay '" + value + "': expected tenths of a second, " +
                          std::to_string(kMinBannerDelay) + " to " +
                          std::to_string(kMaxBannerDelay));
      }
    } else if (cursor.Option(arg, "--threads", nullptr, value)) {
      if (!ParseBoundedInt(value, 1, kMaxBannerThreads, options.Threads)) {
        throw EUsageError("bad --threads '" + value + "': expected 1 to " +
                          std::to_string(kMaxBannerThreads));
      }
    } else if (cursor.Option(arg, "--output", "-o", value)) {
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
  if (!outputGiven) throw EUsageError("compose needs an output file: -o OUT.gif");
  if (options.Pictures.empty()) throw EUsageError("compose needs at least one picture");
  return options;
}

// Splits the remaining arguments into plain operands and the flags listed in allowedFlags.
std::vector<std::string> Operands(TArgCursor& cursor, const char* command,
                                  const std::vector<std::string>& allowedFlags,
                                  std::vector<std::string>& flags) {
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
      for (const std::string& f : allowedFlags) known = known || f == arg;
      if (!known) throw EUsageError("unknown option '" + arg + "' for " + command);
      flags.push_back(arg);
    }
  }
  return operands;
}

}  // namespace

bool ParseBoundedInt(const std::string& text, int low, int high, int& value) {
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

bool ParseBannerSize(const std::string& text, int& width, int& height) {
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

TCliArguments ParseCliArguments(const std::vector<std::string>& args) {
  TCliArguments result;
  TArgCursor cursor(args);
  if (cursor.AtEnd()) throw EUsageError("no command given");
  const std::string command = cursor.Next();
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") return result;  // ccHelp
  }
  if (IsHelp(command)) return result;
  if (command == "compose") {
    result.Command = TCliCommand::ccCompose;
    result.Compose = ParseCompose(cursor);
  } else if (command == "info") {
    result.Command = TCliCommand::ccInfo;
    std::vector<std::string> flags;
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
  } else {
    throw EUsageError("unknown command '" + command + "'");
  }
  return result;
}

const char* UsageText() {
  return "usage:\n"
         "  zazav-cli compose [--size 130x130|90x90|WxH] [--delay N] [--threads N] -o OUT.gif "
         "IMAGE...\n"
         "  zazav-cli info FILE.gif [--json]\n"
         "  zazav-cli frames [--composed] FILE.gif OUTDIR\n"
         "\n"
         "compose  makes a looping banner of up to 40 pictures (.bmp, .jpg, .jpeg, .gif), each\n"
         "         stretched to the banner size (each side 90 to 999, default 130x130) and shown\n"
         "         for N tenths of a second (1 to 99, default 3); --threads defaults to the\n"
         "         number of hardware threads and never changes the output\n"
         "info     prints the structure of a GIF file (--json: as one JSON object)\n"
         "frames   writes each frame's own pixels and colour table as OUTDIR/frame-NNN.bmp\n"
         "         --composed: writes instead what the animation shows once frame NNN is\n"
         "         painted (earlier frames, disposal, transparency), played once by the\n"
         "         preview's painter without waiting, as 24-bit OUTDIR/composed-NNN.bmp of the\n"
         "         logical screen's size; areas no frame has painted yet show the GIF's\n"
         "         background colour (its background index in the global colour table; white\n"
         "         without a global table); a frame without pixels ends the animation there\n"
         "\n"
         "exit status: 0 success, 1 failure, 2 wrong arguments\n";
}

}  // namespace zazav
