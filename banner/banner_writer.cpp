/*
 * Writes a banner's GIF through a buffer that collects bytes and passes them to the output in one
 * write per step. The constructor writes and flushes the header. WriteFrame then takes frames in
 * order from index 0, because the loop block is added only before index 0. Finish writes the
 * trailer last. EncodeFrame codes a frame's image data on its own, touching no member, so workers
 * can run it beforehand and hand the bytes to WriteFrame.
 */
#include "banner/banner_writer.h"

#include <algorithm>

#include "colorreduce/dib.h"
#include "gif/gif_writer.h"
#include "platform/exceptions.h"

namespace zazav {

// Gathers what the GIF writer writes and hands it to the output in one write a frame: written
// straight to a file, every 255-byte sub-block would be a system call.
class TBannerWriter::TOutputBuffer final : public TStream {
 public:
  explicit TOutputBuffer(TStream& output) : output_(output) {}
  size_t Read(void*, size_t) override { return 0; }
  size_t Write(const void* buffer, size_t count) override {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    bytes_.insert(bytes_.end(), bytes, bytes + count);
    return count;
  }
  // Only the "where am I" query is served: the position is the output's plus the bytes still held,
  // as if they were already written.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    if (offset != 0 || origin != TSeekOrigin::soCurrent) {
      throw EStreamError("A banner is written front to back");
    }
    return output_.Position() + static_cast<int64_t>(bytes_.size());
  }
  void Flush() {
    output_.WriteBuffer(bytes_.data(), bytes_.size());
    bytes_.clear();
  }

 private:
  TStream& output_;
  std::vector<uint8_t> bytes_;
};

namespace {

// With count 0 the result is 0.
int MostColors(const TBannerSettings& settings, int count) {
  int most = 0;
  for (int i = 0; i < count; ++i) most = std::max(most, BannerFrameColors(settings, i));
  return most;
}

TGIFScreen BannerScreen(const TBannerSettings& settings, int count) {
  TGIFScreen screen;
  screen.Width = settings.Width;
  screen.Height = settings.Height;
  screen.Version = 2;  // the loop and graphic control blocks are GIF89a's
  const int bits = BitsForColorCount(MostColors(settings, count));
  // The GIF screen fields store the bit count minus one.
  screen.ColorResolution = bits - 1;
  screen.SizeBits = bits - 1;
  return screen;
}

}  // namespace

TBannerWriter::TBannerWriter(TStream& output, const TBannerSettings& settings, int count)
    : settings_(settings), buffer_(std::make_unique<TOutputBuffer>(output)) {
  // buffer_ is declared before writer_, so it exists here and outlives the writer on destruction.
  writer_ = std::make_unique<TGIFWriter>(*buffer_, BannerScreen(settings, count));
  buffer_->Flush();
}

TBannerWriter::~TBannerWriter() = default;

std::vector<uint8_t> TBannerWriter::EncodeFrame(const TIndexedFrame& frame) {
  TMemoryStream out;
  const int colors = static_cast<int>(frame.Colors.size());
  WriteImageDataBlock(out, TGIFEncoding::enLZW, BitsForColorCount(colors), frame.Width,
                      frame.Height, false, frame.Pixels.data(), colors);
  return out.TakeBytes();
}

void TBannerWriter::WriteFrame(int index, const TIndexedFrame& frame,
                               std::span<const uint8_t> imageData) {
  // For example, LoopCount 0 is written as such and plays forever.
  if (index == 0 && settings_.LoopBlock)
    writer_->WriteLoopExtension(static_cast<uint16_t>(settings_.LoopCount));
  TGIFGraphicControl control;
  // For example, 3 tenths gives 30 hundredths; the largest, 99, gives 990, which fits the 16-bit
  // field.
  control.DelayHundredths = static_cast<uint16_t>(BannerFrameDelay(settings_, index) * 10);
  writer_->WriteGraphicControl(control);
  TGIFFrameLayout layout;
  layout.Width = frame.Width;
  layout.Height = frame.Height;
  const int bits = BitsForColorCount(static_cast<int>(frame.Colors.size()));
  layout.SizeBits = bits - 1;
  layout.LocalColors.reserve(frame.Colors.size());
  for (const TPaletteEntry& c : frame.Colors) {
    layout.LocalColors.push_back(TGIFColor{c.peRed, c.peGreen, c.peBlue});
  }
  // With no pre-coded data, the GIF writer codes the pixels itself at the frame's bits.
  if (imageData.empty()) {
    writer_->WriteImage(layout, frame.Pixels.data(), bits);
  } else {
    writer_->WriteImage(layout, imageData);
  }
  buffer_->Flush();
}

void TBannerWriter::Finish() {
  writer_->Finish();
  buffer_->Flush();
}

}  // namespace zazav
