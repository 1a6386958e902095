#include "gif/codec/lzw_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "gif/codec/gif_error.h"
#include "gif/codec/lzw_hash_table.h"

namespace zazav {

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
    PackCode(endCodeValue_);
    writer.Flush();
  }
  const uint8_t terminator = 0;
  outStream.WriteBuffer(&terminator, 1);
}

void TGIFEncoder::EmitClearCode() {
  justCleared_ = true;
  PackCode(clearCodeValue_);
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

namespace {

// Output of the compressor: codes are packed into a 64-bit accumulator whose whole bytes go into a
// local buffer after every code, and the buffer goes to the block writer in large writes. The
// bytes are those of the one-code-at-a-time packer.
constexpr size_t kCodeBufferSize = 4096;
// Room past kCodeBufferSize: the buffer is handed on once a code ends beyond it (two codes of at
// most two bytes each can follow the last check), and every code stores eight bytes.
constexpr size_t kCodeBufferSlack = 16;

// Appends code to the accumulator and moves its whole bytes out, without a branch: all eight
// bytes are stored, and those past the whole ones are stored again by the next code. Fewer than 8
// bits stay in the accumulator, so a code of up to 12 bits completes at most two bytes.
inline uint8_t* PackInto(uint8_t* out, uint64_t& accumulator, uint32_t& bitCount, uint32_t code,
                         uint32_t width) {
  accumulator |= static_cast<uint64_t>(code) << bitCount;
  bitCount += width;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &accumulator, sizeof accumulator);
  } else {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(accumulator >> (8 * i));
  }
  const uint32_t whole = bitCount >> 3;
  accumulator >>= 8 * whole;
  bitCount &= 7;
  return out + whole;
}

// The string table, keyed by prefix code and pixel, in two parts kept per thread and handed back
// empty: the places a frame fills are listed, and emptied at each new table and when the frame
// ends, however it ends.
struct TStringTable {
  // Prefixes below 256 (single pixels, at 8 bits) in a direct table: pairs[prefix × 256 + pixel]
  // is the string's code, zero when there is none (no string gets a code below 6). Every string
  // starts here and, on dithered pictures, most end here, so the most frequent look-up is one
  // load without a search.
  static constexpr uint32_t kPairs = 65536;
  // Longer prefixes by open addressing in 65536 slots of 32 bits, 256 KiB. A direct table for all
  // 4096 prefixes spans 2 MiB, and its look-ups, scattered over it, waited long on the caches; as
  // each look-up waits on the one before, their latency sets the loop's speed. A slot holds
  // key << 12 | code, key = prefix × 256 + pixel; all ones marks it empty (its key would have
  // prefix 4095, a code never assigned). The home slot is the prefix XOR a scatter value of the
  // pixel, which is read ahead: between one look-up and the next only the XOR precedes the load.
  // A taken slot sends the search on by a step that is also the pixel's, odd so that the search
  // reaches every slot: neighbouring prefixes with the same pixel have neighbouring home slots,
  // and one step for all would pile them into long runs. Only prefixes from 256 up land here, so
  // a table puts at most 4094 - 256 + 1 strings into them: under 6 % of the slots, so that a
  // search seldom goes past the home slot (with a quarter as many slots, the encoder took about 8 %
  // longer on banner frames).
  static constexpr uint32_t kSlotBits = 16;
  static constexpr uint32_t kSlots = 1u << kSlotBits;
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;
  static constexpr uint32_t kMaxStrings = 4096;

  uint16_t pairs[kPairs] = {};
  uint32_t slots[kSlots];
  uint32_t pairUsed[kMaxStrings];
  uint32_t slotUsed[kMaxStrings];
  uint32_t pairCount = 0;
  uint32_t slotCount = 0;
  bool busy = false;

  TStringTable() { std::fill(std::begin(slots), std::end(slots), kEmpty); }

  // The pixel's part of the home slot and its search step: 16 bits of the pixel times an odd
  // constant (the golden ratio's, and another), so that every pixel value spreads over the
  // whole table, also when the palette is small.
  static uint32_t Scatter(uint32_t pixel) { return (pixel * 0x9E3779B1u) >> (32 - kSlotBits); }
  static uint32_t Step(uint32_t pixel) { return ((pixel * 0x85EBCA6Bu) >> (32 - kSlotBits)) | 1; }
  static uint32_t Entry(uint32_t key, uint32_t code) { return key << 12 | code; }
  static bool Holds(uint32_t entry, uint32_t key) { return entry >> 12 == key; }

