/*
 * Reads and writes GIF89a extension blocks and picks the class for each one. ResolveKind looks up
 * the label byte in a registry, then lets each kind's refine function inspect the bytes after the
 * label until some kind names itself; that kind's Create builds the object. ReadFrom and WriteTo
 * wrap each kind's ReadBody and WriteBody with the introducer and label. Application extensions
 * split their body into an identifier block and a payload, which the loop and unknown kinds
 * override, and the Graphic Control Extension keeps its frame's control link and transparency in
 * step with its own fields.
 */
#include "gif/extensions.h"

#include <cstring>

#include "gif/codec/gif_error.h"
#include "gif/codec/gif_stream.h"
#include "gif/gif_image.h"
#include "gif/gif_subimage.h"

namespace zazav {

namespace {

// Serves as the Create entry of each kind's class info, so a registry lookup can build the right
// subclass.
template <class T>
std::unique_ptr<TGIFExtension> CreateKind(TGIFSubImage* frame) {
  return std::make_unique<T>(frame);
}

// Refine function for kinds with nothing to inspect: it confirms itself, so ResolveKind stops
// after one round.
TGIFExtensionClass RefineSelf(TGIFExtensionClass self, TStream&) {
  return self;
}

// Restores a stream position when the scope ends.
class TPositionGuard {
 public:
  // Seeks back on destruction, so an early return or an exception in ResolveKind leaves the stream
  // where it was.
  explicit TPositionGuard(TStream& stream) : stream_(stream), position_(stream.Position()) {}
  ~TPositionGuard() { stream_.SetPosition(position_); }

 private:
  TStream& stream_;
  int64_t position_;
};

// End of data is an error here, for bytes that must follow a size that has already been read.
uint8_t ReadRequiredByte(TStream& stream) {
  uint8_t b = 0;
  if (!ReadByte(stream, b)) RaiseGIFError("Premature end of data");
  return b;
}

}  // namespace

// ---- TGIFExtension ----

TGIFExtension::TGIFExtension(TGIFSubImage* frame)
    : TGIFItem(frame != nullptr ? frame->OwnerImage() : nullptr), frame_(frame) {}

// The body is built in a memory stream so that WriteTo can pass it whole, with the label, to
// WriteGIFExtension.
std::vector<uint8_t> TGIFExtension::Body() {
  TMemoryStream body;
  WriteBody(body);
  return body.TakeBytes();
}

void TGIFExtension::WriteTo(TStream& stream) {
  WriteGIFExtension(stream, ExtensionLabel(), Body());
}

// Consumes the introducer and label itself. A label other than this kind's means the object was
// built for another extension, and it is rejected before any body bytes are read.
void TGIFExtension::ReadFrom(TStream& stream) {
  uint8_t head[2];
  ReadExact(stream, head, 2);
  if (head[0] != kExtensionIntroducer) RaiseGIFError("Invalid extension introducer");
  if (head[1] != ExtensionLabel()) {
    RaiseGIFError("Internal error: Extension Instance does not match Extension Label");
  }
  ReadBody(stream);
}

// Example: label 0xFF finds TGIFApplicationExtension, whose refine reads NETSCAPE2.0 and names
// TGIFAppExtNSLoop. In the next round that kind's refine names itself, so it is returned. A
// missing label byte, or a refine that finds none, yields nullptr.
TGIFExtensionClass TGIFExtension::ResolveKind(TStream& stream) {
  TPositionGuard guard(stream);
  uint8_t label = 0;
  if (!ReadByte(stream, label)) return nullptr;
  const int64_t afterLabel = stream.Position();
  TGIFExtensionClass kind = ExtensionKinds().FindKind(label);
  // Each refinement either confirms the kind, names a more specific one, or finds none. A kind
  // can only be refined a bounded number of times in a well-formed registry; the limit keeps a
  // registry whose kinds name each other in a circle from looping.
  for (int round = 0; kind != nullptr && round < 16; ++round) {
    // Each refine consumes bytes, so every round starts again just after the label.
    stream.SetPosition(afterLabel);
    const TGIFExtensionClass refined = kind->RefineKind(kind, stream);
    if (refined == kind) return kind;
    kind = refined;
  }
  return nullptr;
}

// ---- TGIFGraphicControlExtension ----

const TGIFExtensionClassInfo TGIFGraphicControlExtension::ClassInfo = {
    "TGIFGraphicControlExtension", &CreateKind<TGIFGraphicControlExtension>, &RefineSelf};

// Only the first control extension of a frame becomes its ControlExtension; a later one leaves the
// existing link alone.
TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* frame)
    : TGIFExtension(frame) {
  if (frame != nullptr && frame->controlExtension_ == nullptr) frame->controlExtension_ = this;
}

