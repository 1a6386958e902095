// GIF89a extension blocks, the registries that map label bytes and application identifiers to
// extension kinds, and the Graphic Control Extension's link to its frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gif/gif_item.h"
#include "gif/gif_writer.h"

namespace zazav {

class TGIFExtension;
struct TGIFExtensionClassInfo;
// A "class reference" to an extension kind; nullptr is none.
using TGIFExtensionClass = const TGIFExtensionClassInfo*;

struct TGIFExtensionClassInfo {
  const char* Name;
  // Creates an extension of this kind for a frame (virtual constructor).
  std::unique_ptr<TGIFExtension> (*Create)(TGIFSubImage* frame);
  // Looks at the bytes after the label (the stream stands just after it) and names the kind that
  // can read them: self, a more specific kind, or none. The caller restores the position.
  TGIFExtensionClass (*RefineKind)(TGIFExtensionClass self, TStream& stream);
};

// An extension block in front of a frame's image.
class TGIFExtension : public TGIFItem {
 public:
  explicit TGIFExtension(TGIFSubImage* frame);
  ~TGIFExtension() override = default;

  TGIFSubImage* Frame() const { return frame_; }
  int RequiredVersion() const override { return 2; }
  virtual uint8_t ExtensionLabel() const = 0;
  virtual TGIFExtensionClass Kind() const = 0;

  // The bytes after the label as written: the kind's fields, sub-blocks and block terminator,
  // with whatever odd block sizes or reserved bits were read.
  std::vector<uint8_t> Body();
  // 0x21, the label, then Body.
  void WriteTo(TStream& stream) override;
  // The two head bytes (checked against this kind), then the kind's body.
  void ReadFrom(TStream& stream) override;

  // Stream just after an introducer: the kind that reads the extension, or none. The position is
  // restored.
  static TGIFExtensionClass ResolveKind(TStream& stream);

 protected:
  virtual void WriteBody(TStream& stream) = 0;
  virtual void ReadBody(TStream& stream) = 0;

 private:
  TGIFSubImage* frame_;
};

class TGIFGraphicControlExtension : public TGIFExtension {
 public:
  static const TGIFExtensionClassInfo ClassInfo;

  // Becomes the frame's ControlExtension when the frame has none yet. The creator appends it to
  // the frame's Extensions.
  explicit TGIFGraphicControlExtension(TGIFSubImage* frame);
  ~TGIFGraphicControlExtension() override;
  std::string ClassName() const override { return "TGIFGraphicControlExtension"; }
  uint8_t ExtensionLabel() const override { return kGraphicControlLabel; }
  TGIFExtensionClass Kind() const override { return &ClassInfo; }

  uint8_t BlockSize() const { return blockSize_; }
  uint8_t PackedFields() const { return packedFields_; }
  uint8_t BlockTerminator() const { return blockTerminator_; }
  bool TransparentColorFlag() const { return (packedFields_ & kTransparentColorFlag) != 0; }
  // Also sets the frame's IsTransparent.
  void SetTransparentColorFlag(bool value);
  uint8_t TransparentColorIndex() const { return transparentColorIndex_; }
  // Beyond a non-empty active colour map of the frame: warning "Invalid color index", 0 stored.
  void SetTransparentColorIndex(uint8_t value);
  uint16_t DelayTime() const { return delayTime_; }  // hundredths of a second
  void SetDelayTime(uint16_t value) { delayTime_ = value; }
  bool UserInputFlag() const { return (packedFields_ & kUserInputFlag) != 0; }
  int DisposalMethod() const { return (packedFields_ & kDisposalMask) >> 2; }
  void SetDisposalMethod(int value);

 protected:
  void WriteBody(TStream& stream) override;
  void ReadBody(TStream& stream) override;

 private:
  uint8_t blockSize_ = 4;
  uint8_t packedFields_ = 0;
  uint16_t delayTime_ = 0;
  uint8_t transparentColorIndex_ = 0;
  uint8_t blockTerminator_ = 0;
};

class TGIFTextExtension : public TGIFExtension {
 public:
  static const TGIFExtensionClassInfo ClassInfo;

  using TGIFExtension::TGIFExtension;
  std::string ClassName() const override { return "TGIFTextExtension"; }
  uint8_t ExtensionLabel() const override { return kPlainTextLabel; }
  TGIFExtensionClass Kind() const override { return &ClassInfo; }

  uint8_t BlockSize = 12;
  uint16_t TextGridLeftPosition = 0;
  uint16_t TextGridTopPosition = 0;
  uint16_t TextGridWidth = 0;
  uint16_t TextGridHeight = 0;
  uint8_t CharacterCellWidth = 0;
  uint8_t CharacterCellHeight = 0;
  uint8_t TextForegroundColorIndex = 0;
  uint8_t TextBackgroundColorIndex = 0;
  std::vector<std::string> Lines;

 protected:
  void WriteBody(TStream& stream) override;
  void ReadBody(TStream& stream) override;
};

class TGIFCommentExtension : public TGIFExtension {
 public:
  static const TGIFExtensionClassInfo ClassInfo;

