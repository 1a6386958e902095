#include "gif/lzw_encoder.h"

#include <algorithm>
#include <cstring>

#include "colorreduce/dib.h"

namespace zazav {

// ---- THashTable ----

THashTable::THashTable() : slots_(new uint32_t[kSlotCount]) {
  Reset();
}

void THashTable::Reset() {
  std::memset(slots_.get(), 0xFF, sizeof(uint32_t) * kSlotCount);
}

// ---- TGIFEncoder ----

void TGIFEncoder::ColorNotInColorTable() {
  RaiseGIFError("Color not in color table");
}

void TGIFEncoder::EncodeFrame(TStream& outStream, int pixelBits, int frameWidth, int frameHeight,
                              bool useInterlace, const uint8_t* pixels, int paletteSize) {
  outStream_ = &outStream;
  frameWidth_ = frameWidth;
  frameHeight_ = frameHeight;
  useInterlace_ = useInterlace;
  pixels_ = pixels;
  paletteSize_ = paletteSize;
  // GIF codes start at 3 bits; pixels are bytes, so 8 is the most a frame needs.
  minCodeSize_ = static_cast<uint8_t>(std::clamp(pixelBits, 2, 8));
  pixelLimit_ = std::min(paletteSize_, 1 << minCodeSize_);

  startCodeWidth_ = minCodeSize_ + 1;
  outStream.WriteBuffer(&minCodeSize_, 1);

  codeWidth_ = startCodeWidth_;
  codeLimit_ = static_cast<uint16_t>((1 << codeWidth_) - 1);
  clearCodeValue_ = static_cast<uint16_t>(1 << minCodeSize_);
  endCodeValue_ = static_cast<uint16_t>(clearCodeValue_ + 1);
  firstFreeCode_ = static_cast<uint16_t>(clearCodeValue_ + 2);
  bitAccumulator_ = 0;
  bitCount_ = 0;
  justCleared_ = false;

  const bool hasPixels = pixels != nullptr && frameWidth > 0 && frameHeight > 0;
  rows_ = TInterlaceRows(hasPixels ? frameHeight : 0, useInterlace);
  walkDone_ = !hasPixels;

  // On failure the writer's destructor still writes the sub-block in progress; no end code and no
  // terminator follow.
  {
    TGIFWriter writer(outStream);
    blockWriter_ = &writer;
    struct Detach {
      TGIFWriter*& writer;
      ~Detach() { writer = nullptr; }
    } detach{blockWriter_};
    if (hasPixels) EncodePixels();
    PutCode(endCodeValue_);
    writer.Flush();
  }
  const uint8_t terminator = 0;
  outStream.WriteBuffer(&terminator, 1);
}

void TGIFEncoder::PutCode(int code) {
  PackCode(code);
}

void TGIFEncoder::EmitClearCode() {
  justCleared_ = true;
  PutCode(clearCodeValue_);
}

bool TGIFEncoder::NextSegment(const uint8_t*& begin, const uint8_t*& end) {
  if (walkDone_) return false;
  const size_t width = static_cast<size_t>(frameWidth_);
  if (!useInterlace_) {
    walkDone_ = true;
    begin = pixels_;
    end = pixels_ + width * static_cast<size_t>(frameHeight_);
    return true;
  }
  int64_t row = 0;
  if (!rows_.Next(row)) {
    walkDone_ = true;
    return false;
  }
  begin = pixels_ + static_cast<size_t>(row) * width;
  end = begin + width;
  return true;
}

// ---- TLZWEncoder ----

void TLZWEncoder::PutCode(int code) {
  PutLZWCode(code);
}

void TLZWEncoder::ClearTable() {
  justCleared_ = true;
  PutLZWCode(clearCodeValue_);
  table_->Reset();
  nextCode_ = static_cast<uint16_t>(clearCodeValue_ + 2);
}

void TLZWEncoder::EmitClearCode() {
  ClearTable();
}

void TLZWEncoder::EncodePixels() {
  table_ = std::make_unique<THashTable>();
  ClearTable();
  const uint8_t* p = nullptr;
  const uint8_t* end = nullptr;
  if (!NextSegment(p, end)) return;
  const int32_t limit = pixelLimit_;
  if (*p >= limit) ColorNotInColorTable();
  uint32_t current = *p++;
  THashTable& table = *table_;
  for (;;) {
    for (; p != end; ++p) {
      const uint32_t c = *p;
      if (static_cast<int32_t>(c) >= limit) {
        currentString_ = static_cast<uint16_t>(current);
        ColorNotInColorTable();
      }
      const uint32_t key = (current << 8) | c;
      const int32_t slot = table.FindSlot(key);
      if (slot >= 0 && !table.IsEmptySlot(slot)) {
        current = static_cast<uint32_t>(table.CodeAt(slot));
        continue;
      }
      PutLZWCode(static_cast<int>(current));
      current = c;
      if (nextCode_ >= 4095 || slot < 0) {
        // The table is full (4095 is never assigned), or the key's probe cycle has no room left:
        // start a new table; this string is not entered.
        ClearTable();
      } else {
        table.StoreAt(slot, key, nextCode_);
        ++nextCode_;
      }
    }
    if (!NextSegment(p, end)) break;
  }
  currentString_ = static_cast<uint16_t>(current);
  PutLZWCode(static_cast<int>(current));
  table_.reset();
}

}  // namespace zazav
