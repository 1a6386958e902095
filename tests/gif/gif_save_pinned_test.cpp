// Saving what the reader reads writes the same bytes as it always has: the saved bytes of every
// file of the corpus (LZW and run-length coded), of a hand-made file full of unusual blocks, and of
// an image built in memory are pinned by their hashes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "gif/extensions.h"
#include "gif/gif_image.h"
#include "gif_model_helpers.h"
#include "platform/stream.h"
#include "support/corpus.h"

namespace zazav {
namespace {

using testing::Bytes;
using testing::Descriptor;
using testing::Header;
using testing::Load;
using testing::OnePixelData;
using testing::Save;
using testing::Str;
using testing::operator+;

uint64_t Fnv1a(const Bytes& bytes) {
  uint64_t hash = 1469598103934665603ull;
  for (uint8_t b : bytes) {
    hash ^= b;
    hash *= 1099511628211ull;
  }
  return hash;
}

// A GIF87a-versioned file whose blocks are all unusual: an aspect ratio and a 3-colour global
// table, a comment and a plain text block, an application block of 12 identifier bytes, a loop
// block with a buffering size, the other loop identifier, a control block with odd block size and
// terminator, a descriptor with reserved bits and interlacing, a local table of 3 colours, and a
// comment after the last image.
Bytes UnusualBlocks() {
  Bytes header = Header(3, 2, 0x81 | 0x30, "87a");
  header[12] = 49;  // aspect ratio
  const Bytes global = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
  const Bytes comment = Bytes{0x21, 0xFE, 3} + Str("abc") + Bytes{2} + Str("de") + Bytes{0};
  const Bytes text =
      Bytes{0x21, 0x01, 12, 1, 0, 2, 0, 3, 0, 4, 0, 8, 9, 1, 0, 2} + Str("hi") + Bytes{0};
  const Bytes app12 = Bytes{0x21, 0xFF, 12} + Str("ZAZAVAPP1.0X") + Bytes{2, 7, 8, 1, 9, 0};
  const Bytes loop =
      Bytes{0x21, 0xFF, 11} + Str("NETSCAPE2.0") + Bytes{3, 1, 0x10, 0x27, 5, 2, 1, 2, 3, 4, 0};
  const Bytes animexts = Bytes{0x21, 0xFF, 11} + Str("ANIMEXTS1.0") + Bytes{3, 1, 2, 1, 0};
  const Bytes control = {0x21, 0xF9, 5, 0xE5, 7, 0, 1, 3};
  const Bytes frame1 = Descriptor(3, 2, 0x40 | 0x18) + OnePixelData();
  const Bytes frame2 = Descriptor(1, 1, 0x80 | 0x40 | 0x20 | 0x01) +
                       Bytes{9, 9, 9, 8, 8, 8, 7, 7, 7, 0, 0, 0} + OnePixelData();
  const Bytes trailingComment = Bytes{0x21, 0xFE, 1} + Str("z") + Bytes{0};
  return header + global + comment + text + app12 + loop + animexts + control + frame1 + frame2 +
         trailingComment + Bytes{0x3B};
}

// An image built in memory: a global table of 5 colours, an interlaced frame on it and a frame of
// 3 local colours with a control block.
Bytes BuiltImage() {
  TGIFImage image;
  for (int k = 0; k < 5; ++k) image.ScreenColorMap().AppendColor(RGBColor(uint8_t(40 * k), 1, 2));
  auto first = std::make_unique<TGIFSubImage>(&image);
  first->SetPlacement(0, 0, 7, 9);
  first->SetInterlaced(true);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 7; ++x) first->PixelRow(y)[x] = uint8_t((x * y) % 5);
  }
  image.AddFrame(std::move(first));
  auto second = std::make_unique<TGIFSubImage>(&image);
  second->SetPlacement(2, 3, 4, 4);
  for (int k = 0; k < 3; ++k) second->LocalColorMap().AppendColor(RGBColor(uint8_t(k), 200, 7));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) second->PixelRow(y)[x] = uint8_t((x + 2 * y) % 3);
  }
  auto* control = new TGIFGraphicControlExtension(second.get());
  second->Extensions().Append(std::unique_ptr<TGIFExtension>(control));
  control->SetDelayTime(300);
  control->SetDisposalMethod(2);
  control->SetTransparentColorFlag(true);
  control->SetTransparentColorIndex(2);
  image.AddFrame(std::move(second));
  return Save(image);
}