  using TGIFExtension::TGIFExtension;
  std::string ClassName() const override { return "TGIFCommentExtension"; }
  uint8_t ExtensionLabel() const override { return kCommentLabel; }
  TGIFExtensionClass Kind() const override { return &ClassInfo; }

  std::vector<std::string> Lines;

 protected:
  void WriteBody(TStream& stream) override;
  void ReadBody(TStream& stream) override;
};

// 8-byte application identifier followed by the 3-byte authentication code.
using TGIFApplicationId = std::array<uint8_t, 11>;
TGIFApplicationId MakeApplicationId(const char* identifier, const char* authenticationCode);

// An application extension: 0x21 0xFF, block size 11, the identifier, then the kind's payload.
// The generic kind has no payload of its own: it writes an empty payload (a block terminator) and
// skips the sub-blocks it meets.
class TGIFApplicationExtension : public TGIFExtension {
 public:
  static const TGIFExtensionClassInfo ClassInfo;

  using TGIFExtension::TGIFExtension;
  std::string ClassName() const override { return "TGIFApplicationExtension"; }
  uint8_t ExtensionLabel() const override { return kApplicationLabel; }
  TGIFExtensionClass Kind() const override { return &ClassInfo; }

  TGIFApplicationId Identifier{};  // ApplicationIdentifier (8) + ApplicationAuthenticationCode (3)
  std::string ApplicationIdentifier() const;
  std::string ApplicationAuthenticationCode() const;

  // The block size, identifier and payload bytes after the label decide the kind.
  static TGIFExtensionClass RefineApplicationKind(TGIFExtensionClass self, TStream& stream);

 protected:
  void WriteBody(TStream& stream) override;
  void ReadBody(TStream& stream) override;
  virtual void WriteIdentifierBlock(TStream& stream);
  virtual void ReadIdentifierBlock(TStream& stream, uint8_t blockSize);
  virtual void WritePayload(TStream& stream);
  virtual void ReadPayload(TStream& stream);
};

// The animation loop block ("NETSCAPE2.0", also read under "ANIMEXTS1.0").
class TGIFAppExtNSLoop : public TGIFApplicationExtension {
 public:
  static const TGIFExtensionClassInfo ClassInfo;

  explicit TGIFAppExtNSLoop(TGIFSubImage* frame);
  std::string ClassName() const override { return "TGIFAppExtNSLoop"; }
  TGIFExtensionClass Kind() const override { return &ClassInfo; }

  uint16_t LoopCount = 0;      // repetitions; 0 = forever
  uint32_t BufferingSize = 0;  // 0 = none

 protected:
  void WritePayload(TStream& stream) override;
  void ReadPayload(TStream& stream) override;
};

// One data sub-block as read: 1..255 bytes.
struct TGIFBlock {
  explicit TGIFBlock(int byteCount) : Bytes(static_cast<size_t>(byteCount), 0) {}
  int ByteCount() const { return static_cast<int>(Bytes.size()); }
  std::vector<uint8_t> Bytes;
};

// An application extension of no registered kind, kept as read and written back the same way.
// A block size above 11 is kept too, with its bytes beyond the identifier.
class TGIFUnknownAppExtension : public TGIFApplicationExtension {
 public:
  static const TGIFExtensionClassInfo ClassInfo;

  using TGIFApplicationExtension::TGIFApplicationExtension;
  std::string ClassName() const override { return "TGIFUnknownAppExtension"; }
  TGIFExtensionClass Kind() const override { return &ClassInfo; }

  std::vector<TGIFBlock> Blocks;
  std::vector<uint8_t> ExtraIdentifierBytes;  // bytes 12.. of a block larger than 11

 protected:
  void WriteIdentifierBlock(TStream& stream) override;
  void ReadIdentifierBlock(TStream& stream, uint8_t blockSize) override;
  void WritePayload(TStream& stream) override;
  void ReadPayload(TStream& stream) override;
};

// Registry of extension kinds by label byte. Later registrations win.
class TExtensionList {
 public:
  void RegisterKind(uint8_t label, TGIFExtensionClass kind);
  TGIFExtensionClass FindKind(uint8_t label) const;

 private:
  struct Record {
    TGIFExtensionClass Kind;
    uint8_t Label;
  };
  std::vector<Record> records_;
};

// Registry of application extension kinds by their 11 identifier bytes. Later registrations win.
class TAppExtensionList {
 public:
  void RegisterKind(const TGIFApplicationId& identifier, TGIFExtensionClass kind);
  TGIFExtensionClass FindKind(const TGIFApplicationId& identifier) const;

 private:
  struct Record {
    TGIFExtensionClass Kind;
    TGIFApplicationId Identifier;
  };
  std::vector<Record> records_;
};

// The process-wide registries, made on first use: 0x01, 0xF9, 0xFE, 0xFF; "NETSCAPE2.0" and
// "ANIMEXTS1.0" → TGIFAppExtNSLoop.
TExtensionList& ExtensionKinds();
TAppExtensionList& AppExtensionKinds();

}  // namespace zazav
