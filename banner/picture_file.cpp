/*
 * Sorts picture files by extension and by first bytes, and reads them into source pictures or
 * bitmaps. ReadSourcePicture opens a file once, peeks its signature with ReadHead (which restores
 * the position), and lets ReadKind prefer the content's kind over the name's. ReadPictureOfKind
 * then decodes per kind. LoadPictureFile and LoadImageFile build on it, laying transparency over a
 * background. GIF decoding is serialised by one mutex.
 */
#include "banner/picture_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#include "gif/gif_image.h"
#include "platform/decoded_picture.h"
#include "platform/heif_codec.h"
#include "platform/jpeg.h"
#include "platform/png_codec.h"
#include "platform/stream.h"
#include "platform/webp_codec.h"

namespace zazav {

TPictureFileKind PictureFileKind(const std::string& fileName) {
  const size_t slash = fileName.find_last_of('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = fileName.find_last_of('.');
  // Only a dot after the last slash counts: "dir.d/file" gives pkNone, while "a/.jpg" has its dot
  // at nameStart and gives pkJPEG.
  if (dot == std::string::npos || dot < nameStart) return TPictureFileKind::pkNone;
  std::string ext = fileName.substr(dot);
  for (char& c : ext) {
    // ASCII-only upper-casing, so "Photo.JpEg" matches ".JPEG"; other bytes stay as they are.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (ext == ".BMP") return TPictureFileKind::pkBitmap;
  if (ext == ".JPG" || ext == ".JPEG") return TPictureFileKind::pkJPEG;
  if (ext == ".GIF") return TPictureFileKind::pkGIF;
  if (ext == ".PNG") return TPictureFileKind::pkPNG;
  if (ext == ".WEBP") return TPictureFileKind::pkWebP;
  if (ext == ".HEIC" || ext == ".HEIF" || ext == ".AVIF") return TPictureFileKind::pkHEIF;
  return TPictureFileKind::pkNone;
}

namespace {

bool StartsWith(std::span<const uint8_t> bytes, size_t at, const char* text, size_t length) {
  // A head shorter than at + length never matches, so short files fall through to later checks.
  return bytes.size() >= at + length && std::memcmp(bytes.data() + at, text, length) == 0;
}

bool IsHEIFBrand(std::span<const uint8_t> bytes, size_t at) {
  static const char* const kBrands[] = {"heic", "heix", "heim", "heis", "hevc",
                                        "hevx", "mif1", "msf1", "avif", "avis"};
  return std::any_of(std::begin(kBrands), std::end(kBrands),
                     [&](const char* brand) { return StartsWith(bytes, at, brand, 4); });
}

}  // namespace

TPictureFileKind PictureContentKind(std::span<const uint8_t> head) {
  static const uint8_t kPNG[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  static const uint8_t kJPEG[] = {0xFF, 0xD8, 0xFF};
  // Each signature is compared only when the head is at least as long as it; the first match in
  // this order wins.
  if (head.size() >= sizeof kPNG && std::equal(kPNG, kPNG + sizeof kPNG, head.begin())) {
    return TPictureFileKind::pkPNG;
  }
  if (head.size() >= sizeof kJPEG && std::equal(kJPEG, kJPEG + sizeof kJPEG, head.begin())) {
    return TPictureFileKind::pkJPEG;
  }
  if (StartsWith(head, 0, "GIF87a", 6) || StartsWith(head, 0, "GIF89a", 6)) {
    return TPictureFileKind::pkGIF;
  }
  if (StartsWith(head, 0, "RIFF", 4) && StartsWith(head, 8, "WEBP", 4)) {
    return TPictureFileKind::pkWebP;
  }
  if (StartsWith(head, 4, "ftyp", 4)) {
    // The box: a 32-bit big-endian size, "ftyp", the major brand, a minor version, then
    // compatible brands to the end of the box.
    const size_t boxSize = (size_t{head[0]} << 24) | (size_t{head[1]} << 16) |
                           (size_t{head[2]} << 8) | size_t{head[3]};
    // The major brand sits at offset 8; offset 12 holds the minor version and is skipped by the
    // loop starting at 16.
    if (IsHEIFBrand(head, 8)) return TPictureFileKind::pkHEIF;
    // Worked example: a box size of 28 scans brands at 16, 20 and 24. The scan stops at the box's
    // end or the head's 32 bytes, whichever comes first.
    const size_t end = std::min(boxSize, head.size());
    for (size_t at = 16; at + 4 <= end; at += 4) {
      if (IsHEIFBrand(head, at)) return TPictureFileKind::pkHEIF;
    }
    // An ftyp box without a HEIF brand is pkNone, without testing for "BM".
    return TPictureFileKind::pkNone;
  }
  if (StartsWith(head, 0, "BM", 2)) return TPictureFileKind::pkBitmap;
  return TPictureFileKind::pkNone;
}

namespace {

// The first bytes of a stream, which is left where it was.
std::span<const uint8_t> ReadHead(TStream& stream,
                                  std::array<uint8_t, kPictureSignatureBytes>& head) {
  const int64_t start = stream.Position();
  size_t got = 0;
  // Read may return fewer bytes than asked, so it loops until full; 0 means the end. A 10-byte
  // file gives a 10-byte span.
  while (got < head.size()) {
    const size_t n = stream.Read(head.data() + got, head.size() - got);
    if (n == 0) break;
    got += n;
  }
  // Rewound so the decoder reads the file from its start.
  stream.SetPosition(start);
  return std::span(head.data(), got);
}

// The kind the first bytes announce, or, when they announce none, the kind of the name.
TPictureFileKind ReadKind(TPictureFileKind byName, std::span<const uint8_t> head) {
  const TPictureFileKind byContent = PictureContentKind(head);
  return byContent == TPictureFileKind::pkNone ? byName : byContent;
}

}  // namespace

TPictureFileKind PictureFileReadKind(const std::string& fileName) {
  const TPictureFileKind byName = PictureFileKind(fileName);
  // Names that are not taken return without opening the file.
  if (byName == TPictureFileKind::pkNone) return byName;
  std::array<uint8_t, kPictureSignatureBytes> head{};
  try {
    TFileStream file(fileName, TFileMode::fmOpenRead);
    return ReadKind(byName, ReadHead(file, head));
  } catch (const std::exception&) {
    // The decoder of the name's kind opens it again and says what is wrong.
    return byName;
  }
}

bool PictureKindHasTransparency(TPictureFileKind kind) {
  return kind == TPictureFileKind::pkPNG || kind == TPictureFileKind::pkWebP ||
         kind == TPictureFileKind::pkHEIF;
}

const char* PictureFileExtensions() {
  return ".bmp, .jpg, .jpeg, .gif, .png, .webp, .heic, .heif or .avif";
}

void GIFFirstFrameToBitmap(TGIFImage& gif, TBitmap& bitmap) {
  // The image's own conversion: frame 0 rendered and drawn in its place on the logical screen.
  bitmap.Assign(&gif);
}

// A std::bad_alloc's what() text is implementation-defined, so a fixed reason replaces it.
std::string FailureReason(const std::exception& failure) {
  return dynamic_cast<const std::bad_alloc*>(&failure) != nullptr ? "out of memory"
                                                                  : failure.what();
}

namespace {

// A picture file's graphic whose failures while drawing name the file, as its failures while
// loading do.
class TNamedPicture final : public TGraphic {
 public:
  // Forwards everything to picture_, wrapping only Draw, so a decode failure that happens while
  // drawing becomes an EPictureError naming the file.
  TNamedPicture(std::shared_ptr<TGraphic> picture, const std::string& name)
      : picture_(std::move(picture)), name_(name) {}
  int Width() const override { return picture_->Width(); }
  int Height() const override { return picture_->Height(); }
  void SetWidth(int value) override { picture_->SetWidth(value); }
  void SetHeight(int value) override { picture_->SetHeight(value); }
  bool Empty() const override { return picture_->Empty(); }
  void Draw(TCanvas& canvas, const TRect& rect) override {
    ReadNamingFile(name_, [&] { picture_->Draw(canvas, rect); });
  }
  void LoadFromStream(TStream& stream) override { picture_->LoadFromStream(stream); }
  void SaveToStream(TStream& stream) override { picture_->SaveToStream(stream); }

 private:
  std::shared_ptr<TGraphic> picture_;
  std::string name_;
};

// GIF pictures are read one at a time.
std::mutex gifReading;

// The picture of kind in stream (the file fileName, read from its start).
std::shared_ptr<const TSourcePicture> ReadPictureOfKind(TPictureFileKind kind, TStream& stream,
                                                        const std::string& fileName,
                                                        int64_t holdDecodedBytes) {
  switch (kind) {
    case TPictureFileKind::pkBitmap: {
      auto picture = std::make_shared<TBitmap>();
      picture->LoadFromStream(stream);
      return std::make_shared<const TSourcePicture>(std::move(picture));
    }
    case TPictureFileKind::pkJPEG: {
      auto picture = std::make_shared<TStreamedJPEG>();
      picture->LoadFromBytes(ReadJPEGData(stream));
      const std::span<const uint8_t> data = picture->Data();
      // Decoded here, and held: a picture small enough to keep, and data cut short, whose decode
      // tells how many of its rows could be read. Anything else is decoded while it is drawn.
      const bool cut = !JPEGDataEnds(data);
      // The size is computed in 64 bits: 4000 x 3000 gives 36,000,000 bytes. With the default
      // holdDecodedBytes of 0, every whole JPEG with a nonzero area stays compressed; cut data is
      // always decoded.
      if (!cut && int64_t{picture->Width()} * 3 * picture->Height() > holdDecodedBytes) {
        return std::make_shared<const TSourcePicture>(
            std::make_shared<TNamedPicture>(std::move(picture), fileName));
      }
      // rowsRead stays -1 unless the decoder sets it, which TSourcePicture reads as all rows.
      int orientation = 1, rowsRead = -1;
      std::unique_ptr<TBitmap> bitmap = DecodeJPEG(data, nullptr, &orientation, &rowsRead);
      // EXIF orientations 5 and above transpose the picture, so the stored rows become the upright
      // bitmap's columns.
      const int dataRows = orientation >= 5 ? bitmap->Width() : bitmap->Height();
      auto source = std::make_shared<TSourcePicture>(std::shared_ptr<TGraphic>(std::move(bitmap)));
      source->SetRowsRead(rowsRead, dataRows);
      return source;
    }
    case TPictureFileKind::pkGIF: {
      // The lock is held through loading and conversion, and released when the case returns.
      const std::lock_guard<std::mutex> hold(gifReading);
      TGIFImage gif;
      gif.LoadFromStream(stream);
      auto picture = std::make_shared<TBitmap>();
      GIFFirstFrameToBitmap(gif, *picture);
      return std::make_shared<const TSourcePicture>(std::move(picture));
    }
    case TPictureFileKind::pkPNG:
      // These decoders keep transparency inside the TSourcePicture, for Graphic to lay over a
      // background later.
      return std::make_shared<const TSourcePicture>(
          DecodePNGPicture(ReadEncodedPicture(stream, "PNG")));
    case TPictureFileKind::pkWebP:
      return std::make_shared<const TSourcePicture>(
          DecodeWebPPicture(ReadEncodedPicture(stream, "WebP")));
    case TPictureFileKind::pkHEIF:
      return std::make_shared<const TSourcePicture>(
          DecodeHEIFPicture(ReadEncodedPicture(stream, "HEIF")));
    case TPictureFileKind::pkNone:
      break;
  }
  // Reached only for pkNone, which the callers have already turned away by name.
  return nullptr;
}

}  // namespace

std::shared_ptr<const TSourcePicture> ReadSourcePicture(const std::string& fileName,
                                                        int64_t holdDecodedBytes) {
  const TPictureFileKind byName = PictureFileKind(fileName);
  if (byName == TPictureFileKind::pkNone) return nullptr;
  // Unlike PictureFileReadKind, a failure to open propagates to the caller.
  TFileStream file(fileName, TFileMode::fmOpenRead);
  std::array<uint8_t, kPictureSignatureBytes> head{};
  return ReadPictureOfKind(ReadKind(byName, ReadHead(file, head)), file, fileName,
                           holdDecodedBytes);
}

std::unique_ptr<TBitmap> LoadPictureFile(const std::string& fileName, TColor background) {
  const std::shared_ptr<const TSourcePicture> picture =
      ReadSourcePicture(fileName, std::numeric_limits<int64_t>::max());
  if (picture == nullptr) return nullptr;
  auto bitmap = std::make_unique<TBitmap>();
  // An empty picture yields an empty bitmap, not nullptr.
  if (!picture->Empty()) bitmap->Assign(picture->Graphic(background).get());
  return bitmap;
}

bool LoadImageFile(const std::string& fileName, TBitmap& slot, TColor background) {
  // The picture is decoded apart from the slot, so a failure leaves the slot as it was.
  const std::unique_ptr<TBitmap> picture = LoadPictureFile(fileName, background);
  if (picture == nullptr) return false;
  slot.Assign(picture.get());
  return true;
}

}  // namespace zazav
