/*
 * Tests how picture files are told apart and loaded: by their leading bytes where those name a
 * format, otherwise by their extension, and extensions outside the picture set are never read at
 * all. The fixture writes byte buffers into a scratch directory. Helpers build one small RGBA
 * picture with a transparent corner and encode it as PNG through libpng's simplified API, so the
 * same pixels can be saved under true and false names and compared pixel for pixel. Further tests
 * check that a failed load leaves the destination bitmap as it was, and that a GIF yields its
 * first frame at its logical screen size.
 */
#include "banner/picture_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "banner/banner_test_pictures.h"
#include "gif/gif_image.h"
#include "platform/exceptions.h"
#include "support/scratch_directory.h"
#include "support/webp_samples.h"

namespace zazav {
namespace {

namespace fs = std::filesystem;

// Adds file helpers on top of the scratch directory; Path(name) comes from the base fixture.
class PictureFiles : public TScratchDirectoryTest {
 protected:
  // The stream is a temporary, so it is flushed and closed at the end of the statement and the
  // file is complete before any later read; binary mode keeps every byte as given.
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  // Copies the text byte for byte, so strings built with an explicit length keep their embedded
  // NUL bytes.
  std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
  }
};

// RGBA pixels of a small picture with a transparent corner.
std::vector<uint8_t> RGBA(int width, int height) {
  // The size is computed in size_t so the product cannot overflow int.
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Pixels are four bytes each in row-major order; the offset of (x, y) is (y * width + x) *
      // 4.
      uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      // Red grows with x and green with y, so neighbouring pixels differ; for the 7 x 5 picture
      // the largest values are 120 and 120, with no wrap-around.
      p[0] = static_cast<uint8_t>(x * 20), p[1] = static_cast<uint8_t>(y * 30), p[2] = 200;
      // The 3 x 3 top-left corner is fully transparent, which is what makes pixel (0, 0) show the
      // background colour in the loading test.
      p[3] = x < 3 && y < 3 ? 0 : 255;
    }
  }
  return rgba;
}

// Encodes in two passes: the first call only measures, the second writes into a buffer of that
// size.
std::vector<uint8_t> PNGFile(const std::vector<uint8_t>& rgba, int width, int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With a null buffer, libpng stores the byte count it needs in size and writes nothing; a row
  // stride of 0 means tightly packed rows.
  png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
  std::vector<uint8_t> file(size);
  png_image_write_to_memory(&image, file.data(), &size, 0, rgba.data(), 0, nullptr);
  // Trims the buffer to the count the second call reports as written.
  file.resize(size);
  return file;
}

// Each case pairs leading bytes with the kind expected; shortened or near-miss signatures must
// give pkNone, so a kind needs its whole signature.
TEST(PictureContent, KindIsToldByTheFirstBytes) {
  using K = TPictureFileKind;
  using namespace std::string_literals;
  // Four zero bytes fill the minor-version field that sits between the major brand and the
  // compatible brands.
  const std::string z(4, '\0');
  struct Case {
    std::string head;
    TPictureFileKind kind;
  } cases[] = {
      {"BM\x36\0\0\0"s, K::pkBitmap},
      {"\xFF\xD8\xFF\xE0", K::pkJPEG},
      {"\xFF\xD8\x00"s, K::pkNone},
      {"GIF87a", K::pkGIF},
      {"GIF89a\x01", K::pkGIF},
      {"GIF90a", K::pkNone},
      {"\x89PNG\r\n\x1a\n", K::pkPNG},
      {"\x89PNG\r\n", K::pkNone},
      {"RIFF\x10\0\0\0WEBPVP8L"s, K::pkWebP},
      {"RIFF\x10\0\0\0WAVEfmt "s, K::pkNone},
      {"\0\0\0\x18"s + "ftypheic" + z + "mif1heic", K::pkHEIF},
      {"\0\0\0\x1c"s + "ftypavif" + z + "avifmif1miaf", K::pkHEIF},
      {"\0\0\0\x14"s + "ftypheix" + z, K::pkHEIF},
      // A brand found only among the compatible ones counts, past the box's end it does not.
      {"\0\0\0\x18"s + "ftypMiHE" + z + "MiHBmif1", K::pkHEIF},
      {"\0\0\0\x10"s + "ftypMiHE" + z + "mif1", K::pkNone},
      {"\0\0\0\x18"s + "ftypisom" + z + "isomiso2", K::pkNone},  // an MP4
      {"B", K::pkNone},
      {"", K::pkNone},
      {"hello, world", K::pkNone},
  };
  // Cases written with the s suffix keep their embedded NUL bytes; a plain literal would end at
  // the first one.
  for (const Case& c : cases) {
    const std::span<const uint8_t> head(reinterpret_cast<const uint8_t*>(c.head.data()),
                                        c.head.size());
    EXPECT_EQ(PictureContentKind(head), c.kind) << c.head;
  }
}