  // The string `current` + `pixel` (key = current << 8 | pixel): true with `current` set to its
  // code when the table holds it; false otherwise, with `slot` the empty slot where a key past the
  // pairs would go.
  [[gnu::always_inline]] bool Find(uint32_t& current, uint32_t pixel, uint32_t key,
                                   uint32_t& slot) const {
    if (key < kPairs) {
      const uint32_t next = pairs[key];
      if (next == 0) return false;
      current = next;
      return true;
    }
    slot = current ^ Scatter(pixel);
    uint32_t entry = slots[slot];
    if (!Holds(entry, key)) {
      if (entry == kEmpty) return false;
      const uint32_t step = Step(pixel);
      do {
        slot = (slot + step) & (kSlots - 1);
        entry = slots[slot];
      } while (!Holds(entry, key) && entry != kEmpty);
      if (entry == kEmpty) return false;
    }
    current = entry & 0xFFF;
    return true;
  }

  // Gives the string of `key` the code `code`, at `slot` when the key is past the pairs; the place
  // is listed in pairUsed or slotUsed, whose counts the caller keeps.
  [[gnu::always_inline]] void Enter(uint32_t key, uint32_t slot, uint32_t code,
                                    uint32_t& pairsFilled, uint32_t& slotsFilled) {
    if (key < kPairs) {
      pairs[key] = static_cast<uint16_t>(code);
      pairUsed[pairsFilled++] = key;
    } else {
      slots[slot] = Entry(key, code);
      slotUsed[slotsFilled++] = slot;
    }
  }

  void Clear() {
    for (uint32_t i = 0; i < pairCount; ++i) pairs[pairUsed[i]] = 0;
    for (uint32_t i = 0; i < slotCount; ++i) slots[slotUsed[i]] = kEmpty;
    pairCount = slotCount = 0;
  }
};

// The thread's string table for one frame, or a table of its own when the thread is already
// encoding further up its stack.
class TTableLease {
 public:
  TTableLease() {
    thread_local std::unique_ptr<TStringTable> cached;
    if (cached && !cached->busy) {
      table_ = cached.get();
    } else if (!cached) {
      cached = std::make_unique<TStringTable>();
      table_ = cached.get();
    } else {
      own_ = std::make_unique<TStringTable>();
      table_ = own_.get();
    }
  }
  TStringTable& Table() const { return *table_; }

 private:
  std::unique_ptr<TStringTable> own_;
  TStringTable* table_;
};

// The clear rule is that of the older hashed table (THashTable): it gives up on a string (and
// starts a new table) when the probe cycle of its home slot holds no empty slot. Probing doubles
// the slot modulo 8009, so the slots other than 0 fall into two cycles of 4004, and slot 0 leads
// into the cycle through 8008. Which strings meet a full cycle is decided by how many entries each
// cycle holds, so counting them gives the same clear codes at the same places.
struct TProbeCycles {
  std::array<uint8_t, THashTable::kSlotCount> cycleOf{};
  TProbeCycles() {
    for (int32_t s = 1; cycleOf[s] == 0; s = THashTable::NextSlot(s)) cycleOf[s] = 1;
    for (int32_t s = 1; s < THashTable::kSlotCount; ++s) {
      if (cycleOf[s] == 0) cycleOf[s] = 2;
    }
  }
};
constexpr uint32_t kProbeCycleLength = (THashTable::kSlotCount - 1) / 2;

// Entries per probe cycle of the table being filled ([0]: slot 0 itself). Only tables of more than
// 4004 hashed strings can fill a cycle: those of code sizes up to 6.
struct TCycleFill {
  const uint8_t* cycleOf;
  uint8_t cycleAfterZero;
  uint32_t fill[3] = {0, 0, 0};

  explicit TCycleFill(const TProbeCycles& cycles)
      : cycleOf(cycles.cycleOf.data()), cycleAfterZero(cycleOf[THashTable::NextSlot(0)]) {}
  // Counts the string of `prefix` and `pixel` into its cycle; false when the cycle is full, and the
  // string is then not counted.
  [[gnu::always_inline]] bool Take(uint32_t prefix, uint32_t pixel) {
    uint32_t cycle = cycleOf[THashTable::HomeSlot(prefix, pixel)];
    if (cycle == 0 && fill[0] != 0) cycle = cycleAfterZero;
    if (cycle != 0 && fill[cycle] == kProbeCycleLength) return false;
    ++fill[cycle];
    return true;
  }
  void Reset() { fill[0] = fill[1] = fill[2] = 0; }
};

// The code width rule: codes go out at the width in use; a new table starts at the start width,
// and once the next code to assign no longer fits, the width grows by one. The limit stops at 4096,
// past the last code a table assigns, so 12 bits is the most.
struct TCodeWidth {
  uint32_t width;
  uint32_t limit = 0;
  void Start(uint32_t startWidth) {
    width = startWidth;
    limit = (1u << width) - 1;
  }
  void GrowFor(uint32_t nextCode) {
    if (nextCode > limit) {
      ++width;
      limit = width == 12 ? 4096 : (1u << width) - 1;
    }
  }
};

}  // namespace

