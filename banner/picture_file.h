// Picture files a banner is made from: told apart by their extension, loaded into bitmaps.
#pragma once

#include <memory>
#include <string>

#include "platform/bitmap.h"
#include "platform/color.h"

namespace zazav {

class TGIFImage;

// Picture files the composer reads, told apart by the extension (any letter case).
enum class TPictureFileKind { pkNone, pkBitmap, pkJPEG, pkGIF, pkPNG, pkWebP, pkHEIF };

// .bmp → pkBitmap; .jpg and .jpeg → pkJPEG; .gif → pkGIF; .png → pkPNG; .webp → pkWebP; .heic,
// .heif and .avif → pkHEIF; anything else (no extension included) → pkNone.
TPictureFileKind PictureFileKind(const std::string& fileName);

// The extensions PictureFileKind accepts, for messages: ".bmp, .jpg, .jpeg, .gif, ...".
const char* PictureFileExtensions();

// Loads one picture file into slot by its extension: a BMP as it is, a JPEG decoded to 24 bits
// per pixel at full scale (upright by its EXIF orientation), a GIF as its first frame drawn at
// its logical screen size, a PNG, WebP (of an animation the first frame) or HEIF/AVIF (upright by
// its own transformations) decoded to 24 bits with transparent pixels laid over background.
// Returns false, leaving slot untouched, for any other extension. A file that cannot be read or
// decoded fails with the decoder's exception and also leaves slot untouched.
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