Bytes Resaved(const Bytes& bytes, TGIFEncoding encoding) {
  TGIFImage image;
  image.SetEncoding(encoding);
  Load(image, bytes);
  return Save(image);
}

Bytes FileBytes(const std::filesystem::path& path) {
  TFileStream stream(path.string(), TFileMode::fmOpenRead);
  Bytes bytes(static_cast<size_t>(stream.Size()));
  stream.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

TEST(GIFSavedBytes, StayAsPinned) {
  std::map<std::string, Bytes> saved;
  for (const auto& path : GifSuiteFiles()) {
    const Bytes bytes = FileBytes(path);
    const std::string name = path.filename().string();
    saved[name] = Resaved(bytes, TGIFEncoding::enLZW);
    saved[name + " rle"] = Resaved(bytes, TGIFEncoding::enRunLength);
  }
  saved["unusual blocks"] = Resaved(UnusualBlocks(), TGIFEncoding::enLZW);
  saved["built image"] = BuiltImage();

  const std::map<std::string, uint64_t> pinned = {
      {"animated_loop.gif", 0x1fea43f1b1b050f8ull},
      {"animated_loop.gif rle", 0x8912b7780db5bfb4ull},
      {"animated_loop_interlaced.gif", 0x6805b8f641479290ull},
      {"animated_loop_interlaced.gif rle", 0x9394a052e16d1b1cull},
      {"animated_loop_variable_delay.gif", 0x7c24aa0374e20fe6ull},
      {"animated_loop_variable_delay.gif rle", 0xe99c30d65fda0ae6ull},
      {"animated_noloop.gif", 0xb8fdf2f12015fb1eull},
      {"animated_noloop.gif rle", 0xe01e265e2ed773f6ull},
      {"animated_transparent_firstframerestoreprev_loop.gif", 0x7be0bfdd84f72f47ull},
      {"animated_transparent_firstframerestoreprev_loop.gif rle", 0x4e3b396bdca8df22ull},
      {"animated_transparent_frame_norestore_loop.gif", 0x5d15770e90e39240ull},
      {"animated_transparent_frame_norestore_loop.gif rle", 0x41c8b052cb230b8full},
      {"animated_transparent_frame_restorebackground_loop.gif", 0x07da1bf421a8e724ull},
      {"animated_transparent_frame_restorebackground_loop.gif rle", 0x4a2780ba781490d3ull},
      {"animated_transparent_frame_restoreprev_loop.gif", 0x9d5019d8eb0c9368ull},
      {"animated_transparent_frame_restoreprev_loop.gif rle", 0xabc7767761e94d87ull},
      {"animated_transparent_loop.gif", 0x1ae29e1abe22fc5bull},
      {"animated_transparent_loop.gif rle", 0x9e8edcc024036d7eull},
      {"animated_transparent_loop_frames_out_of_bounds.gif", 0xb991841238b53563ull},
      {"animated_transparent_loop_frames_out_of_bounds.gif rle", 0x91974951e290fc88ull},
      {"animated_transparent_restoreprev_loop.gif", 0x8d62ff42f3e5618full},
      {"animated_transparent_restoreprev_loop.gif rle", 0xeb5167be8934ab0aull},
      {"built image", 0x02e1afce69110282ull},
      {"static_nontransparent.gif", 0x97993f00497cf1aeull},
      {"static_nontransparent.gif rle", 0xe772483ded118901ull},
      {"static_transparent.gif", 0x893dcfe336add17full},
      {"static_transparent.gif rle", 0xdc2a7f0cec5cacadull},
      {"unusual blocks", 0xf0040157b22881f9ull},
  };
  std::string table;
  for (const auto& [name, bytes] : saved) {
    char line[160];
    std::snprintf(line, sizeof line, "      {\"%s\", 0x%016llxull},\n", name.c_str(),
                  static_cast<unsigned long long>(Fnv1a(bytes)));
    table += line;
    const auto it = pinned.find(name);
    EXPECT_TRUE(it != pinned.end() && it->second == Fnv1a(bytes)) << name;
  }
  EXPECT_EQ(pinned.size(), saved.size());
  if (HasFailure()) std::printf("The saved bytes now hash as:\n%s", table.c_str());
}

}  // namespace
}  // namespace zazav
