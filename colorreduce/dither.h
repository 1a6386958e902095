// Error-diffusion ditherers and the colour lookups they ask.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "colorreduce/lookup.h"

namespace zazav {

enum class TDitherKind : uint8_t {
  dkNearest = 0,
  dkFloydSteinberg = 1,
  dkStucki = 2,
  dkSierra = 3,
  dkJaJuNi = 4,
  dkSteveArche = 5,
  dkBurkes = 6,
};

// Turns true-colour pixels into palette indices one at a time, in serpentine order: row 0 left to
// right, row 1 right to left, and so on. For each row the caller dithers the pixel at
// CurrentColumn while 0 <= CurrentColumn < RowLength (or skips it with AdvanceColumn), writes the
// index at that column, then calls NextRow. This kind passes no error on: every pixel gets the
// lookup's answer for its own colour.
class TDitherEngine {
 public:
  // The lookup is not owned and must outlive the ditherer.
  TDitherEngine(int width, TColorLookup& lookup);
  virtual ~TDitherEngine() = default;
  TDitherEngine(const TDitherEngine&) = delete;
  TDitherEngine& operator=(const TDitherEngine&) = delete;

  // Dithers the pixel at CurrentColumn; out values receive the chosen entry's colour. Moves
  // CurrentColumn by ScanStep.
  virtual uint8_t DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed,
                              uint8_t& outGreen, uint8_t& outBlue);
  // Closes the row and turns round.
  virtual void NextRow();
  // Skips the pixel at CurrentColumn: no lookup and no error is passed on; the pixels after it
  // use the error entries the skipped one would have used.
  void AdvanceColumn() { currentColumn_ += scanStep_; }

  // Dithers one whole row in the ditherer's order: source holds blue-green-red pixels, the index
  // of column c goes to dest[c]. The same as DitherPixel for every column, only faster. Does not
  // call NextRow.
  virtual void DitherRow(const uint8_t* source, uint8_t* dest);

  int ScanStep() const { return scanStep_; }
  int CurrentColumn() const { return currentColumn_; }
  int RowLength() const { return rowLength_; }
  TColorLookup& ColorSource() const { return *colorSource_; }

 protected:
  // The lookup step every kind ends with: ask the lookup, move CurrentColumn.
  template <class Lookup>
  uint8_t LookupStep(Lookup& lookup, uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed,
                     uint8_t& outGreen, uint8_t& outBlue) {
    const uint8_t index = lookup.Nearest(red, green, blue, outRed, outGreen, outBlue);
    currentColumn_ += scanStep_;
    return index;
  }
  // The first column of the row being walked.
  int FirstColumn() const { return scanStep_ > 0 ? 0 : rowLength_ - 1; }

  int scanStep_ = 1;
  int currentColumn_ = 0;
  TColorLookup* colorSource_;
  int rowLength_;
};

// Rows of error sums for the diffusing kinds: one row per image row the kernel reaches, each with
// `margin` spare entries on either side; each entry holds red, green and blue sums (scaled by the
// kernel sum) and one unused slot. Rows are recycled by rotation.
class TErrorRows {
 public:
  // Ints per entry: red, green, blue and one unused, so that an entry is one 16-byte block.
  static constexpr int kStride = 4;

  TErrorRows(int rows, int width, int margin);
  // Entry of column `column` in row `row` (0 = the current row).
  int32_t* At(int row, int column) {
    return rows_[static_cast<size_t>(row)] + kStride * (column + margin_);
  }
  // Clears row 0 and moves it to the end; the old row 1 becomes row 0.
  void Rotate();

 private:
  std::vector<int32_t> storage_;
  std::vector<int32_t*> rows_;
  int entries_;
  int margin_;
};

// The full strength of error diffusion: every pixel passes on its whole error. A strength s
// below it passes on s / kFullDitherStrength of each error (rounded to the nearest level), so that
// 0 is no diffusion at all.
inline constexpr int kFullDitherStrength = 64;

// One weight of an error-diffusion kernel: the share of a pixel's error passed to the pixel dy
// rows below and dx columns ahead in the scan direction (behind when negative).
struct TDiffusionWeight {
  int dy;
  int dx;
  int weight;
  friend constexpr bool operator==(const TDiffusionWeight&, const TDiffusionWeight&) = default;
};

// An error-diffusion kernel: its weights, which add up to sum.
struct TDiffusionKernel {
  int sum;
  std::span<const TDiffusionWeight> weights;
};

// Floyd–Steinberg's weights out of 16: this row +1 → 7; next row −1 → 3, 0 → 5, +1 → 1.
inline constexpr TDiffusionWeight kFloydSteinbergWeights[] = {
    {0, 1, 7}, {1, -1, 3}, {1, 0, 5}, {1, 1, 1}};

