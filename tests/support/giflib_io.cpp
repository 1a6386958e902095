/*
 * Wraps giflib for tests: the two callbacks let giflib read from and write to vectors through
 * gif->UserData, GiflibDecode slurps every frame into plain pixel copies, and GiflibEncode writes
 * one frame row by row in the order TInterlaceRows gives. Failures become std::runtime_error
 * through Require, with giflib's error code saved before each close.
 */
#include "support/giflib_io.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "gif/codec/interlace_rows.h"

namespace zazav {

namespace {

// Turns a failed step into std::runtime_error, for example "giflib read: " followed by giflib's
// text for error.
void Require(bool ok, const char* what, int error) {
  if (!ok) throw std::runtime_error(std::string("giflib ") + what + ": " + GifErrorString(error));
}

}  // namespace

int GiflibReadFromMemory(GifFileType* gif, GifByteType* buffer, int count) {
  auto* in = static_cast<TGiflibMemoryInput*>(gif->UserData);
  // Clamps to the bytes left: with 10 bytes and pos 8, a request for 4 copies 2, and at the end 0.
  const size_t n = std::min(static_cast<size_t>(count), in->bytes->size() - in->pos);
  std::memcpy(buffer, in->bytes->data() + in->pos, n);
  in->pos += n;
  return static_cast<int>(n);
}

int GiflibWriteToMemory(GifFileType* gif, const GifByteType* buffer, int count) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), buffer, buffer + count);
  return count;
}

std::vector<TGiflibFrame> GiflibDecode(const std::vector<uint8_t>& file) {
  TGiflibMemoryInput in{&file};
  int error = 0;
  GifFileType* gif = DGifOpen(&in, GiflibReadFromMemory, &error);
  Require(gif != nullptr, "open", error);
  // The error code is read before DGifCloseFile, which frees gif.
  if (DGifSlurp(gif) != GIF_OK) {
    const int slurpError = gif->Error;
    DGifCloseFile(gif, &error);
    Require(false, "read", slurpError);
  }
  std::vector<TGiflibFrame> frames;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const int w = image.ImageDesc.Width, h = image.ImageDesc.Height;
    // RasterBits holds width × height colour indices for each saved image.
    frames.push_back({w, h, std::vector<uint8_t>(image.RasterBits, image.RasterBits + w * h)});
  }
  DGifCloseFile(gif, &error);
  return frames;
}

std::vector<uint8_t> GiflibEncode(const std::vector<uint8_t>& pixels, int bits, int w, int h,
                                  bool interlaced) {
  std::vector<uint8_t> out;
  out.reserve(pixels.size() + pixels.size() / 4);
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GiflibWriteToMemory, &error);
  Require(gif != nullptr, "open", error);
  ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
  bool ok = EGifPutScreenDesc(gif, w, h, bits, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, w, h, interlaced, nullptr) == GIF_OK;
  TInterlaceRows rows(h, interlaced);
  int64_t row = 0;
  // For interlaced frames the rows are handed over in storage order, not top to bottom.
  while (ok && rows.Next(row)) {
    auto* line = const_cast<GifPixelType*>(pixels.data() + static_cast<size_t>(row) * w);
    ok = EGifPutLine(gif, line, w) == GIF_OK;
  }
  const int writeError = gif->Error;
  // Closing frees gif, so writeError is kept first; the map is freed after, and a write failure is
  // reported before a close failure.
  const bool closed = EGifCloseFile(gif, &error) == GIF_OK;
  GifFreeMapObject(map);
  Require(ok, "write", writeError);
  Require(closed, "close", error);
  return out;
}

}  // namespace zazav