// Background colour handed to the loader; transparent pixels come out in it.
constexpr TColor kRed = RGBColor(255, 0, 0);

// A phone or web export saved under another picture's name loads as what it holds; a file whose
// first bytes announce nothing is read as its name says, with that decoder's complaint.
TEST_F(PictureFiles, AFileIsReadAsItsContentSays) {
  const std::vector<uint8_t> rgba = RGBA(7, 5);
  Write("real.png", PNGFile(rgba, 7, 5));
  Write("png.jpg", PNGFile(rgba, 7, 5));
  Write("real.webp", EncodeWebPLossless(rgba, 7, 5));
  Write("webp.JPEG", EncodeWebPLossless(rgba, 7, 5));
  Write("webp.bmp", EncodeWebPLossless(rgba, 7, 5));
  // Each pair is a misnamed file and a correctly named one holding the same bytes; their read
  // kind, pixels and transparency must match.
  for (auto [misnamed, named] :
       {std::pair{"png.jpg", "real.png"}, {"webp.JPEG", "real.webp"}, {"webp.bmp", "real.webp"}}) {
    EXPECT_EQ(PictureFileReadKind(Path(misnamed)), PictureFileReadKind(Path(named))) << misnamed;
    const auto a = LoadPictureFile(Path(misnamed), kRed);
    const auto b = LoadPictureFile(Path(named), kRed);
    ASSERT_TRUE(a && b) << misnamed;
    ASSERT_EQ(a->Width(), 7);
    // (0, 0) lies in the transparent corner, so it must show the red background.
    EXPECT_EQ(a->PixelColor(0, 0), kRed) << misnamed;  // transparency over the background
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 7; ++x) ASSERT_EQ(a->PixelColor(x, y), b->PixelColor(x, y)) << misnamed;
    }
    // The source picture keeps its alpha, so transparency must still be reported for the misnamed
    // file.
    const std::shared_ptr<const TSourcePicture> source = ReadSourcePicture(Path(misnamed));
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->HasTransparency()) << misnamed;
  }

  // Damaged files of each kind fail with their own decoder's message whatever their name.
  const std::string heic = std::string("\0\0\0\x18", 4) + "ftypheic";
  // Each entry is a recognised lead with too little data behind it to decode.
  const std::pair<const char*, std::string> damaged[] = {
      {"png", "\x89PNG\r\n\x1a\n"},
      {"webp", std::string("RIFF\x04\0\0\0WEBP", 12)},
      {"heic", heic},
      {"gif", "GIF89a"},
      {"bmp", "BM not really"}};
  // Each bad file is saved once under its own extension and once as .jpg; identical messages show
  // that the content, not the name, chose the decoder.
  for (const auto& [ext, bytes] : damaged) {
    Write(std::string("bad.") + ext, Bytes(bytes));
    Write(std::string("bad-") + ext + ".jpg", Bytes(bytes));
    std::string named, misnamed;
    // If no exception is thrown, named stays empty and the check below fails.
    try {
      LoadPictureFile(Path(std::string("bad.") + ext));
    } catch (const Exception& e) {
      named = e.what();
    }
    try {
      LoadPictureFile(Path(std::string("bad-") + ext + ".jpg"));
    } catch (const Exception& e) {
      misnamed = e.what();
    }
    EXPECT_FALSE(named.empty()) << ext;
    EXPECT_EQ(misnamed, named) << ext;
  }

  // Nothing recognisable: the name decides, as it always did.
  Write("text.jpg", Bytes("hello, world"));
  // The content matches no signature, so the .jpg name decides the kind.
  EXPECT_EQ(PictureFileReadKind(Path("text.jpg")), TPictureFileKind::pkJPEG);
  // A file that does not exist gets its kind from its name alone.
  EXPECT_EQ(PictureFileReadKind(Path("missing.gif")), TPictureFileKind::pkGIF);
  // The JPEG decoder is used on text it cannot read, so its message names JPEG.
  try {
    LoadPictureFile(Path("text.jpg"));
    // Reached only when loading did not throw.
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("JPEG"), std::string::npos) << e.what();
  }
  // Names other than the picture extensions are never read.
  Write("png.txt", PNGFile(rgba, 7, 5));
  // A .txt name gives no kind even though the bytes are a valid PNG, and loading returns null
  // rather than throwing.
  EXPECT_EQ(PictureFileReadKind(Path("png.txt")), TPictureFileKind::pkNone);
  EXPECT_EQ(LoadPictureFile(Path("png.txt")), nullptr);
}