// Error diffusion driven by a kernel's weight table: each pixel's corrected colour is its own
// plus (gathered error + sum / 2) / sum (truncating toward zero), clamped to 0..255; the
// difference to the chosen entry's colour, scaled by the strength, is spread by the weights.
//
// Floyd–Steinberg's table (kFloydSteinbergWeights, in that order, out of 16) has a walk of its
// own: one row of entries shared by this row and the next, the entries next to the cursor carried
// in vector registers where the build has them (and rows of several such ditherers walked side by
// side, see DitherRowGroup), in plain C++ otherwise. Every other table takes the general walk,
// which reads the table as it stands and keeps a row of entries per row the kernel reaches. The
// two give the same indices, except after skipped pixels at the end of a row: Floyd–Steinberg's
// walk leaves the entries the lagging cursor did not reach to the next row, the general walk
// clears them.
class TKernelDitherer : public TDitherEngine {
 public:
  TKernelDitherer(int width, TColorLookup& lookup, const TDiffusionKernel& kernel);
  // How much of each pixel's error is passed on: 0 to kFullDitherStrength (the default), clamped.
  // Weaker diffusion leaves flat areas flat, which costs fewer bytes once coded and keeps noise out
  // of a picture with few colours.
  void SetStrength(int strength);
  int Strength() const { return strength_; }
  uint8_t DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                      uint8_t& outBlue) override;
  void NextRow() override;
  void DitherRow(const uint8_t* source, uint8_t* dest) override;

  // DitherRow with a lookup of a known kind, so that its search is inlined.
  template <class Lookup>
  void Row(Lookup& lookup, const uint8_t* source, uint8_t* dest);

  int KernelSum() const { return kernel_.sum; }
  // Whether this is Floyd–Steinberg's table, walked its own way.
  bool HasFloydSteinbergWalk() const { return floydSteinberg_; }

  // Dithers one row of each of several images at once, as ditherers[i]->DitherRow(sources[i],
  // dests[i]) would for each. Each pixel waits for the error of the one before it, so a single row
  // is one long chain of dependent steps; walking independent rows side by side (up to
  // kMaxDitherChains, more in nearly equal runs) lets the processor overlap the chains. They are
  // walked together where the build has vector registers, when every ditherer has Floyd–Steinberg's
  // walk, asks the exact palette lookup with colours and all stand at the same column of equally
  // long rows walked the same way; otherwise one row after the other.
  friend void DitherRowGroup(std::span<TKernelDitherer* const> ditherers,
                             std::span<const uint8_t* const> sources,
                             std::span<uint8_t* const> dests);

 private:
  struct TChain;  // Floyd–Steinberg's walk in registers
  template <size_t... K>
  static void WalkSideBySide(std::index_sequence<K...>, TKernelDitherer* const* ditherers,
                             const uint8_t* const* sources, uint8_t* const* dests, int count);

  // The step for the pixel at CurrentColumn: of the general walk, and of Floyd–Steinberg's walk
  // in plain C++.
  template <class Lookup>
  uint8_t Step(Lookup& lookup, uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed,
               uint8_t& outGreen, uint8_t& outBlue);
  template <class Lookup>
  uint8_t FloydSteinbergStep(Lookup& lookup, uint8_t red, uint8_t green, uint8_t blue,
                             uint8_t& outRed, uint8_t& outGreen, uint8_t& outBlue);
  // The entry offsets (in ints) of the weights' columns for the present scan direction.
  void AimWeights();
  // Floyd–Steinberg's entry of `column`: red, green, blue and an unused fourth.
  int16_t* EntryAt(int column) { return nextRowErrors_.data() + 4 * (column + 1); }

  TDiffusionKernel kernel_;
  bool floydSteinberg_;
  int strength_ = kFullDitherStrength;
  int cursor_ = 0;  // column of the entry in use; lags CurrentColumn after skipped pixels

  // The general walk's error rows and weight offsets.
  TErrorRows rows_;
  std::vector<int> offsets_;

  // Floyd–Steinberg's walk keeps one row of entries: ahead of the cursor what this row gathered,
  // behind it what the next row gathers; the entries next to the cursor are carried. Sums fit 16
  // bits: an entry gathers at most 9 × 255 and a corrected sum at most 16 × 255 + 8 in magnitude.
  std::vector<int16_t> nextRowErrors_;  // width + 2 entries: the margins are columns −1, width
  // Per channel red, green, blue (and an unused fourth, so each is one 8-byte block).
  int16_t carryAhead_[4] = {};
  int16_t carryBelow_[4] = {};
  int16_t carryBelowBehind_[4] = {};
};

// How many rows DitherRowGroup walks side by side at most.
inline constexpr size_t kMaxDitherChains = 4;

void DitherRowGroup(std::span<TKernelDitherer* const> ditherers,
                    std::span<const uint8_t* const> sources, std::span<uint8_t* const> dests);

// DitherRowGroup of two rows.
void DitherRowPair(TKernelDitherer& a, const uint8_t* sourceA, uint8_t* destA, TKernelDitherer& b,
                   const uint8_t* sourceB, uint8_t* destB);

// Floyd–Steinberg, sum 16 (kFloydSteinbergWeights).
class TFloydSteinbergDitherer : public TKernelDitherer {
 public:
  TFloydSteinbergDitherer(int width, TColorLookup& lookup);
};

// Stucki, sum 42.
class TStuckiDitherer : public TKernelDitherer {
 public:
  TStuckiDitherer(int width, TColorLookup& lookup);
};

// Sierra, sum 32.
class TSierraDitherer : public TKernelDitherer {
 public:
  TSierraDitherer(int width, TColorLookup& lookup);
};

// Jarvis, Judice and Ninke, sum 48.
class TJaJuNiDitherer : public TKernelDitherer {
 public:
  TJaJuNiDitherer(int width, TColorLookup& lookup);
};

// Stevenson and Arce, sum 200, reaching three rows down.
class TSteveArcheDitherer : public TKernelDitherer {
 public:
  TSteveArcheDitherer(int width, TColorLookup& lookup);
};

// Burkes, sum 32, two rows.
class TBurkesDitherer : public TKernelDitherer {
 public:
  TBurkesDitherer(int width, TColorLookup& lookup);
};

// The ditherer of `kind` for rows of `width` pixels; nullptr for a kind outside the enumeration.
std::unique_ptr<TDitherEngine> CreateDitherer(TDitherKind kind, int width, TColorLookup& lookup);

}  // namespace zazav
