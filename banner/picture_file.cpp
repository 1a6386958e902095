#include "banner/picture_file.h"

#include "gif/gif_image.h"
#include "platform/heif_codec.h"
#include "platform/jpeg.h"
#include "platform/png_codec.h"
#include "platform/webp_codec.h"

namespace zazav {

TPictureFileKind PictureFileKind(const std::string& fileName) {
  const size_t slash = fileName.find_last_of('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos || dot < nameStart) return TPictureFileKind::pkNone;
  std::string ext = fileName.substr(dot);
  for (char& c : ext) {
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

const char* PictureFileExtensions() {
  return ".bmp, .jpg, .jpeg, .gif, .png, .webp, .heic, .heif or .avif";
}

void GIFFirstFrameToBitmap(TGIFImage& gif, TBitmap& bitmap) {
  // The image's own conversion: frame 0 rendered and drawn in its place on the logical screen.
  bitmap.Assign(&gif);
}

std::unique_ptr<TBitmap> LoadPictureFile(const std::string& fileName, TColor background) {
  auto picture = std::make_unique<TBitmap>();
  switch (PictureFileKind(fileName)) {
    case TPictureFileKind::pkBitmap:
      picture->LoadFromFile(fileName);
      break;
    case TPictureFileKind::pkJPEG: {
      // Decoded straight into the picture: a 1600 x 1200 photo is 5.8 MB not copied again.
      picture = LoadJPEGFile(fileName);
      break;
    }
    case TPictureFileKind::pkGIF: {
      TGIFImage gif;
      gif.LoadFromFile(fileName);
      GIFFirstFrameToBitmap(gif, *picture);
      break;
    }
    case TPictureFileKind::pkPNG:
      picture = LoadPNGFile(fileName, background);
      break;
    case TPictureFileKind::pkWebP:
      picture = LoadWebPFile(fileName, background);
      break;
    case TPictureFileKind::pkHEIF:
      picture = LoadHEIFFile(fileName, background);
      break;
    case TPictureFileKind::pkNone:
      return nullptr;
  }
  return picture;
}

std::shared_ptr<TGraphic> LoadPictureForDrawing(const std::string& fileName, TColor background) {
  if (PictureFileKind(fileName) != TPictureFileKind::pkJPEG) {
    return LoadPictureFile(fileName, background);
  }
  TFileStream stream(fileName, TFileMode::fmOpenRead);
  auto picture = std::make_shared<TStreamedJPEG>();
  picture->LoadFromBytes(ReadJPEGData(stream));
  return picture;
}

bool LoadImageFile(const std::string& fileName, TBitmap& slot, TColor background) {
  // The picture is decoded apart from the slot, so a failure leaves the slot as it was.
  const std::unique_ptr<TBitmap> picture = LoadPictureFile(fileName, background);
  if (picture == nullptr) return false;
  slot.Assign(picture.get());
  return true;
}

}  // namespace zazav
