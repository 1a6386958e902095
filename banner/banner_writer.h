// The last stage of a banner: its indexed frames written as a looping GIF89a file, one frame at a
// time as they come.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "banner/banner_settings.h"
#include "banner/indexed_frame.h"
#include "platform/stream.h"

namespace zazav {

class TGIFWriter;

class TBannerWriter {
 public:
  // Writes the header to output at once: the logical screen of the banner's size, no global colour
  // table, the colour bits of the most colours any of the count frames has.
  TBannerWriter(TStream& output, const TBannerSettings& settings, int count);
  ~TBannerWriter();
  TBannerWriter(const TBannerWriter&) = delete;
  TBannerWriter& operator=(const TBannerWriter&) = delete;

  // The Image Data block WriteFrame writes for frame: its indices coded with LZW at the index bits
  // of its colours. Workers code frames with it beforehand, side by side.
  static std::vector<uint8_t> EncodeFrame(const TIndexedFrame& frame);

  // Appends frame `index` (the next one) and its blocks: before frame 0 a NETSCAPE2.0 loop block
  // with the loop count (none when settings.LoopBlock is false), before every frame a Graphic
  // Control Extension with its delay (tenths × 10 hundredths), then the image with its own colour
  // table. imageData, when given, is EncodeFrame(frame). The frame's bytes reach the output in one
  // write.
  void WriteFrame(int index, const TIndexedFrame& frame, std::span<const uint8_t> imageData = {});
  // The trailer.
  void Finish();

 private:
  class TOutputBuffer;
  const TBannerSettings& settings_;
  std::unique_ptr<TOutputBuffer> buffer_;
  std::unique_ptr<TGIFWriter> writer_;
};

}  // namespace zazav
