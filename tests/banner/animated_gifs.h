// Small animated GIFs written in memory for the check's tests: frames of one colour each, over a
// black and white global colour table.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "gif/gif_writer.h"
#include "platform/stream.h"

namespace zazav {

struct TTestFrame {
  int Left = 0, Top = 0, Width = 0, Height = 0;  // a Width of 0: the whole screen
  uint8_t Index = 0;                             // 0 black, 1 white
  uint16_t Delay = 10;                           // hundredths of a second
  int Disposal = 1;
};

struct TTestAnimation {
  int Width = 130, Height = 130;
  std::optional<uint16_t> Loop = 0;  // none: no loop block
  std::vector<TTestFrame> Frames;
  // Extensions of these labels, each with one data sub-block, in front of every frame.
  std::vector<uint8_t> ExtraLabels;
};

inline std::vector<uint8_t> WriteTestAnimation(const TTestAnimation& a) {
  TMemoryStream stream;
  TGIFScreen screen;
  screen.Width = a.Width;
  screen.Height = a.Height;
  screen.GlobalColors = {{0, 0, 0}, {255, 255, 255}};
  TGIFWriter writer(stream, screen);
  if (a.Loop) writer.WriteLoopExtension(*a.Loop);
  for (const TTestFrame& f : a.Frames) {
    for (uint8_t label : a.ExtraLabels) {
      const uint8_t body[] = {3, 0x2C, 0x3B, 0x21, 0};
      writer.WriteExtension(label, body);
    }
    TGIFGraphicControl control;
    control.DelayHundredths = f.Delay;
    control.Disposal = f.Disposal;
    writer.WriteGraphicControl(control);
    TGIFFrameLayout layout;
    layout.Left = f.Left;
    layout.Top = f.Top;
    layout.Width = f.Width > 0 ? f.Width : a.Width;
    layout.Height = f.Width > 0 ? f.Height : a.Height;
    const std::vector<uint8_t> pixels(static_cast<size_t>(layout.Width) * layout.Height, f.Index);
    writer.WriteImage(layout, pixels.data(), 1);
  }
  writer.Finish();
  return stream.Bytes();
}

// count whole-screen frames, black and white in turn, each shown delay hundredths.
inline TTestAnimation Alternation(uint16_t delay, int count = 2, std::optional<uint16_t> loop = 0) {
  TTestAnimation a;
  a.Loop = loop;
  for (int i = 0; i < count; ++i) {
    TTestFrame f;
    f.Index = static_cast<uint8_t>(i % 2);
    f.Delay = delay;
    a.Frames.push_back(f);
  }
  return a;
}

}  // namespace zazav
