// Picture files a banner is made from: taken by their extension, read by their content, loaded
// into bitmaps.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>

#include "banner/source_picture.h"
#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/exceptions.h"

namespace zazav {

class TGIFImage;

// A picture file that cannot be read: names the file and says why. The message is
// "cannot read NAME: REASON" (REASON "out of memory" when its pixels do not fit).
class EPictureError : public Exception {
 public:
  EPictureError(std::string fileName, std::string reason)
      : Exception("cannot read " + fileName + ": " + reason),
        fileName_(std::move(fileName)),
        reason_(std::move(reason)) {}
  const std::string& FileName() const { return fileName_; }
  const std::string& Reason() const { return reason_; }

 private:
  std::string fileName_;
  std::string reason_;
};

// What a failure says of itself: "out of memory" for std::bad_alloc, else its message.
std::string FailureReason(const std::exception& failure);

// Returns read()'s result; a std::exception leaving it (std::bad_alloc included) becomes an
// EPictureError naming fileName, with the failure's reason. Other exceptions pass unchanged.
template <class Read>
decltype(auto) ReadNamingFile(const std::string& fileName, Read&& read) {
  try {
    return read();
  } catch (const std::exception& e) {
    throw EPictureError(fileName, FailureReason(e));
  }
}

// Picture files the composer reads. Which files are taken is told by the extension (any letter
// case); how a taken file is decoded is told by its first bytes, so that a PNG, WebP or HEIC photo
// saved under a .jpg name loads as what it is.
enum class TPictureFileKind { pkNone, pkBitmap, pkJPEG, pkGIF, pkPNG, pkWebP, pkHEIF };

// .bmp → pkBitmap; .jpg and .jpeg → pkJPEG; .gif → pkGIF; .png → pkPNG; .webp → pkWebP; .heic,
// .heif and .avif → pkHEIF; anything else (no extension included) → pkNone.
TPictureFileKind PictureFileKind(const std::string& fileName);

// The bytes PictureContentKind looks at.
inline constexpr size_t kPictureSignatureBytes = 32;
// The kind the first bytes of a file announce: "BM" → pkBitmap; FF D8 FF → pkJPEG; "GIF87a" or
// "GIF89a" → pkGIF; the PNG signature → pkPNG; "RIFF", a size and "WEBP" → pkWebP; an ISO base
// media "ftyp" box whose major or a compatible brand is a HEIF or AVIF one (heic, heix, heim, heis,
// hevc, hevx, mif1, msf1, avif, avis) → pkHEIF; pkNone for anything else.
TPictureFileKind PictureContentKind(std::span<const uint8_t> head);
// How a file that PictureFileKind takes is read: the kind its first bytes announce, or, when they
// announce none (or the file cannot be read), the kind of its name, whose decoder then reports
// the fault. pkNone for a name PictureFileKind does not take.
TPictureFileKind PictureFileReadKind(const std::string& fileName);
// Whether pictures of this kind may have transparent pixels, laid over a background when loaded.
bool PictureKindHasTransparency(TPictureFileKind kind);

// The extensions PictureFileKind accepts, for messages: ".bmp, .jpg, .jpeg, .gif, ...".
const char* PictureFileExtensions();

// Loads one picture file into slot as PictureFileReadKind says: a BMP as it is, a JPEG decoded to
// 24 bits per pixel at full scale (upright by its EXIF orientation), a GIF as its first frame drawn
// at its logical screen size, a PNG, WebP (of an animation the first frame) or HEIF/AVIF (upright
// by its own transformations) decoded to 24 bits with transparent pixels laid over background.
// Returns false, leaving slot untouched, for a file of another extension. A file that cannot be
// read or decoded fails with the decoder's exception and also leaves slot untouched.
bool LoadImageFile(const std::string& fileName, TBitmap& slot, TColor background = clWhite);
// The same into a new bitmap; nullptr for any other extension.
std::unique_ptr<TBitmap> LoadPictureFile(const std::string& fileName, TColor background = clWhite);
// The picture of a file, read once (one open, one pass), for the frames drawn from it: a JPEG
// decoded when its decoded picture takes at most holdDecodedBytes, else as its compressed data,
// decoded while it is drawn (TStreamedJPEG: the same pixels, without holding the full-size
// picture; a failure of its data then comes from the draw, as an EPictureError naming the file);
// a PNG, WebP or HEIF/AVIF picture with its transparency kept; any other kind as LoadPictureFile
// decodes it. nullptr for a name PictureFileKind does not take; a file that cannot be read or
// decoded fails with the decoder's exception. GIF files are read one at a time.
std::shared_ptr<const TSourcePicture> ReadSourcePicture(const std::string& fileName,
                                                        int64_t holdDecodedBytes = 0);

// The first frame of a GIF image drawn at its logical screen size (an empty bitmap for an image
// without frames). This is how a GIF file becomes a picture of the banner.
void GIFFirstFrameToBitmap(TGIFImage& gif, TBitmap& bitmap);

}  // namespace zazav
