/*
 * Tests the byte layout the writer produces and how the reader handles well-formed, odd and
 * damaged streams. Helpers build headers, descriptors and one-pixel frames, Save and Load move
 * images through memory, and Hex formats written bytes for comparison. Extension tests read raw
 * extension bytes into a fresh frame's list, then check the kind chosen, the bytes written back
 * and any warnings. The registries map labels and application identifiers to kinds. The last test
 * feeds every truncation and many one-byte changes of a saved animation to the reader, which must
 * end in frames or a GIFException.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gif/codec/gif_stream.h"
#include "gif/extensions.h"
#include "gif/gif_image.h"
#include "gif_model_helpers.h"
#include "platform/exceptions.h"

namespace zazav {
namespace {

using testing::Bytes;
using testing::Descriptor;
using testing::ErrorOf;
using testing::Header;
using testing::Load;
using testing::MakeIndexed8;
using testing::OnePixelData;
using testing::OnePixelFrame;
using testing::Save;
using testing::Str;
using testing::WarningLog;
using testing::operator+;

// A frame of w × h with `colors` local colours and pixels (x + y) % colors.
TGIFSubImage& AddPlainFrame(TGIFImage& image, int w, int h, int colors) {
  auto frame = std::make_unique<TGIFSubImage>(&image);
  frame->SetPlacement(0, 0, w, h);
  for (int k = 0; k < colors; ++k) frame->LocalColorMap().AppendColor(RGBColor(uint8_t(k), 9, 9));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) frame->PixelRow(y)[x] = uint8_t((x + y) % colors);
  }
  // The reference is taken before the unique_ptr moves into the image, which then owns the frame.
  TGIFSubImage& result = *frame;
  image.AddFrame(std::move(frame));
  return result;
}

// Formats bytes [from, from + count) as upper-case two-digit hex separated by spaces, stopping
// early at the end of the data.
std::string Hex(const Bytes& bytes, size_t from, size_t count) {
  std::string s;
  // Holds two digits, a space and the terminating NUL.
  char buf[4];
  for (size_t i = from; i < from + count && i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02X ", bytes[i]);
    s += buf;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

TEST(GIFLayout, VersionAndPackedBytes) {
  TGIFImage image;
  TGIFSubImage& frame = AddPlainFrame(image, 3, 2, 4);
  Bytes bytes = Save(image);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF87a");
  EXPECT_EQ(Hex(bytes, 6, 7), "03 00 02 00 11 00 00");  // no global table; resolution 1, size 1
  // The descriptor holds separator 0x2C, position 0,0, size 3 × 2, and packed 0x81. That packed
  // value is the local table flag plus size field 1, so 2^(1+1) = 4 entries.
  EXPECT_EQ(Hex(bytes, 13, 10), "2C 00 00 00 00 03 00 02 00 81");
  // The local table (4 entries of 3 bytes), then the image data: code size 2, sub-blocks up to
  // the terminator, and the trailer as the last byte.
  EXPECT_EQ(Hex(bytes, 23, 12), "00 09 09 01 09 09 02 09 09 03 09 09");
  ASSERT_GT(bytes.size(), 36u);
  // The LZW minimum code size is 2 for a 4-colour table.
  EXPECT_EQ(bytes[35], 2);
  size_t at = 36;
  while (at < bytes.size() && bytes[at] != 0) at += 1 + bytes[at];
  EXPECT_EQ(at + 2, bytes.size());
  EXPECT_EQ(bytes.back(), 0x3B);

  // A control extension needs the later version, so the signature changes.
  frame.Extensions().Append(std::make_unique<TGIFGraphicControlExtension>(&frame));
  bytes = Save(image);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");

  // Only frames choose the version; with all tables empty both 3-bit fields hold 7.
  TGIFImage bare;
  auto empty = std::make_unique<TGIFSubImage>(&bare);
  empty->SetPlacement(0, 0, 1, 1);
  bare.AddFrame(std::move(empty));
  bare.ScreenHeader().SetPixelAspectRatio(49);
  bytes = Save(bare);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF87a");
  // The packed byte is 0x77: colour resolution 7 and size field 7, with the global table flag
  // clear.
  EXPECT_EQ(bytes[10], 0x77);
}

TEST(GIFLayout, SavingNoFramesFailsBetweenProgressReports) {
  TGIFImage image;
  std::vector<std::string> progress;
  image.OnProgress = [&](TPersistent*, TProgressStage stage, int percent, bool redraw, const TRect&,
                         const std::string& message) {
    progress.push_back(std::to_string(int(stage)) + ":" + std::to_string(percent) + ":" +
                       std::to_string(redraw) + ":" + message);
  };
  // Saving no frames fails with a version error, yet progress still reports its start and an end
  // at 0 percent with redraw set.
  EXPECT_EQ(ErrorOf([&] { Save(image); }), "Unsupported GIF version");
  EXPECT_EQ(progress, (std::vector<std::string>{"0:0:0:Saving...", "2:0:1:Saving..."}));
}

// The banner path: reduced 8-bit bitmaps, a loop block on frame 0 and a delay on every frame.
TEST(GIFLayout, BannerRoundTrip) {
  TGIFImage image;
  for (int f = 0; f < 3; ++f) {
    auto owner = MakeIndexed8(30, 20, 256, [f](int x, int y) { return (x * 3 + y * 5 + f) & 255; });
    image.AddFrame(*owner);
  }
  auto loop = std::make_unique<TGIFAppExtNSLoop>(image.Frames().FrameAt(0));
  image.Frames().FrameAt(0)->Extensions().Append(std::move(loop));
  for (int f = 0; f < 3; ++f) {
    TGIFSubImage* frame = image.Frames().FrameAt(f);
    auto gce = std::make_unique<TGIFGraphicControlExtension>(frame);
    gce->SetDelayTime(30);
    frame->Extensions().Append(std::move(gce));
  }
  std::vector<int> saving;
  image.OnProgress = [&](TPersistent*, TProgressStage stage, int percent, bool, const TRect&,
                         const std::string&) {
    if (stage == TProgressStage::psRunning) saving.push_back(percent);
  };
  const Bytes bytes = Save(image);
  // There is one running report per frame: 1/3, 2/3 and 3/3 round to 33, 67 and 100.
  EXPECT_EQ(saving, (std::vector<int>{33, 67, 100}));
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
  EXPECT_EQ(Hex(bytes, 6, 7), "1E 00 14 00 77 00 00");  // depth 8 told by the frames
  // Frame 0 starts with the loop block (count 0), then the control extension with delay 30 (0x1E).
  // Then comes a descriptor whose packed 0x87 announces a 256-entry local table.
  const Bytes frame0 =
      Bytes{0x21, 0xFF, 0x0B} + Str("NETSCAPE2.0") + Bytes{0x03, 0x01, 0x00, 0x00, 0x00} +
      Bytes{0x21, 0xF9, 0x04, 0x00, 0x1E, 0x00, 0x00, 0x00} + Descriptor(30, 20, 0x87);
  EXPECT_EQ(Bytes(bytes.begin() + 13, bytes.begin() + 13 + long(frame0.size())), frame0);

  TGIFImage read;
  WarningLog log;
  log.Attach(read);
  Load(read, bytes);
  EXPECT_TRUE(log.messages.empty());
  ASSERT_EQ(read.Frames().Count(), 3);
  EXPECT_EQ(read.Width(), 30);
  for (int f = 0; f < 3; ++f) {
    TGIFSubImage* a = image.Frames().FrameAt(f);
    TGIFSubImage* b = read.Frames().FrameAt(f);
    ASSERT_EQ(b->PixelDataSize(), 600);
    EXPECT_EQ(0, std::memcmp(a->PixelData(), b->PixelData(), 600));
    EXPECT_EQ(b->LocalColorMap().Count(), 256);
    ASSERT_NE(b->ControlExtension(), nullptr);
    EXPECT_EQ(b->ControlExtension()->DelayTime(), 30);
  }
  auto* readLoop = dynamic_cast<TGIFAppExtNSLoop*>(read.Frames().FrameAt(0)->ExtensionAt(0));
  ASSERT_NE(readLoop, nullptr);
  EXPECT_EQ(readLoop->LoopCount, 0);
  // Saving the reloaded image must reproduce the same bytes.
  EXPECT_EQ(Save(read), bytes);
}

TEST(GIFLayout, ReaderToleratesPrefixesVersionsZerosAndMissingTrailer) {
  const Bytes gif =
      Header(1, 1, 0, "12x") + Bytes{0, 0} + OnePixelFrame() + Bytes{0, 0} + OnePixelFrame();
  // Zero bytes between blocks, a four-byte prefix before the signature and an optional trailer are
  // all read without warnings.
  for (const Bytes& bytes : {gif, Str("junk") + gif, gif + Bytes{0x3B}}) {
    TGIFImage image;
    WarningLog log;
    log.Attach(image);
    Load(image, bytes);
    EXPECT_EQ(image.Frames().Count(), 2);
    EXPECT_TRUE(log.messages.empty());
  }
  TGIFImage image;
  // An eight-byte prefix is not accepted.
  EXPECT_EQ(ErrorOf([&] { Load(image, Str("junkjunk") + gif); }), "Invalid GIF signature");
  // A signature followed by only two bytes of screen descriptor ends too early.
  EXPECT_EQ(ErrorOf([&] { Load(image, Str("GIF89a") + Bytes{1, 0}); }), "Premature end of data");
}

TEST(GIFLayout, UnknownBlockWarnsTwiceAndKeepsEarlierFrames) {
  // The byte 0x99 is no block type. Reading stops there with two warnings, keeping the frame
  // before it and dropping the one after.
  const Bytes bytes = Header(1, 1) + OnePixelFrame() + Bytes{0x99} + OnePixelFrame() + Bytes{0x3B};
  TGIFImage image;
  WarningLog log;
  log.Attach(image);
  Load(image, bytes);
  EXPECT_EQ(image.Frames().Count(), 1);
  EXPECT_EQ(log.messages,
            (std::vector<std::string>{"Unknown GIF block type", "Invalid Image trailer"}));
}

TEST(GIFLayout, DescriptorBehindABadIntroducerIsWrittenAsADescriptor) {
  const Bytes comment{0x21, 0xFE, 0x00};
  // 0x77 stands where the 0x2C separator belongs. The reader warns, reads a descriptor anyway, and
  // the writer emits the separator. So only offset 13 + 3 differs: 13 header bytes, then the
  // 3-byte comment.
  const Bytes bytes = Header(1, 1) + comment + Bytes{0x77, 0, 0, 0, 0, 1, 0, 1, 0, 0x80} +
                      Bytes{0, 0, 0, 1, 1, 1} + OnePixelData() + Bytes{0x3B};
  TGIFImage image;
  WarningLog log;
  log.Attach(image);
  Load(image, bytes);
  EXPECT_EQ(log.messages, std::vector<std::string>{"Invalid extension introducer"});
  ASSERT_EQ(image.Frames().Count(), 1);
  Bytes expected = bytes;
  expected[13 + 3] = 0x2C;
  EXPECT_EQ(Save(image), expected);
}

TEST(GIFLayout, InterlaceKeptOnlyWithoutALocalTable) {
  // Packed 0xC0 sets a local table of 2 and interlace, while 0x40 sets interlace alone.
  const Bytes withLocal = Header(1, 1) + Descriptor(1, 1, 0xC0) + Bytes{1, 2, 3, 4, 5, 6} +
                          OnePixelData() + Bytes{0x3B};
  const Bytes withGlobal = Header(1, 1, 0x80) + Bytes{1, 2, 3, 4, 5, 6} + Descriptor(1, 1, 0x40) +
                           OnePixelData() + Bytes{0x3B};
  TGIFImage image;
  Load(image, withLocal);
  EXPECT_TRUE(image.Frames().FrameAt(0)->IsInterlaced());
  // With a local table the frame reads as interlaced but is written with 0x80, the interlace bit
  // cleared.
  EXPECT_EQ(Save(image)[13 + 9], 0x80);
  Load(image, withGlobal);
  const Bytes written = Save(image);
  EXPECT_EQ(written[10], 0x80);  // global table of 2, resolution 0
  // With only a global table, 0x40 is written back, and all bytes after the signature match the
  // input.
  EXPECT_EQ(written[19 + 9], 0x40);
  EXPECT_EQ(Bytes(written.begin() + 6, written.end()),
            Bytes(withGlobal.begin() + 6, withGlobal.end()));
}

TEST(GIFLayout, TrailingExtensionsBecomeAnImagelessFrame) {
  const Bytes comment = Bytes{0x21, 0xFE, 0x03} + Str("abc") + Bytes{0x00};
  // The comment after the last image becomes a frame with no pixels, so both Save and Assign
  // reproduce the input exactly.
  const Bytes bytes = Header(1, 1) + OnePixelFrame() + comment + Bytes{0x3B};
  TGIFImage image;
  Load(image, bytes);
  ASSERT_EQ(image.Frames().Count(), 2);
  EXPECT_TRUE(image.Frames().FrameAt(1)->IsEmpty());
  EXPECT_EQ(image.Frames().FrameAt(1)->Extensions().Count(), 1);
  EXPECT_EQ(Save(image), bytes);
  TGIFImage copy;
  copy.Assign(&image);
  EXPECT_EQ(Save(copy), bytes);
}

TEST(GIFLayout, ZeroSizedFramesTakeTheScreenSize) {
  TGIFImage image;
  WarningLog log;
  log.Attach(image);
  // A 0 × 5 descriptor on a 3 × 2 screen warns once and ends up 3 × 2 with 6 pixel bytes.
  Load(image, Header(3, 2) + Descriptor(0, 5, 0x80) + Bytes{0, 0, 0, 1, 1, 1} + OnePixelData());
  EXPECT_EQ(log.messages, std::vector<std::string>{"Image exceeds Logical Screen size"});
  EXPECT_EQ(image.Frames().FrameAt(0)->ImageWidth(), 3);
  EXPECT_EQ(image.Frames().FrameAt(0)->ImageHeight(), 2);
  EXPECT_EQ(image.Frames().FrameAt(0)->PixelDataSize(), 6);

  // On a 0 × 0 screen such a frame stays empty: nothing is allocated.
  Load(image, Header(0, 0) + Descriptor(0, 0, 0x80) + Bytes{0, 0, 0, 1, 1, 1} + OnePixelData() +
                  Bytes{0x3B});
  ASSERT_EQ(image.Frames().Count(), 1);
  EXPECT_TRUE(image.Frames().FrameAt(0)->IsEmpty());
  EXPECT_EQ(image.Frames().FrameAt(0)->PixelDataSize(), 0);
}

TEST(GIFLayout, OversizedFramesFailBeforeAllocation) {
  TGIFImage image;
  EXPECT_EQ(
      ErrorOf([&] { Load(image, Header(1, 1) + Descriptor(20000, 20000, 0) + OnePixelData()); }),
      "Image dimensions too large");
  // Many frames that fit one by one still cannot exceed the image budget.
  Bytes many = Header(1, 1);
  // Each 10000 × 9000 frame passes the per-frame limit, and each carries only a code size and an
  // empty sub-block chain. Together they exceed the image budget, so the read fails after at most
  // four frames are kept.
  for (int i = 0; i < 6; ++i) many = many + Descriptor(10000, 9000, 0) + Bytes{0x02, 0x00};
  EXPECT_EQ(ErrorOf([&] { Load(image, many); }), "Image dimensions too large");
  EXPECT_LE(image.Frames().Count(), 4);
}

TEST(GIFLayout, FailedReadRewindsAndKeepsFramesSoFar) {
  // An extension of a label no kind reads whose sub-blocks run past the end of the data.
  const Bytes bytes = Header(1, 1) + OnePixelFrame() + Bytes{0x21, 0x02, 0x05, 1, 2};
  TGIFImage image;
  TMemoryStream stream(bytes);
  std::vector<int> ends;
  image.OnProgress = [&](TPersistent*, TProgressStage stage, int percent, bool, const TRect&,
                         const std::string& message) {
    EXPECT_EQ(message, "Loading...");
    if (stage == TProgressStage::psEnding) ends.push_back(percent);
  };
  EXPECT_EQ(ErrorOf([&] { image.LoadFromStream(stream); }), "Premature end of data");
  // A failed load puts the stream back at its start, yet the frame read before the failure stays
  // in the image.
  EXPECT_EQ(stream.Position(), 0);
  EXPECT_EQ(image.Frames().Count(), 1);
  EXPECT_EQ(ends, std::vector<int>{0});
}

TEST(GIFLayout, TextBlocks) {
  // Each line becomes sub-blocks of at most 255 bytes, empty lines add nothing, and one zero byte
  // ends the data. Reading yields one string per sub-block and cuts a string at an embedded NUL,
  // so "a\0b" reads back as "a".
  struct Case {
    std::vector<std::string> lines;
    std::vector<size_t> blockSizes;
    std::vector<std::string> readBack;
  } cases[] = {
      {{"abc", ""}, {3}, {"abc"}},
      {{std::string(255, 'x')}, {255}, {std::string(255, 'x')}},
      {{std::string(256, 'y')}, {255, 1}, {std::string(255, 'y'), "y"}},
      {{std::string(600, 'z')}, {255, 255, 90}, {}},
      {{std::string("a\0b", 3)}, {3}, {"a"}},
  };
  for (const Case& c : cases) {
    TMemoryStream stream;
    WriteTextBlocks(stream, c.lines);
    const Bytes& bytes = stream.Bytes();
    size_t at = 0;
    for (size_t size : c.blockSizes) {
      ASSERT_LT(at, bytes.size());
      EXPECT_EQ(bytes[at], size);
      at += size + 1;
    }
    // After the listed blocks only the zero terminator may remain.
    ASSERT_EQ(at + 1, bytes.size());
    EXPECT_EQ(bytes[at], 0);
    if (c.readBack.empty()) continue;
    stream.SetPosition(0);
    // Starting with "old" shows that reading replaces the list instead of appending.
    std::vector<std::string> lines{"old"};
    ReadTextBlocks(stream, lines);
    EXPECT_EQ(lines, c.readBack);
  }
}

// ---- extensions ----

Bytes ExtensionBytes(TGIFExtension& extension) {
  // Writes one extension to a fresh stream and returns its bytes, introducer included.
  TMemoryStream stream;
  extension.WriteTo(stream);
  return stream.Bytes();
}

// Reads extension bytes in front of a trailer into a fresh frame; returns the frame's list.
struct ReadResult {
  TGIFImage image;
  WarningLog log;
  std::unique_ptr<TGIFSubImage> frame;
  std::string error;
};
// The result lives on the heap and is handed back whole, so the frame's pointer to the image stays
// valid. The read error is caught as a string, which is empty when the read succeeds.
std::unique_ptr<ReadResult> ReadExtensions(const Bytes& bytes) {
  auto r = std::make_unique<ReadResult>();
  r->log.Attach(r->image);
  r->frame = std::make_unique<TGIFSubImage>(&r->image);
  TMemoryStream stream(bytes);
  r->error = ErrorOf([&] { r->frame->Extensions().ReadFrom(stream); });
  return r;
}

TEST(GIFExtensions, WrittenBytes) {
  TGIFSubImage frame(nullptr);
  TGIFAppExtNSLoop loop(&frame);
  EXPECT_EQ(ExtensionBytes(loop),
            (Bytes{0x21, 0xFF, 0x0B} + Str("NETSCAPE2.0") + Bytes{0x03, 0x01, 0x00, 0x00, 0x00}));
  // Setting BufferingSize adds a second sub-block: size 5, id 2, then 1000 as four little-endian
  // bytes E8 03 00 00.
  loop.LoopCount = 2;
  loop.BufferingSize = 1000;
  EXPECT_EQ(ExtensionBytes(loop),
            (Bytes{0x21, 0xFF, 0x0B} + Str("NETSCAPE2.0") +
             Bytes{0x03, 0x01, 0x02, 0x00, 0x05, 0x02, 0xE8, 0x03, 0x00, 0x00, 0x00}));
  TGIFGraphicControlExtension gce(&frame);
  gce.SetDelayTime(30);
  // The body is size 4, packed 0, delay 30 (0x1E) low byte first, transparent index 0, then the
  // terminator.
  EXPECT_EQ(ExtensionBytes(gce), (Bytes{0x21, 0xF9, 0x04, 0x00, 0x1E, 0x00, 0x00, 0x00}));
  TGIFCommentExtension comment(&frame);
  comment.Lines = {"abc", ""};
  // The empty second line adds no sub-block.
  EXPECT_EQ(ExtensionBytes(comment), (Bytes{0x21, 0xFE, 0x03, 0x61, 0x62, 0x63, 0x00}));
  TGIFTextExtension text(&frame);
  text.TextGridWidth = 0x0102;
  text.Lines = {"hi"};
  // Block size 12 holds grid left and top, then the grid width 0x0102 low byte first (2, 1). The
  // remaining fields are zero, and "hi" follows as one sub-block.
  EXPECT_EQ(ExtensionBytes(text),
            (Bytes{0x21, 0x01, 12, 0, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 2, 'h', 'i', 0}));
  EXPECT_EQ(gce.RequiredVersion(), 2);
}

// Every kind reads back as the same kind and writes the same bytes again.
TEST(GIFExtensions, RoundTripOfEveryKind) {
  // The control case packs 0x0D, disposal 3 plus the transparency flag, with delay 0x012C = 300.
  // ANIMEXTS1.0 also reads as a loop block. Unregistered identifiers keep their sub-blocks raw,
  // and a 12-byte identifier is read and written back too.
  const Bytes cases[] = {
      Bytes{0x21, 0xF9, 0x04, 0x0D, 0x2C, 0x01, 0x07, 0x00},
      Bytes{0x21, 0x01, 12, 1, 0, 2, 0, 30, 0, 40, 0, 8, 16, 1, 0, 2, 'h', 'i', 0},
      Bytes{0x21, 0xFE, 0x01, 'x', 0x02, 'y', 'z', 0x00},
      Bytes{0x21, 0xFF, 0x0B} + Str("NETSCAPE2.0") + Bytes{0x03, 0x01, 0x05, 0x00, 0x00},
      Bytes{0x21, 0xFF, 0x0B} + Str("ANIMEXTS1.0") + Bytes{0x03, 0x01, 0x00, 0x00, 0x00},
      Bytes{0x21, 0xFF, 0x0B} + Str("XMP DataXMP") + Bytes{0x02, 1, 2, 0x01, 9, 0x00},
      Bytes{0x21, 0xFF, 0x0C} + Str("ABCDEFGH1.0!") + Bytes{0x01, 7, 0x00},
  };
  const char* kinds[] = {"TGIFGraphicControlExtension",
                         "TGIFTextExtension",
                         "TGIFCommentExtension",
                         "TGIFAppExtNSLoop",
                         "TGIFAppExtNSLoop",
                         "TGIFUnknownAppExtension",
                         "TGIFUnknownAppExtension"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    auto r = ReadExtensions(cases[i] + Bytes{0x3B});
    ASSERT_EQ(r->error, "") << i;
    ASSERT_EQ(r->frame->Extensions().Count(), 1) << i;
    TGIFExtension* ext = r->frame->ExtensionAt(0);
    EXPECT_EQ(ext->ClassName(), kinds[i]);
    EXPECT_EQ(ExtensionBytes(*ext), cases[i]) << i;
    EXPECT_TRUE(r->log.messages.empty()) << i;
  }
  // Without a trailer the extension still reaches the frame.
  auto gce = ReadExtensions(cases[0]);
  EXPECT_TRUE(gce->frame->IsTransparent());
  EXPECT_EQ(gce->frame->ControlExtension()->DelayTime(), 300);
  EXPECT_EQ(gce->frame->ControlExtension()->DisposalMethod(), 3);
  auto unknown = ReadExtensions(cases[5]);
  EXPECT_EQ(dynamic_cast<TGIFUnknownAppExtension*>(unknown->frame->ExtensionAt(0))->Blocks.size(),
            2u);
}

TEST(GIFExtensions, LoopPayloads) {
  const Bytes head = Bytes{0x21, 0xFF, 0x0B} + Str("NETSCAPE2.0");
  // Sub-block size 3 is read even with id 9, and size 4 is read with id 1. Size 2, or size 4 with
  // id 2, is invalid. Data that ends right after the identifier still gives a loop block with
  // count 0.
  struct Case {
    Bytes payload;
    std::string error;
    int loopCount;
  } cases[] = {
      {{0x03, 0x09, 0x05, 0x00, 0x00}, "", 5},
      {{0x04, 0x01, 0x07, 0x00, 0xEE, 0x00}, "", 7},  // spare byte skipped
      {{0x02, 0x01, 0x07, 0x00}, "Invalid GIF data", 0},
      {{0x04, 0x02, 0x07, 0x00, 0x00, 0x00}, "Invalid GIF data", 0},
      {{0x03, 0x01}, "Premature end of data", 0},
      {{0x03}, "Premature end of data", 0},
      {{0x05, 0x03, 0x01}, "Premature end of data", 0},
      {{}, "", 0},  // the stream ends where a sub-block would start
  };
  for (const Case& c : cases) {
    auto r = ReadExtensions(head + c.payload);
    EXPECT_EQ(r->error, c.error);
    if (c.error.empty()) {
      ASSERT_EQ(r->frame->Extensions().Count(), 1);
      EXPECT_EQ(dynamic_cast<TGIFAppExtNSLoop*>(r->frame->ExtensionAt(0))->LoopCount, c.loopCount);
    }
  }
}

TEST(GIFExtensions, ApplicationBlockSizes) {
  // Size 10: kept with a zero eleventh identifier byte and written with size 11.
  auto ten = ReadExtensions(Bytes{0x21, 0xFF, 0x0A} + Str("ABCDEFGHIJ") + Bytes{0x01, 5, 0x00});
  ASSERT_EQ(ten->error, "");
  EXPECT_EQ(ExtensionBytes(*ten->frame->ExtensionAt(0)),
            (Bytes{0x21, 0xFF, 0x0B} + Str("ABCDEFGHIJ") + Bytes{0x00, 0x01, 5, 0x00}));
  auto small = ReadExtensions(Bytes{0x21, 0xFF, 0x05, 1, 2, 3, 4, 5, 0x00});
  // Size 5 is rejected.
  EXPECT_EQ(small->error, "Unsupported Application Extension block size");
  // A cut identifier fails as end of data with size 11 but as an unknown type with size 10, as do
  // streams cut at the label or the introducer.
  EXPECT_EQ(ReadExtensions(Bytes{0x21, 0xFF, 0x0B, 'N', 'E'})->error, "Premature end of data");
  EXPECT_EQ(ReadExtensions(Bytes{0x21, 0xFF, 0x0A, 'N', 'E'})->error, "Unknown extension type");
  EXPECT_EQ(ReadExtensions(Bytes{0x21, 0xFF})->error, "Unknown extension type");
  EXPECT_EQ(ReadExtensions(Bytes{0x21})->error, "Unknown extension type");
}

// Labels no kind reads (as other programs write them) are passed over with a warning, their
// sub-blocks included; only sub-blocks that run past the end of the data fail.
TEST(GIFExtensions, UnknownLabelsAreSkipped) {
  const Bytes comment = Bytes{0x21, 0xFE, 0x02, 'h', 'i', 0x00};
  // Label 0x2A's 3-byte sub-block holds bytes that look like a comment introducer, and the next
  // 1-byte sub-block holds 0x2C. Both are skipped as data, so only the two comments are kept, and
  // the final 0x2C stops the list.
  auto r = ReadExtensions(Bytes{0x21, 0x02, 0x00} + comment +
                          Bytes{0x21, 0x2A, 0x03, 0x21, 0xFE, 0x00, 0x01, 0x2C, 0x00} + comment +
                          Bytes{0x2C});
  EXPECT_EQ(r->error, "");
  EXPECT_EQ(r->frame->Extensions().Count(), 2);
  EXPECT_EQ(r->log.messages, (std::vector<std::string>{"Unknown extension type 0x02 skipped",
                                                       "Unknown extension type 0x2A skipped"}));
  for (const Bytes& cut :
       {Bytes{0x21, 0x2A}, Bytes{0x21, 0x2A, 0x03, 1, 2}, Bytes{0x21, 0x2A, 0x01, 1}}) {
    EXPECT_EQ(ReadExtensions(cut)->error, "Premature end of data");
  }
}

TEST(GIFLayout, UnknownExtensionsBetweenFramesLeaveTheFramesIntact) {
  const Bytes control = Bytes{0x21, 0xF9, 0x04, 0x00, 0x07, 0x00, 0x00, 0x00};
  // The skipped sub-blocks contain 0x3B and 0x2C, which must not be taken for a trailer or a
  // separator. Each frame keeps only its own control extension with delay 7.
  const Bytes bytes = Header(1, 1) + Bytes{0x21, 0x02, 0x01, 0x55, 0x00} + control +
                      OnePixelFrame() + Bytes{0x21, 0x2A, 0x02, 0x3B, 0x2C, 0x00} + control +
                      OnePixelFrame() + Bytes{0x3B};
  TGIFImage image;
  WarningLog log;
  log.Attach(image);
  Load(image, bytes);
  ASSERT_EQ(image.Frames().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const TGIFSubImage& frame = *image.Frames().FrameAt(i);
    EXPECT_EQ(frame.Extensions().Count(), 1);
    ASSERT_NE(frame.ControlExtension(), nullptr);
    EXPECT_EQ(frame.ControlExtension()->DelayTime(), 7);
    EXPECT_EQ(frame.PixelData()[0], 0);
  }
  EXPECT_EQ(log.messages, (std::vector<std::string>{"Unknown extension type 0x02 skipped",
                                                    "Unknown extension type 0x2A skipped"}));
}

TEST(GIFExtensions, ReadingLoopStopsAndWarns) {
  // 0x77 where an introducer should be ends the list with a warning, keeping the comment read
  // before it.
  auto r = ReadExtensions(Bytes{0x21, 0xFE, 0x00, 0x77, 0x2C});
  EXPECT_EQ(r->error, "");
  EXPECT_EQ(r->frame->Extensions().Count(), 1);
  EXPECT_EQ(r->log.messages, std::vector<std::string>{"Invalid extension introducer"});

  // A cut Graphic Control body warns and reading goes on.
  auto cut = ReadExtensions(Bytes{0x21, 0xF9, 0x04, 0x01, 0x02});
  EXPECT_EQ(cut->error, "");
  EXPECT_EQ(cut->log.messages, std::vector<std::string>{"Premature end of data"});
  EXPECT_EQ(cut->frame->Extensions().Count(), 1);

  TGIFSubImage frame(nullptr);
  TGIFCommentExtension comment(&frame);
  // Reading straight into an extension checks both the introducer and that the label matches the
  // extension's kind.
  TMemoryStream wrongLabel(Bytes{0x21, 0xF9, 0x00});
  EXPECT_EQ(ErrorOf([&] { comment.ReadFrom(wrongLabel); }),
            "Internal error: Extension Instance does not match Extension Label");
  TMemoryStream wrongIntroducer(Bytes{0x22, 0xFE, 0x00});
  EXPECT_EQ(ErrorOf([&] { comment.ReadFrom(wrongIntroducer); }), "Invalid extension introducer");
}

TEST(GIFExtensions, RegistriesLetTheLastRegistrationWin) {
  // The global registries know label 0xF9 and ANIMEXTS1.0 but not label 0x02 or NETSCAPE2.1.
  EXPECT_EQ(ExtensionKinds().FindKind(0xF9), &TGIFGraphicControlExtension::ClassInfo);
  EXPECT_EQ(ExtensionKinds().FindKind(0x02), nullptr);
  EXPECT_EQ(AppExtensionKinds().FindKind(MakeApplicationId("ANIMEXTS", "1.0")),
            &TGIFAppExtNSLoop::ClassInfo);
  EXPECT_EQ(AppExtensionKinds().FindKind(MakeApplicationId("NETSCAPE", "2.1")), nullptr);
  TExtensionList labels;
  labels.RegisterKind(0xFE, &TGIFCommentExtension::ClassInfo);
  // A second registration under the same key replaces the first.
  labels.RegisterKind(0xFE, &TGIFTextExtension::ClassInfo);
  EXPECT_EQ(labels.FindKind(0xFE), &TGIFTextExtension::ClassInfo);
  TAppExtensionList apps;
  apps.RegisterKind(MakeApplicationId("A", "1"), &TGIFAppExtNSLoop::ClassInfo);
  apps.RegisterKind(MakeApplicationId("A", "1"), &TGIFUnknownAppExtension::ClassInfo);
  EXPECT_EQ(apps.FindKind(MakeApplicationId("A", "1")), &TGIFUnknownAppExtension::ClassInfo);
}

// Whatever the bytes, reading ends in frames or a GIFException: every cut and every single-byte
// change of a small animated GIF.
TEST(GIFLayout, DamagedStreamsNeverCrash) {
  TGIFImage source;
  for (int f = 0; f < 2; ++f) {
    auto owner = MakeIndexed8(5, 4, 6, [f](int x, int y) { return (x + y + f) % 6; });
    source.AddFrame(*owner);
  }
  source.Frames().FrameAt(0)->Extensions().Append(
      std::make_unique<TGIFAppExtNSLoop>(source.Frames().FrameAt(0)));
  auto gce = std::make_unique<TGIFGraphicControlExtension>(source.Frames().FrameAt(1));
  gce->SetTransparentColorFlag(true);
  source.Frames().FrameAt(1)->Extensions().Append(std::move(gce));
  const Bytes bytes = Save(source);
  // Loads the data with warnings silenced and saves any result. A GIFException ends the attempt
  // quietly, while any other exception fails the test.
  auto attempt = [](const Bytes& data) {
    TGIFImage image;
    image.WarningHandler = [](TPersistent*, int, const std::string&) {};
    try {
      Load(image, data);
      TMemoryStream out;
      if (!image.Empty()) image.SaveToStream(out);
    } catch (const GIFException&) {
    }
  };
  // Every prefix of the saved file, from empty up to one byte short.
  for (size_t n = 0; n < bytes.size(); ++n) attempt(Bytes(bytes.begin(), bytes.begin() + long(n)));
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Introducer 0x21, separator 0x2C, trailer 0x3B and application block size 0x0B, plus 0x00,
    // 0xFF and 0x80.
    for (int v : {0x00, 0x21, 0x2C, 0x3B, 0xFF, 0x0B, 0x80}) {
      Bytes mutated = bytes;
      mutated[i] = uint8_t(v);
      attempt(mutated);
    }
  }
}

}  // namespace
}  // namespace zazav