// Clears the frame's transparency only when this extension's own flag is set, and drops the link
// only if it points here.
TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  TGIFSubImage* frame = Frame();
  if (frame == nullptr) return;
  if (TransparentColorFlag()) frame->isTransparent_ = false;
  if (frame->controlExtension_ == this) frame->controlExtension_ = nullptr;
}

// Changes only the transparency bit and keeps the other packed bits.
void TGIFGraphicControlExtension::SetTransparentColorFlag(bool value) {
  packedFields_ = static_cast<uint8_t>(value ? packedFields_ | kTransparentColorFlag
                                             : packedFields_ & ~kTransparentColorFlag);
  if (Frame() != nullptr) Frame()->isTransparent_ = value;
}

// Example: with a 16-entry map, value 20 warns and stores 0; with an empty map any value is kept.
void TGIFGraphicControlExtension::SetTransparentColorIndex(uint8_t value) {
  if (Frame() != nullptr) {
    const TGIFColorMap& map = Frame()->EffectiveColorMap();
    if (map.Count() > 0 && value >= map.Count()) {
      ReportWarning(kGIFWarningSeverity, "Invalid color index");
      value = 0;
    }
  }
  transparentColorIndex_ = value;
}

// Only the low three bits are used, placed at bit 2 upward: value 2 becomes 2 << 2 = 8 in the
// packed byte, and value 9 is stored as 1.
void TGIFGraphicControlExtension::SetDisposalMethod(int value) {
  packedFields_ = static_cast<uint8_t>((packedFields_ & ~kDisposalMask) | ((value & 7) << 2));
}

// Block size and terminator are written as stored, so odd values that were read come back
// unchanged. The delay is written low byte first, e.g. 300 gives 0x2C 0x01.
void TGIFGraphicControlExtension::WriteBody(TStream& stream) {
  const uint8_t bytes[6] = {blockSize_,
                            packedFields_,
                            static_cast<uint8_t>(delayTime_),
                            static_cast<uint8_t>(delayTime_ >> 8),
                            transparentColorIndex_,
                            blockTerminator_};
  stream.WriteBuffer(bytes, 6);
}

// A short body is only a warning, and the fields keep their earlier values.
void TGIFGraphicControlExtension::ReadBody(TStream& stream) {
  uint8_t bytes[6] = {};
  if (stream.Read(bytes, 6) != 6) {
    ReportWarning(kGIFWarningSeverity, "Premature end of data");
    return;
  }
  blockSize_ = bytes[0];
  packedFields_ = bytes[1];
  delayTime_ = static_cast<uint16_t>(bytes[2] | (bytes[3] << 8));
  transparentColorIndex_ = bytes[4];
  blockTerminator_ = bytes[5];
  // This only sets the frame's transparency; a cleared flag leaves the frame as it was.
  if (TransparentColorFlag() && Frame() != nullptr) Frame()->isTransparent_ = true;
}

// ---- TGIFTextExtension ----

const TGIFExtensionClassInfo TGIFTextExtension::ClassInfo = {
    "TGIFTextExtension", &CreateKind<TGIFTextExtension>, &RefineSelf};

// Fixed 13-byte header whose 16-bit fields are written low byte first, then the lines as text
// sub-blocks.
void TGIFTextExtension::WriteBody(TStream& stream) {
  const uint8_t bytes[13] = {BlockSize,
                             static_cast<uint8_t>(TextGridLeftPosition),
                             static_cast<uint8_t>(TextGridLeftPosition >> 8),
                             static_cast<uint8_t>(TextGridTopPosition),
                             static_cast<uint8_t>(TextGridTopPosition >> 8),
                             static_cast<uint8_t>(TextGridWidth),
                             static_cast<uint8_t>(TextGridWidth >> 8),
                             static_cast<uint8_t>(TextGridHeight),
                             static_cast<uint8_t>(TextGridHeight >> 8),
                             CharacterCellWidth,
                             CharacterCellHeight,
                             TextForegroundColorIndex,
                             TextBackgroundColorIndex};
  stream.WriteBuffer(bytes, 13);
  WriteTextBlocks(stream, Lines);
}

