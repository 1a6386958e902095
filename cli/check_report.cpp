/*
 * Turns a check report into words for people or into one JSON object. FormatCheckText writes a
 * header line with the overall verdict from CheckPasses and, when a target is set, its title. It
 * then writes one indented line per result from ResultText, followed by the warnings.
 * FormatCheckJson gives the same verdicts but with raw values and limits in place of phrases. When
 * the report carries an error, both formats report only that error and the file, and the JSON form
 * also reports the target. SecondsText renders hundredths of a second for both the result lines
 * and callers outside.
 */
#include "cli/check_report.h"

#include <cstdio>

#include "cli/json.h"

namespace zazav {

namespace {

const char* VerdictText(TCheckVerdict verdict) {
  switch (verdict) {
    case TCheckVerdict::cvPass:
      return "pass";
    case TCheckVerdict::cvFail:
      return "fail";
    case TCheckVerdict::cvMeasure:
      // cvMeasure falls out of the switch, so it and any value not listed read "measure".
      break;
  }
  return "measure";
}

// "3.3" frames per second for a delay in hundredths.
std::string FrameRateText(int64_t delayCentis) {
  // With a delay of 30 hundredths, 100/30 = 3.33 is printed as "3.3".
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", 100.0 / static_cast<double>(delayCentis));
  return text;
}

std::string PlaysText(const TBannerMeasures& m) {
  // With Plays 3 and LoopCount 2 this gives "3 (loop count 2)", and with Plays 0 it gives "forever
  // (...)"; a missing loop block and a loop count of 0 are told apart.
  if (m.Frames < 2) return "still picture";
  const std::string loop = !m.LoopCount        ? "no loop block"
                           : *m.LoopCount == 0 ? "loop count 0"
                                               : "loop count " + std::to_string(*m.LoopCount);
  return (m.Plays == 0 ? std::string("forever") : std::to_string(m.Plays)) + " (" + loop + ")";
}

// The words of one result: what it is, its value, and the limit it is held to.
std::string ResultText(const TCheckReport& report, const TCheckResult& r) {
  const TBannerMeasures& m = report.Measures;
  const bool limited = r.Limit.has_value();
  switch (r.Rule) {
    case TCheckRule::crFileSize:
      return "file size: " + std::to_string(m.FileBytes) + " bytes" +
             (limited ? ", at most " + std::to_string(*r.Limit) : "");
    case TCheckRule::crDimensions:
      return "dimensions: " + std::to_string(m.Width) + " x " + std::to_string(m.Height) + ", " +
             (r.Value == 1 ? "a standard size" : "not a standard size") +
             (report.Rules == nullptr || report.Rules->Sizes.empty()
                  ? std::string(" (IAB)")
                  : " for " + std::string(report.Rules->Title));
    case TCheckRule::crFrameCount:
      return "frames: " + std::to_string(m.Frames);
    case TCheckRule::crLoopDuration: {
      std::string text = "one loop: " + SecondsText(m.LoopCentis);
      // The note about short delays appears only for animations, since a still has no delays that
      // count.
      if (m.ShortDelayFrames > 0 && m.Frames > 1) {
        text += " (" + std::to_string(m.ShortDelayFrames) +
                (m.ShortDelayFrames == 1 ? " frame" : " frames") + " under " +
                SecondsText(kShortestShownDelay) + " counted as " + SecondsText(kShownShortDelay) +
                ", as browsers show them)";
      }
      return text;
    }
    case TCheckRule::crPlays:
      return "plays: " + PlaysText(m) + (limited ? ", at most " + std::to_string(*r.Limit) : "");
    case TCheckRule::crDuration:
      // A missing Value means the banner plays forever, so the whole animation has no length.
      return "whole animation: " + (r.Value ? SecondsText(*r.Value) : std::string("forever")) +
             (limited ? ", at most " + SecondsText(*r.Limit) : "");
    case TCheckRule::crFrameRate:
      return "fastest frame rate: " +
             (r.Value ? FrameRateText(*r.Value) + " per second (shortest delay " +
                            SecondsText(*r.Value) + ")"
                      : std::string("none (a still picture)")) +
             (limited ? ", slower than " + FrameRateText(*r.Limit) + " required" : "");
    case TCheckRule::crFlashes: {
      std::string text = "flashes: " + std::to_string(r.Value.value_or(0)) + " in the worst second";
      // The note appears when flashes were counted over fewer frames than the file has.
      if (m.Frames > 1 && m.FlashFramesMeasured < m.Frames) {
        text += " (over the first " + std::to_string(m.FlashFramesMeasured) + " of " +
                std::to_string(m.Frames) + " frames)";
      }
      return text + (limited ? ", at most " + std::to_string(*r.Limit) : "");
    }
  }
  // Reached only for a rule value that the switch does not list.
  return "";
}

}  // namespace

std::string SecondsText(int64_t centis) {
  // 250 gives "2.5 s", 205 gives "2.05 s" and 300 gives "3 s".
  std::string text = std::to_string(centis / 100);
  const int64_t rest = centis % 100;
  if (rest != 0) {
    text += '.';
    text += static_cast<char>('0' + rest / 10);
    // The second decimal is written only when it is not zero, so 250 does not become "2.50".
    if (rest % 10 != 0) text += static_cast<char>('0' + rest % 10);
  }
  return text + " s";
}

std::string FormatCheckText(const TCheckReport& report) {
  // An error replaces every result and warning with the single line "FILE: cannot be checked:
  // ERROR".
  if (!report.Error.empty()) return report.File + ": cannot be checked: " + report.Error + "\n";
  std::string s = report.File + ": " + (CheckPasses(report.Results) ? "pass" : "fail");
  if (report.Rules != nullptr && report.Rules->Target != TAdTarget::atNone) {
    s += std::string(" (") + report.Rules->Title + ")";
  }
  s += "\n";
  for (const TCheckResult& r : report.Results) {
    s += "  " + ResultText(report, r);
    // Results that are only measurements carry no ": pass" or ": fail" suffix.
    if (r.Verdict != TCheckVerdict::cvMeasure) s += std::string(": ") + VerdictText(r.Verdict);
    s += "\n";
  }
  for (const std::string& w : report.Warnings) s += "  warning: " + w + "\n";
  return s;
}

std::string FormatCheckJson(const TCheckReport& report) {
  TJsonWriter w;
  w.BeginObject();
  w.Key("file").String(report.File);
  w.Key("target");
  if (report.Rules != nullptr && report.Rules->Target != TAdTarget::atNone) {
    w.String(report.Rules->Name);
  } else {
    w.Null();
  }
  // An error object keeps "file" and "target", sets "passes" to false, and holds no measures.
  if (!report.Error.empty()) {
    w.Key("passes").Bool(false);
    w.Key("error").String(report.Error);
    w.EndObject();
    return w.Text() + "\n";
  }
  const TBannerMeasures& m = report.Measures;
  w.Key("passes").Bool(CheckPasses(report.Results));
  w.Key("width").Int(m.Width).Key("height").Int(m.Height);
  // LoopCount is optional, so a file without a loop block gives null here rather than 0.
  w.Key("loopCount").IntOrNull(m.LoopCount);
  w.Key("shortDelayFrames").Int(m.ShortDelayFrames);
  w.Key("flashFramesMeasured").Int(m.FlashFramesMeasured);
  w.Key("results").BeginArray();
  for (const TCheckResult& r : report.Results) {
    w.BeginObject();
    w.Key("id").String(CheckRuleId(r.Rule));
    w.Key("value").IntOrNull(r.Value);
    w.Key("limit").IntOrNull(r.Limit);
    w.Key("verdict").String(VerdictText(r.Verdict));
    w.EndObject();
  }
  w.EndArray();
  w.Key("warnings").BeginArray();
  for (const std::string& message : report.Warnings) w.String(message);
  w.EndArray();
  w.EndObject();
  return w.Text() + "\n";
}

}  // namespace zazav
