// Makes the sample pictures of the demo, and photo-like JPEG series for the benchmarks.
//
//   make_samples samples OUTDIR               the demo's pictures (BMP, JPEG, GIF; 200 x 150)
//   make_samples photos COUNT WxH OUTDIR      photo-00.jpg ... at the given size
//
// BMP and GIF files are written by zazav's own encoders; JPEG files by libjpeg, the codec the
// platform decodes them with. Every picture is a function of its seed and size only.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "banner/banner_composer.h"
#include "colorreduce/reduce.h"
#include "examples/scene.h"
#include "gif/gif_image.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

// libjpeg needs FILE and size_t declared first.
#include <jpeglib.h>

namespace zazav::examples {
namespace {

std::unique_ptr<TBitmap> SceneBitmap(int width, int height, uint32_t seed) {
  const std::vector<uint8_t> bgr = RenderScene(width, height, seed);
  const int rowBytes = TBitmap::RowBytesFor(width, TPixelFormat::pf24bit);
  TPixelBytes pixels(static_cast<size_t>(rowBytes) * height, 0);
  for (int y = 0; y < height; ++y) {
    std::copy_n(&bgr[static_cast<size_t>(y) * width * 3], static_cast<size_t>(width) * 3,
                &pixels[static_cast<size_t>(y) * rowBytes]);
  }
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPicture(width, height, TPixelFormat::pf24bit, nullptr, std::move(pixels));
  return bitmap;
}

void WriteJPEG(const std::string& path, int width, int height, uint32_t seed, int quality) {
  const std::vector<uint8_t> bgr = RenderScene(width, height, seed);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw EFCreateError("Cannot create file \"" + path + "\"");
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* src = &bgr[static_cast<size_t>(cinfo.next_scanline) * width * 3];
    for (int x = 0; x < width; ++x) {
      row[3 * x] = src[3 * x + 2];
      row[3 * x + 1] = src[3 * x + 1];
      row[3 * x + 2] = src[3 * x];
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  if (std::fclose(file) != 0) throw EWriteError("Cannot write file \"" + path + "\"");
}

void WriteSamples(const std::string& dir) {
  // A 24-bit BMP.
  SceneBitmap(200, 150, 11)->SaveToFile(dir + "/01-harbour.bmp");
  // A JPEG.
  WriteJPEG(dir + "/02-meadow.jpg", 200, 150, 22, 85);
  // An animated GIF of two frames: only the first becomes a banner frame.
  {
    auto first = SceneBitmap(200, 150, 33);
    auto second = SceneBitmap(200, 150, 34);
    TBannerSettings settings;
    settings.Width = 200;
    settings.Height = 150;
    settings.DelayTenths = 5;
    TFileStream file(dir + "/03-orbit.gif", TFileMode::fmCreate);
    ComposeBanner({first.get(), second.get()}, settings, {}, &file);
  }
  // A portrait JPEG with an upper-case extension: stretched to the banner's shape.
  WriteJPEG(dir + "/04-dunes.JPEG", 150, 200, 44, 85);
  // An 8-bit BMP on the 216-colour cube.
  {
    auto scene = SceneBitmap(200, 150, 55);
    auto reduced = ReduceBitmapColors(*scene, TPaletteReduction::prColorCube,
                                      TDitherKind::dkFloydSteinberg, 0, nullptr);
    reduced->SaveToFile(dir + "/05-poster.bmp");
  }
}

void WritePhotos(int count, int width, int height, const std::string& dir) {
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/photo-%02d.jpg", i);
    WriteJPEG(dir + name, width, height, 1000 + static_cast<uint32_t>(i), 90);
  }
}

int Usage() {
  std::fprintf(stderr,
               "usage: make_samples samples OUTDIR\n"
               "       make_samples photos COUNT WxH OUTDIR\n");
  return 2;
}

}  // namespace
}  // namespace zazav::examples

int main(int argc, char** argv) {
  using namespace zazav::examples;
  try {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "samples" && argc == 3) {
      ::mkdir(argv[2], 0777);
      WriteSamples(argv[2]);
      return 0;
    }
    if (mode == "photos" && argc == 5) {
      const int count = std::atoi(argv[2]);
      int width = 0, height = 0;
      if (count < 1 || count > 1000 || std::sscanf(argv[3], "%dx%d", &width, &height) != 2 ||
          width < 1 || height < 1 || width > 20000 || height > 20000) {
        return Usage();
      }
      ::mkdir(argv[4], 0777);
      WritePhotos(count, width, height, argv[4]);
      return 0;
    }
    return Usage();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_samples: %s\n", e.what());
    return 1;
  }
}