void TGIFTextExtension::ReadBody(TStream& stream) {
  uint8_t b[13];
  ReadExact(stream, b, 13);
  BlockSize = b[0];
  TextGridLeftPosition = static_cast<uint16_t>(b[1] | (b[2] << 8));
  TextGridTopPosition = static_cast<uint16_t>(b[3] | (b[4] << 8));
  TextGridWidth = static_cast<uint16_t>(b[5] | (b[6] << 8));
  TextGridHeight = static_cast<uint16_t>(b[7] | (b[8] << 8));
  CharacterCellWidth = b[9];
  CharacterCellHeight = b[10];
  TextForegroundColorIndex = b[11];
  TextBackgroundColorIndex = b[12];
  ReadTextBlocks(stream, Lines);
}

// ---- TGIFCommentExtension ----

const TGIFExtensionClassInfo TGIFCommentExtension::ClassInfo = {
    "TGIFCommentExtension", &CreateKind<TGIFCommentExtension>, &RefineSelf};

void TGIFCommentExtension::WriteBody(TStream& stream) {
  WriteTextBlocks(stream, Lines);
}

void TGIFCommentExtension::ReadBody(TStream& stream) {
  ReadTextBlocks(stream, Lines);
}

// ---- TGIFApplicationExtension ----

TGIFApplicationId MakeApplicationId(const char* identifier, const char* authenticationCode) {
  // Copies at most 8 and 3 characters and stops at a NUL; unfilled bytes stay zero. For example,
  // ("AB", "1") leaves bytes 2..7 and 9..10 zero.
  TGIFApplicationId id{};
  for (size_t i = 0; i < 8 && identifier[i] != 0; ++i) id[i] = static_cast<uint8_t>(identifier[i]);
  for (size_t i = 0; i < 3 && authenticationCode[i] != 0; ++i) {
    id[8 + i] = static_cast<uint8_t>(authenticationCode[i]);
  }
  return id;
}

const TGIFExtensionClassInfo TGIFApplicationExtension::ClassInfo = {
    "TGIFApplicationExtension", &CreateKind<TGIFApplicationExtension>,
    &TGIFApplicationExtension::RefineApplicationKind};

std::string TGIFApplicationExtension::ApplicationIdentifier() const {
  return std::string(reinterpret_cast<const char*>(Identifier.data()), 8);
}

std::string TGIFApplicationExtension::ApplicationAuthenticationCode() const {
  return std::string(reinterpret_cast<const char*>(Identifier.data()) + 8, 3);
}

// Block size 10 picks the unknown kind, or none if the 10 bytes are missing. Size 11 with all 11
// bytes is looked up and falls back to the unknown kind. Sizes above 11 always give the unknown
// kind, so even a registered identifier in a larger block is kept as read. All other sizes, and 11
// with too few bytes, stay generic, and the generic ReadBody then rejects sizes below 10.
TGIFExtensionClass TGIFApplicationExtension::RefineApplicationKind(TGIFExtensionClass,
                                                                   TStream& stream) {
  uint8_t size = 0;
  if (!ReadByte(stream, size)) return nullptr;
  uint8_t bytes[11] = {};
  if (size == 10) {
    return stream.Read(bytes, 10) == 10 ? &TGIFUnknownAppExtension::ClassInfo : nullptr;
  }
  if (size == 11) {
    if (stream.Read(bytes, 11) == 11) {
      TGIFApplicationId id;
      std::memcpy(id.data(), bytes, 11);
      const TGIFExtensionClass kind = AppExtensionKinds().FindKind(id);
      return kind != nullptr ? kind : &TGIFUnknownAppExtension::ClassInfo;
    }
    return &TGIFApplicationExtension::ClassInfo;
  }
  // A block larger than the identifier is kept as read; smaller ones cannot be read.
  if (size > 11) return &TGIFUnknownAppExtension::ClassInfo;
  return &TGIFApplicationExtension::ClassInfo;
}

void TGIFApplicationExtension::WriteBody(TStream& stream) {
  WriteIdentifierBlock(stream);
  WritePayload(stream);
}