void TLZWEncoder::EncodePixels() {
  const TTableLease lease;
  // Empties the table and hands it back, however the frame ends.
  struct Release {
    TStringTable& table;
    const uint32_t& pairCount;
    const uint32_t& slotCount;
    ~Release() {
      table.pairCount = pairCount;
      table.slotCount = slotCount;
      table.Clear();
      table.busy = false;
    }
  };

  static const TProbeCycles probeCycles;

  const uint32_t clearCode = clearCodeValue_;
  const bool trackCycles = 4093 - clearCode >= kProbeCycleLength;

  // The loop in two versions: counting the probe cycles' entries costs time on every string, and
  // only code sizes up to 6 need it.
  const auto encode = [&]<bool kTrackCycles>() {
    // The loop's state is the lambda's own, so that it stays in registers; it reaches all four
    // arrays of the table through t alone.
    TStringTable& t = lease.Table();
    t.busy = true;
    uint32_t pairCount = 0;
    uint32_t slotCount = 0;
    const Release release{t, pairCount, slotCount};
    TCycleFill cycles(probeCycles);
    uint8_t buffer[kCodeBufferSize + kCodeBufferSlack];
    uint8_t* out = buffer;
    uint64_t accumulator = bitAccumulator_;
    uint32_t bitCount = static_cast<uint32_t>(bitCount_);
    TCodeWidth code{static_cast<uint32_t>(codeWidth_)};
    uint32_t nextCode = 0;
    const uint32_t startWidth = static_cast<uint32_t>(startCodeWidth_);
    const uint32_t firstFree = clearCode + 2;
    const uint32_t pixelLimit = static_cast<uint32_t>(pixelLimit_);
    uint32_t current = 0;
    bool failed = false;
    const uint8_t* p = nullptr;
    const uint8_t* end = nullptr;

    // Every frame's data starts with a clear code; later ones follow a full table.
    out = PackInto(out, accumulator, bitCount, clearCode, code.width);
    code.Start(startWidth);
    nextCode = firstFree;

    // Pixels are checked a segment at a time, ahead of coding: the codes written before a pixel
    // outside the colour table are those of the pixels before it.
    const auto firstBad = [pixelLimit](const uint8_t* from, const uint8_t* to) {
      if (pixelLimit >= 256) return to;
      return std::find_if(from, to, [pixelLimit](uint8_t v) { return v >= pixelLimit; });
    };
    // The walk's bounds come through copies, so that p and end never leave the loop's registers.
    const uint8_t* segmentBegin = nullptr;
    const uint8_t* segmentEnd = nullptr;
    if (NextSegment(segmentBegin, segmentEnd)) {
      p = segmentBegin;
      end = segmentEnd;
      const uint8_t* stop = firstBad(p, end);
      if (stop == p) {
        failed = true;
      } else {
        current = *p++;
        for (;;) {
          for (; p != stop; ++p) {
            const uint32_t c = *p;
            const uint32_t key = (current << 8) | c;
            uint32_t slot = 0;
            if (t.Find(current, c, key, slot)) continue;
            // The string ends here: write its code; the width grows once the next code to assign
            // no longer fits.
            out = PackInto(out, accumulator, bitCount, current, code.width);
            code.GrowFor(nextCode);
            bool noRoom = nextCode >= 4095;  // 4095 is never assigned
            if (!noRoom && kTrackCycles && current >= clearCode) noRoom = !cycles.Take(current, c);
            if (noRoom) {
              // A clear code at the present width, and a new table; this string is not entered.
              out = PackInto(out, accumulator, bitCount, clearCode, code.width);
              code.Start(startWidth);
              nextCode = firstFree;
              t.pairCount = pairCount;
              t.slotCount = slotCount;
              t.Clear();
              pairCount = slotCount = 0;
              cycles.Reset();
            } else {
              t.Enter(key, slot, nextCode++, pairCount, slotCount);
            }
            current = c;
            if (out >= buffer + kCodeBufferSize) {
              blockWriter_->Write(buffer, static_cast<size_t>(out - buffer));
              out = buffer;
            }
          }
          if (stop != end) {
            failed = true;
            break;
          }
          if (!NextSegment(segmentBegin, segmentEnd)) break;
          p = segmentBegin;
          end = segmentEnd;
          stop = firstBad(p, end);
        }
        if (!failed) {
          out = PackInto(out, accumulator, bitCount, current, code.width);
          code.GrowFor(nextCode);
        }
      }
    }

    // Whole bytes go to the block writer; the bits of an incomplete byte stay for the end code.
    blockWriter_->Write(buffer, static_cast<size_t>(out - buffer));
    bitAccumulator_ = static_cast<uint32_t>(accumulator);
    bitCount_ = static_cast<int32_t>(bitCount);
    codeWidth_ = static_cast<int32_t>(code.width);
    justCleared_ = false;
    if (failed) ColorNotInColorTable();
  };
  if (trackCycles) {
    encode.template operator()<true>();
  } else {
    encode.template operator()<false>();
  }
}

}  // namespace zazav
