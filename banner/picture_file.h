// Picture files a banner is made from: taken by their extension, read by their content, loaded
// into bitmaps.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/bitmap.h"
#include "platform/color.h"

namespace zazav {

class TGIFImage;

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
// The picture of a file for drawing it once: a JPEG as its compressed data, decoded while it is
// drawn (TStreamedJPEG: the same pixels, without holding the full-size picture; a failure of its
// data may then come from the draw), any other kind as LoadPictureFile gives it.
std::shared_ptr<TGraphic> LoadPictureForDrawing(const std::string& fileName,
                                                TColor background = clWhite);

// The first frame of a GIF image drawn at its logical screen size (an empty bitmap for an image
// without frames). This is how a GIF file becomes a picture of the banner.
void GIFFirstFrameToBitmap(TGIFImage& gif, TBitmap& bitmap);

}  // namespace zazav
