/*
 * Builds JPEG files in memory with libjpeg from an EncodeSpec and raw samples, gives a ready busy
 * sample for tests that cut files short, and finds where the first scan's data begins so that a
 * cut can land inside it.
 */
#include "support/jpeg_samples.h"

#include <cstdlib>

namespace zazav {

// Compresses samples (width × height × components, top row first) with libjpeg.
std::vector<uint8_t> EncodeJpeg(const EncodeSpec& s, const std::vector<uint8_t>& samples) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(s.width);
  cinfo.image_height = static_cast<JDIMENSION>(s.height);
  cinfo.input_components = s.components;
  cinfo.in_color_space = s.input;
  jpeg_set_defaults(&cinfo);
  // The stored colour space is replaced only when one is set.
  if (s.stored != JCS_UNKNOWN) jpeg_set_colorspace(&cinfo, s.stored);
  // Keeps the Adobe marker setting libjpeg chose, or forces it off.
  cinfo.write_Adobe_marker = s.adobeMarker ? cinfo.write_Adobe_marker : FALSE;
  jpeg_set_quality(&cinfo, s.quality, TRUE);
  if (s.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  if (!s.app1.empty()) {
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, s.app1.data(), static_cast<unsigned>(s.app1.size()));
  }
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data()) +
                   static_cast<size_t>(cinfo.next_scanline) * s.width * s.components;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  // jpeg_mem_dest allocated buffer with malloc; its bytes are copied out before std::free.
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

std::vector<uint8_t> BusyJpeg64x128() {
  EncodeSpec spec;
  spec.width = 64;
  spec.height = 128;
  std::vector<uint8_t> samples(64 * 128 * 3);
  // i·13/7 cut to a byte shifts from sample to sample, so the picture has detail everywhere
  // instead of flat areas.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 13 / 7);
  return EncodeJpeg(spec, samples);
}

size_t ScanDataStart(const std::vector<uint8_t>& jpeg) {
  for (size_t i = 2; i + 3 < jpeg.size(); ++i) {
    // Looks for the start-of-scan marker FF DA from offset 2; its length counts its own two bytes,
    // so a header at 600 with length 12 gives 614.
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) return i + 2 + (jpeg[i + 2] << 8 | jpeg[i + 3]);
  }
  return 0;
}

}  // namespace zazav