// The size byte is read here and passed on, so each ReadIdentifierBlock knows how many identifier
// bytes follow.
void TGIFApplicationExtension::ReadBody(TStream& stream) {
  const uint8_t size = ReadRequiredByte(stream);
  if (size < 10) RaiseGIFError("Unsupported Application Extension block size");
  ReadIdentifierBlock(stream, size);
  ReadPayload(stream);
}

void TGIFApplicationExtension::WriteIdentifierBlock(TStream& stream) {
  // Always size 11, whatever size was read, so a block read as 10 bytes comes back as 11.
  WriteByte(stream, 11);
  stream.WriteBuffer(Identifier.data(), 11);
}

void TGIFApplicationExtension::ReadIdentifierBlock(TStream& stream, uint8_t blockSize) {
  // Zeroed first, so a 10-byte block leaves the last authentication byte 0. A block above 11 keeps
  // the first 11 bytes and skips the rest; for example, size 14 skips 3.
  Identifier.fill(0);
  if (blockSize == 10) {
    ReadExact(stream, Identifier.data(), 10);
    return;
  }
  ReadExact(stream, Identifier.data(), 11);
  SkipExact(stream, static_cast<size_t>(blockSize - 11));
}

void TGIFApplicationExtension::WritePayload(TStream& stream) {
  WriteByte(stream, 0);
}

// Skips sub-blocks until a zero size byte or the end of the stream, keeping none of their bytes.
void TGIFApplicationExtension::ReadPayload(TStream& stream) {
  uint8_t size = 0;
  while (ReadByte(stream, size) && size != 0) SkipExact(stream, size);
}

// ---- TGIFAppExtNSLoop ----

const TGIFExtensionClassInfo TGIFAppExtNSLoop::ClassInfo = {
    "TGIFAppExtNSLoop", &CreateKind<TGIFAppExtNSLoop>,
    &TGIFApplicationExtension::RefineApplicationKind};

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage* frame) : TGIFApplicationExtension(frame) {
  Identifier = MakeApplicationId("NETSCAPE", "2.0");
}

// Writes the loop sub-block 03 01 with the count, low byte first. A buffering sub-block 05 02 with
// a 32-bit size follows only when that size is non-zero, and then comes the terminator. Example:
// LoopCount 0 with no buffering writes 03 01 00 00 00.
void TGIFAppExtNSLoop::WritePayload(TStream& stream) {
  uint8_t bytes[12] = {0x03, 0x01, static_cast<uint8_t>(LoopCount),
                       static_cast<uint8_t>(LoopCount >> 8)};
  size_t n = 4;
  if (BufferingSize != 0) {
    bytes[4] = 0x05;
    bytes[5] = 0x02;
    bytes[6] = static_cast<uint8_t>(BufferingSize);
    bytes[7] = static_cast<uint8_t>(BufferingSize >> 8);
    bytes[8] = static_cast<uint8_t>(BufferingSize >> 16);
    bytes[9] = static_cast<uint8_t>(BufferingSize >> 24);
    n = 10;
  }
  bytes[n++] = 0x00;
  stream.WriteBuffer(bytes, n);
}

void TGIFAppExtNSLoop::ReadPayload(TStream& stream) {
  uint8_t size = 0;
  // A missing size byte ends the payload like a terminator.
  while (ReadByte(stream, size) && size != 0) {
    const uint8_t kind = ReadRequiredByte(stream);
    // These are the sub-block's bytes after its kind byte, and a known field must fit in them. For
    // example, size 1 with kind 1 leaves 0 < 2 and raises.
    int left = size - 1;
    uint8_t bytes[4];
    // Only the low three bits of the kind byte choose the field; other kinds are skipped whole.
    switch (kind & 7) {
      case 1:
        if (left < 2) RaiseGIFError("Invalid GIF data");
        ReadExact(stream, bytes, 2);
        LoopCount = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
        left -= 2;
        break;
      case 2:
        if (left < 4) RaiseGIFError("Invalid GIF data");
        ReadExact(stream, bytes, 4);
        BufferingSize = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                        (static_cast<uint32_t>(bytes[2]) << 16) |
                        (static_cast<uint32_t>(bytes[3]) << 24);
        left -= 4;
        break;
      default:
        break;
    }
    // Skips whatever the field left unread; for example, size 5 with kind 1 reads 2 count bytes
    // and skips 2.
    SkipExact(stream, static_cast<size_t>(left));
  }
}

// ---- TGIFUnknownAppExtension ----

