/*
 * Reads and writes the GIF header and the trailer that ends the stream. ReadFrom takes six
 * signature bytes (trying once more four bytes further on when they do not start with GIF), then
 * the seven descriptor bytes, then a global table when the packed byte's flag asks for one.
 * Writing goes through ScreenForWrite, which picks the version, rebuilds the packed byte with
 * PrepareForWrite and copies the fields into a TGIFScreen for WriteGIFScreen. The trailer reads a
 * single byte and at most warns.
 */
#include "gif/gif_header.h"

#include <cctype>
#include <cstring>

#include "gif/codec/gif_error.h"
#include "gif/codec/gif_stream.h"
#include "gif/gif_image.h"

namespace zazav {

namespace {

// The three letters are compared without regard to case, so "gif" passes as well; the buffer must
// hold at least three bytes.
bool StartsWithGIF(const uint8_t* bytes) {
  return std::toupper(bytes[0]) == 'G' && std::toupper(bytes[1]) == 'I' &&
         std::toupper(bytes[2]) == 'F';
}

}  // namespace

TGIFHeader::TGIFHeader(TGIFImage* owner)
    : TGIFItem(owner), colorMap_(std::make_unique<TGIFGlobalColorMap>(this)) {}

TGIFHeader::~TGIFHeader() {
  colorMap_.reset();
}

void TGIFHeader::Clear() {
  colorMap_->ClearEntries();
  logicalScreenWidth_ = 0;
  logicalScreenHeight_ = 0;
  packedFields_ = 0;
  backgroundColorIndex_ = 0;
  pixelAspectRatio_ = 0;
}

TColor TGIFHeader::BackgroundColor() {
  return colorMap_->ColorAt(backgroundColorIndex_);
}

int TGIFHeader::RequiredVersion() const {
  // Either condition is enough: a sorted global table gives 2 even when the aspect ratio byte is
  // 0.
  return colorMap_->Sorted() || pixelAspectRatio_ != 0 ? 2 : 1;
}

void TGIFHeader::PrepareForWrite() {
  // The packed byte is rebuilt from scratch, so nothing kept from a loaded file survives in it.
  uint8_t packed = 0;
  if (colorMap_->Count() > 0) {
    packed |= kGlobalColorTableFlag;
    if (colorMap_->Sorted()) packed |= kGlobalSortFlag;
  }
  TGIFImage* image = OwnerImage();
  // The image's resolution is the largest over the header and all frames, so the written field
  // covers the deepest frame.
  const int resolutionBits = image != nullptr ? image->ResolutionBits() : ResolutionBits();
  packed |= static_cast<uint8_t>((resolutionBits & 7) << 4);
  // Without a global table the size field still follows the colour depth. With IndexBits 8 it is
  // 7, which ReadFrom turns back into 1 << (7 + 1) = 256 entries.
  const int sizeBits = colorMap_->Count() > 0
                           ? colorMap_->IndexBits() - 1
                           : (image != nullptr ? image->IndexBits() : IndexBits()) - 1;
  packed |= static_cast<uint8_t>(sizeBits & 7);
  packedFields_ = packed;
}

void TGIFHeader::Assign(const TPersistent* source) {
  if (source == this) return;
  if (const auto* header = dynamic_cast<const TGIFHeader*>(source)) {
    colorMap_->Assign(header->colorMap_.get());
    logicalScreenWidth_ = header->logicalScreenWidth_;
    logicalScreenHeight_ = header->logicalScreenHeight_;
    packedFields_ = header->packedFields_;
    backgroundColorIndex_ = header->backgroundColorIndex_;
    pixelAspectRatio_ = header->pixelAspectRatio_;
    return;
  }
  // A colour map as source first clears the descriptor bytes, so only its colours carry over.
  if (dynamic_cast<const TGIFColorMap*>(source) != nullptr) {
    Clear();
    colorMap_->Assign(source);
    return;
  }
  // Any other source goes to the base class, which decides whether it can be taken.
  TGIFItem::Assign(source);
}

TGIFScreen TGIFHeader::ScreenForWrite() {
  TGIFScreen screen;
  screen.Version = OwnerImage() != nullptr ? OwnerImage()->RequiredVersion() : RequiredVersion();
  // The image's RequiredVersion is 0 when it has no frames, so writing an image without frames
  // stops here.
  if (screen.Version < 1 || screen.Version > 2) RaiseGIFError("Unsupported GIF version");
  // PrepareForWrite runs before any field is copied, so the table flag, sort flag and size below
  // always match the current global table.
  PrepareForWrite();
  screen.Width = logicalScreenWidth_;
  screen.Height = logicalScreenHeight_;
  screen.ColorResolution = (packedFields_ & kColorResolutionMask) >> 4;
  screen.SizeBits = packedFields_ & kGlobalColorTableSizeMask;
  if (packedFields_ & kGlobalColorTableFlag) {
    // The colours are copied only when the flag is set, which PrepareForWrite does only for a
    // table with entries.
    screen.GlobalColors.assign(colorMap_->Data(), colorMap_->Data() + colorMap_->Count());
    screen.GlobalSorted = (packedFields_ & kGlobalSortFlag) != 0;
  }
  screen.BackgroundIndex = backgroundColorIndex_;
  screen.AspectRatio = pixelAspectRatio_;
  return screen;
}

void TGIFHeader::WriteTo(TStream& stream) {
  WriteGIFScreen(stream, ScreenForWrite());
}

void TGIFHeader::ReadFrom(TStream& stream) {
  // The start is kept so that the second signature attempt can be measured from it.
  const int64_t start = stream.Position();
  uint8_t signature[6];
  ReadExact(stream, signature, sizeof signature);
  if (!StartsWithGIF(signature)) {
    // The retry reads six bytes starting four bytes past the start; a second failure ends the read
    // with an error.
    stream.SetPosition(start + 4);
    ReadExact(stream, signature, sizeof signature);
    if (!StartsWithGIF(signature)) RaiseGIFError("Invalid GIF signature");
  }
  uint8_t bytes[7];
  ReadExact(stream, bytes, sizeof bytes);
  // Both sizes are stored little-endian: bytes 0x40 and 0x01 give 0x0140 = 320.
  logicalScreenWidth_ = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  logicalScreenHeight_ = static_cast<uint16_t>(bytes[2] | (bytes[3] << 8));
  packedFields_ = bytes[4];
  backgroundColorIndex_ = bytes[5];
  pixelAspectRatio_ = bytes[6];
  if (packedFields_ & kGlobalColorTableFlag) {
    // The table size is two to the power of the size field plus one: field 0 gives 2 entries,
    // field 7 gives 256.
    colorMap_->ReadTable(stream, 1 << ((packedFields_ & kGlobalColorTableSizeMask) + 1));
  } else {
    colorMap_->ClearEntries();
  }
}

// ---- TGIFTrailer ----

void TGIFTrailer::WriteTo(TStream& stream) {
  WriteGIFTrailer(stream);
}

void TGIFTrailer::ReadFrom(TStream& stream) {
  uint8_t b = 0;
  // A stream that ends before the byte (ReadByte false) is accepted without a warning.
  if (ReadByte(stream, b) && b != kGIFTrailer) {
    ReportWarning(kGIFWarningSeverity, "Invalid Image trailer");
  }
}

}  // namespace zazav