// Only the extension of the last path component counts, and its case does not matter; dots in
// directory names, a bare "gif" and a trailing ".txt" all give pkNone.
TEST_F(PictureFiles, KindIsChosenByTheExtensionInAnyCase) {
  struct Case {
    const char* name;
    TPictureFileKind kind;
  } cases[] = {
      {"a.bmp", TPictureFileKind::pkBitmap},       {"A.BMP", TPictureFileKind::pkBitmap},
      {"photo.jpeg", TPictureFileKind::pkJPEG},    {"PHOTO.JPG", TPictureFileKind::pkJPEG},
      {"x.JpEg", TPictureFileKind::pkJPEG},        {"a.Gif", TPictureFileKind::pkGIF},
      {"dir.v2/b.gif", TPictureFileKind::pkGIF},   {"a.png", TPictureFileKind::pkPNG},
      {"A.WebP", TPictureFileKind::pkWebP},        {"IMG_1.HEIC", TPictureFileKind::pkHEIF},
      {"b.heif", TPictureFileKind::pkHEIF},        {"c.Avif", TPictureFileKind::pkHEIF},
      {"a.tiff", TPictureFileKind::pkNone},        {"a.webm", TPictureFileKind::pkNone},
      {"a.ico", TPictureFileKind::pkNone},         {"gif", TPictureFileKind::pkNone},
      {"dir.gif/noext", TPictureFileKind::pkNone}, {"a.gif.txt", TPictureFileKind::pkNone},
      {"a.bmpx", TPictureFileKind::pkNone},        {"", TPictureFileKind::pkNone},
  };
  for (const Case& c : cases) EXPECT_EQ(PictureFileKind(c.name), c.kind) << c.name;
}

// LoadImageFile changes the slot only on success: damaged or missing files throw, and an
// unsupported extension returns false.
TEST_F(PictureFiles, AFileThatFailsToLoadLeavesTheSlotAsItWas) {
  TBitmap slot;
  // A 91 x 92 size, unlike any other here, shows whether a later failed load touched the slot.
  Picture(91, 92, 1)->SaveToFile(Path("good.bmp"));
  ASSERT_TRUE(LoadImageFile(Path("good.bmp"), slot));
  EXPECT_EQ(slot.Width(), 91);
  EXPECT_EQ(slot.Height(), 92);

  std::ofstream(Path("bad.bmp")) << "BM not really";
  std::ofstream(Path("bad.gif")) << "GIF89a";
  std::ofstream(Path("bad.jpg")) << "\xFF\xD8 no more";
  std::ofstream(Path("bad.png")) << "\x89PNG\r\n\x1a\n";
  std::ofstream(Path("bad.webp")) << "RIFF\x04\0\0\0WEBP";
  std::ofstream(Path("bad.heic")) << "\0\0\0\x18"
                                     "ftypheic";
  for (const char* name :
       {"bad.bmp", "bad.gif", "bad.jpg", "bad.png", "bad.webp", "bad.heic", "missing.jpeg"}) {
    // Every failing load must throw and leave the slot at width 91.
    EXPECT_THROW(LoadImageFile(Path(name), slot), Exception) << name;
    EXPECT_EQ(slot.Width(), 91) << name;
  }
  // An unsupported extension is refused without an exception, and the slot is still unchanged.
  EXPECT_FALSE(LoadImageFile(Path("good.tiff"), slot));
  EXPECT_EQ(slot.Width(), 91);
}

// Two frames are composed at 100 x 95 and saved under an upper-case extension; the loaded slot
// must be that size and match frame 0.
TEST_F(PictureFiles, AGIFContributesItsFirstFrameAtItsLogicalScreenSize) {
  const std::vector<std::shared_ptr<TBitmap>> pictures = {Picture(90, 90, 1), Picture(90, 90, 2)};
  auto gif = ComposeImage(2, SourceOf(pictures), Settings(100, 95, 3, 1));
  gif->SaveToFile(Path("two.GIF"));
  TBitmap slot;
  ASSERT_TRUE(LoadImageFile(Path("two.GIF"), slot));
  ASSERT_EQ(slot.Width(), 100);
  ASSERT_EQ(slot.Height(), 95);
  // The in-memory composition serves as the reference for the loaded pixels.
  TGIFSubImage& frame = *gif->Frames().FrameAt(0);
  for (int y = 0; y < 95; y += 7) {
    for (int x = 0; x < 100; x += 3) {
      // Frame pixels are palette indices, resolved through the frame's local colour map into RGB.
      const TGIFColor& c = frame.LocalColorMap().Entry(frame.PixelAt(x, y));
      ASSERT_EQ(slot.PixelColor(x, y), RGBColor(c.Red, c.Green, c.Blue)) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace zazav