const TGIFExtensionClassInfo TGIFUnknownAppExtension::ClassInfo = {
    "TGIFUnknownAppExtension", &CreateKind<TGIFUnknownAppExtension>,
    &TGIFApplicationExtension::RefineApplicationKind};

void TGIFUnknownAppExtension::WriteIdentifierBlock(TStream& stream) {
  // The size counts the extra identifier bytes, so a block read above 11 is written back at its
  // original size.
  WriteByte(stream, static_cast<uint8_t>(11 + ExtraIdentifierBytes.size()));
  stream.WriteBuffer(Identifier.data(), 11);
  if (!ExtraIdentifierBytes.empty()) {
    stream.WriteBuffer(ExtraIdentifierBytes.data(), ExtraIdentifierBytes.size());
  }
}

void TGIFUnknownAppExtension::ReadIdentifierBlock(TStream& stream, uint8_t blockSize) {
  ExtraIdentifierBytes.clear();
  // Sizes up to 11 are read by the base class. Larger ones keep the bytes past the identifier; for
  // example, size 15 stores 4 extra bytes.
  if (blockSize <= 11) {
    TGIFApplicationExtension::ReadIdentifierBlock(stream, blockSize);
    return;
  }
  Identifier.fill(0);
  ReadExact(stream, Identifier.data(), 11);
  ExtraIdentifierBytes.resize(static_cast<size_t>(blockSize - 11));
  ReadExact(stream, ExtraIdentifierBytes.data(), ExtraIdentifierBytes.size());
}

void TGIFUnknownAppExtension::WritePayload(TStream& stream) {
  for (const TGIFBlock& block : Blocks) {
    WriteByte(stream, static_cast<uint8_t>(block.ByteCount()));
    stream.WriteBuffer(block.Bytes.data(), block.Bytes.size());
  }
  WriteByte(stream, 0);
}

void TGIFUnknownAppExtension::ReadPayload(TStream& stream) {
  // Cleared first, so reading again replaces the blocks instead of appending. A missing size byte
  // ends the list like a terminator.
  Blocks.clear();
  uint8_t size = 0;
  while (ReadByte(stream, size) && size != 0) {
    TGIFBlock block(size);
    ReadExact(stream, block.Bytes.data(), size);
    Blocks.push_back(std::move(block));
  }
}

// ---- registries ----

void TExtensionList::RegisterKind(uint8_t label, TGIFExtensionClass kind) {
  records_.push_back({kind, label});
}

TGIFExtensionClass TExtensionList::FindKind(uint8_t label) const {
  // Searched from the newest record back, so registering a label again overrides the earlier kind.
  for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
    if (it->Label == label) return it->Kind;
  }
  return nullptr;
}

void TAppExtensionList::RegisterKind(const TGIFApplicationId& identifier, TGIFExtensionClass kind) {
  records_.push_back({kind, identifier});
}

TGIFExtensionClass TAppExtensionList::FindKind(const TGIFApplicationId& identifier) const {
  for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
    if (it->Identifier == identifier) return it->Kind;
  }
  return nullptr;
}

TExtensionList& ExtensionKinds() {
  static TExtensionList kinds = [] {
    TExtensionList list;
    list.RegisterKind(kPlainTextLabel, &TGIFTextExtension::ClassInfo);
    list.RegisterKind(kGraphicControlLabel, &TGIFGraphicControlExtension::ClassInfo);
    list.RegisterKind(kCommentLabel, &TGIFCommentExtension::ClassInfo);
    list.RegisterKind(kApplicationLabel, &TGIFApplicationExtension::ClassInfo);
    return list;
  }();
  return kinds;
}

TAppExtensionList& AppExtensionKinds() {
  static TAppExtensionList kinds = [] {
    TAppExtensionList list;
    // Both identifiers map to the loop kind. ReadIdentifierBlock overwrites the constructor's
    // NETSCAPE2.0 identifier with the bytes read, so an ANIMEXTS1.0 block is written back under
    // its own identifier.
    list.RegisterKind(MakeApplicationId("NETSCAPE", "2.0"), &TGIFAppExtNSLoop::ClassInfo);
    list.RegisterKind(MakeApplicationId("ANIMEXTS", "1.0"), &TGIFAppExtNSLoop::ClassInfo);
    return list;
  }();
  return kinds;
}

}  // namespace zazav
