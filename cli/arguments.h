// Command-line parsing of zazav-cli: the three commands and their options.
#pragma once

#include <string>
#include <vector>

#include "platform/exceptions.h"

namespace zazav {

// Wrong arguments: the command prints the message and the usage text and exits with status 2.
class EUsageError : public Exception {
 public:
  using Exception::Exception;
};

enum class TCliCommand { ccHelp, ccCompose, ccInfo, ccFrames };

struct TComposeOptions {
  int Width = 130;
  int Height = 130;
  int DelayTenths = 3;
  int Threads = 0;  // 0: one per hardware thread
  std::string Output;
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

struct TCliArguments {
  TCliCommand Command = TCliCommand::ccHelp;
  TComposeOptions Compose;
  TInfoOptions Info;
  TFramesOptions Frames;
};

// Parses the arguments that follow the program name. Fails with EUsageError.
TCliArguments ParseCliArguments(const std::vector<std::string>& args);

// "WxH" (or "WXH") with each side a decimal number from 90 to 999; false otherwise.
bool ParseBannerSize(const std::string& text, int& width, int& height);

// A whole decimal number in [low, high]; false otherwise (no sign, no spaces, no overflow).
bool ParseBoundedInt(const std::string& text, int low, int high, int& value);

// The short usage text, ending in a newline.
const char* UsageText();

}  // namespace zazav
