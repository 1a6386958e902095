#include "platform/jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <typeindex>
#include <typeinfo>

#include "platform/canvas.h"
#include "platform/exceptions.h"

// libjpeg's headers need FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace zazav {

namespace {

// ---------------------------------------------------------------------------------------------
// The libjpeg side. libjpeg is C: its fatal errors leave through longjmp back into RunDecompress,
// the only function that calls setjmp. Everything on the way (libjpeg's frames, the callbacks
// below, RunDecompress's own locals) is trivially destructible, and no C++ exception ever passes
// through libjpeg: the one C++ callback (Job::onHeader) catches everything itself.

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char warning[JMSG_LENGTH_MAX];  // the first warning
};

void ErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings are counted and the first one kept; trace messages are dropped. Nothing is printed.
void EmitMessage(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (level >= 0) return;
  if (err->pub.num_warnings == 0) (*err->pub.format_message)(cinfo, err->warning);
  err->pub.num_warnings++;
}

// A memory source that notes where the data ran out (the scan and the iMCU rows completed in it)
// and then feeds libjpeg a fake EOI marker, as libjpeg's own sources do.
struct Source {
  jpeg_source_mgr pub;
  bool ended;
  int endScan;
  JDIMENSION endRow;
};

const JOCTET kFakeEOI[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<Source*>(cinfo->src);
  if (!src->ended) {
    src->ended = true;
    src->endScan = cinfo->input_scan_number;
    src->endRow = cinfo->input_iMCU_row;
  }
  WARNMS(cinfo, JWRN_JPEG_EOF);
  src->pub.next_input_byte = kFakeEOI;
  src->pub.bytes_in_buffer = 2;
  return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  if (static_cast<size_t>(count) > src->bytes_in_buffer) {
    src->bytes_in_buffer = 0;
    FillInput(cinfo);
    return;
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}

enum class DecodeResult { kDecoded, kFailed, kRefused };

// Everything RunDecompress exchanges with its caller; trivially destructible.
struct Job {
  const uint8_t* data;
  size_t size;
  // Called after the header is read and the output parameters are set: checks the size, reads
  // the markers it needs and provides `pixels` (rowBytes per row, BGR) and, for CMYK data,
  // `cmykRow`. Returns false to refuse the image (the reason is kept by the callee).
  bool (*onHeader)(Job* job, j_decompress_ptr cinfo) noexcept;
  void* context;
  uint8_t* pixels;
  size_t rowBytes;
  uint8_t* cmykRow;
  bool cmyk;
  bool invertedCmyk;
  // Results.
  char message[JMSG_LENGTH_MAX];
  char warning[JMSG_LENGTH_MAX];
  long warnings;
  bool ended;
  int endScan;
  JDIMENSION endRow;
  int iMCUHeight;  // the picture rows an iMCU row of the data gives
};

void CmykToBgr(const uint8_t* cmyk, uint8_t* bgr, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    bgr[0] = static_cast<uint8_t>((y * k + 127) / 255);
    bgr[1] = static_cast<uint8_t>((m * k + 127) / 255);
    bgr[2] = static_cast<uint8_t>((c * k + 127) / 255);
  }
}

// libjpeg's state for one decode. Trivially destructible, so that it may sit in the frames a
// longjmp leaves.
struct Decoder {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  Source src;
};

// Sets d up to read size bytes at data; nothing here can fail.
void Prepare(Decoder* d, const uint8_t* data, size_t size) {
  std::memset(d, 0, sizeof *d);
  d->cinfo.err = jpeg_std_error(&d->err.pub);
  d->err.pub.error_exit = ErrorExit;
  d->err.pub.emit_message = EmitMessage;
  d->src.pub.init_source = InitSource;
  d->src.pub.fill_input_buffer = FillInput;
  d->src.pub.skip_input_data = SkipInput;
  d->src.pub.resync_to_restart = jpeg_resync_to_restart;
  d->src.pub.term_source = TermSource;
  d->src.pub.next_input_byte = data;
  d->src.pub.bytes_in_buffer = size;
}

// Creates the decompressor, reads the header and sets the output parameters (full scale, BGR, or
// CMYK for CMYK and YCCK data), then calls the job's onHeader. kFailed with the job's message set
// for a colour space it does not take, kRefused when onHeader refuses. libjpeg's errors longjmp to
// the caller's setjmp; the caller destroys the decompressor in every case.
DecodeResult ReadHeader(Decoder* d, Job* job) {
  jpeg_decompress_struct& cinfo = d->cinfo;
  jpeg_create_decompress(&cinfo);
  cinfo.src = &d->src.pub;
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);

  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_RGB:
    case JCS_YCbCr:
      job->cmyk = false;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      job->cmyk = true;
      break;
    default:
      std::snprintf(job->message, sizeof job->message, "Unsupported JPEG colour space");
      return DecodeResult::kFailed;
  }
  job->invertedCmyk = cinfo.saw_Adobe_marker;
  cinfo.out_color_space = job->cmyk ? JCS_CMYK : JCS_EXT_BGR;
  cinfo.scale_num = 1;
  cinfo.scale_denom = 1;
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.do_fancy_upsampling = TRUE;
  cinfo.do_block_smoothing = TRUE;
  cinfo.quantize_colors = FALSE;
  jpeg_calc_output_dimensions(&cinfo);
  return job->onHeader(job, &cinfo) ? DecodeResult::kDecoded : DecodeResult::kRefused;
}

// Copies where the data ran out, and the warnings, into the job.
void NoteEnd(const Decoder& d, Job* job) {
  job->warnings = d.err.pub.num_warnings;
  std::memcpy(job->warning, d.err.warning, sizeof job->warning);
  job->ended = d.src.ended;
  job->endScan = d.src.endScan;
  job->endRow = d.src.endRow;
}

[[gnu::noinline]] DecodeResult RunDecompress(Job* job) {
  Decoder d;
  Prepare(&d, job->data, job->size);
  jpeg_decompress_struct& cinfo = d.cinfo;
  if (setjmp(d.err.jump)) {
    (*d.err.pub.format_message)(reinterpret_cast<j_common_ptr>(&cinfo), job->message);
    jpeg_destroy_decompress(&cinfo);
    return DecodeResult::kFailed;
  }
  const DecodeResult header = ReadHeader(&d, job);
  if (header != DecodeResult::kDecoded) {
    jpeg_destroy_decompress(&cinfo);
    return header;
  }

  jpeg_start_decompress(&cinfo);
  job->iMCUHeight = cinfo.max_v_samp_factor * DCTSIZE;
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION y = cinfo.output_scanline;
    if (job->cmyk) {
      JSAMPROW row = job->cmykRow;
      uint8_t* out = job->pixels + y * job->rowBytes;
      if (jpeg_read_scanlines(&cinfo, &row, 1) == 1) {
        CmykToBgr(job->cmykRow, out, cinfo.output_width, job->invertedCmyk);
      } else {
        std::memset(out, 0, job->rowBytes);
      }
    } else {
      JSAMPROW rows[16];
      const JDIMENSION n = std::min<JDIMENSION>(16, cinfo.output_height - y);
      for (JDIMENSION i = 0; i < n; ++i) rows[i] = job->pixels + (y + i) * job->rowBytes;
      jpeg_read_scanlines(&cinfo, rows, n);
    }
  }
  // The rows' padding bytes, which no pixel covers.
  const size_t used = static_cast<size_t>(cinfo.output_width) * 3;
  if (job->rowBytes > used) {
    for (JDIMENSION y = 0; y < cinfo.output_height; ++y) {
      std::memset(job->pixels + y * job->rowBytes + used, 0, job->rowBytes - used);
    }
  }
  jpeg_finish_decompress(&cinfo);
  NoteEnd(d, job);
  jpeg_destroy_decompress(&cinfo);
  return DecodeResult::kDecoded;
}

// A decode that hands out rows as they are asked for: started by StartRows, read by ReadRows,
// ended by destroying the decompressor. Each function that calls libjpeg holds its own setjmp.

// Reads the header and starts the decode (for BGR output only: the caller refuses CMYK data in
// onHeader). kFailed with the job's message set when libjpeg fails.
[[gnu::noinline]] DecodeResult StartRows(Decoder* d, Job* job) {
  if (setjmp(d->err.jump)) {
    (*d->err.pub.format_message)(reinterpret_cast<j_common_ptr>(&d->cinfo), job->message);
    return DecodeResult::kFailed;
  }
  const DecodeResult header = ReadHeader(d, job);
  if (header != DecodeResult::kDecoded) return header;
  jpeg_start_decompress(&d->cinfo);
  return DecodeResult::kDecoded;
}

// Reads the header only; kFailed with the job's message set when libjpeg fails.
[[gnu::noinline]] DecodeResult ReadHeaderOnly(Decoder* d, Job* job) {
  if (setjmp(d->err.jump)) {
    (*d->err.pub.format_message)(reinterpret_cast<j_common_ptr>(&d->cinfo), job->message);
    return DecodeResult::kFailed;
  }
  return ReadHeader(d, job);
}

// The next count rows into rows[0 .. count − 1]; false with the job's message set when libjpeg
// fails. Rows the decoder cannot give (it never stalls on data held in memory) are black.
[[gnu::noinline]] bool ReadRows(Decoder* d, Job* job, uint8_t* const* rows, int count) {
  if (setjmp(d->err.jump)) {
    (*d->err.pub.format_message)(reinterpret_cast<j_common_ptr>(&d->cinfo), job->message);
    return false;
  }
  int done = 0;
  while (done < count) {
    const JDIMENSION got = jpeg_read_scanlines(&d->cinfo, const_cast<JSAMPARRAY>(rows + done),
                                               static_cast<JDIMENSION>(count - done));
    if (got == 0) break;
    done += static_cast<int>(got);
  }
  for (; done < count; ++done) {
    std::memset(rows[done], 0, static_cast<size_t>(d->cinfo.output_width) * 3);
  }
  NoteEnd(*d, job);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The C++ side.

// The orientation tag (0x0112) of the first IFD of an EXIF APP1 marker; 1 when there is none or
// the bytes are malformed. Every read is checked against the marker's length.
int ExifOrientation(std::span<const uint8_t> app1) {
  static constexpr uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (app1.size() < 6 + 8 || std::memcmp(app1.data(), kExif, 6) != 0) return 1;
  const std::span<const uint8_t> tiff = app1.subspan(6);
  bool little;
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    little = true;
  } else if (tiff[0] == 'M' && tiff[1] == 'M') {
    little = false;
  } else {
    return 1;
  }
  auto u16 = [&](size_t at) -> uint32_t {
    if (at > tiff.size() || tiff.size() - at < 2) return 0xFFFFFFFF;
    return little ? (tiff[at] | (tiff[at + 1] << 8)) : ((tiff[at] << 8) | tiff[at + 1]);
  };
  auto u32 = [&](size_t at) -> uint64_t {
    const uint32_t a = u16(at), b = u16(at + 2);
    if (a > 0xFFFF || b > 0xFFFF) return UINT64_MAX;
    return little ? (uint64_t{b} << 16 | a) : (uint64_t{a} << 16 | b);
  };
  if (u16(2) != 42) return 1;
  const uint64_t ifd = u32(4);
  if (ifd >= tiff.size()) return 1;
  const uint32_t count = u16(static_cast<size_t>(ifd));
  if (count > 0xFFFF) return 1;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = static_cast<size_t>(ifd) + 2 + 12 * size_t{i};
    if (entry + 12 > tiff.size()) return 1;
    if (u16(entry) != 0x0112) continue;
    if (u16(entry + 2) != 3 || u32(entry + 4) < 1) return 1;  // SHORT, at least one value
    const uint32_t value = u16(entry + 8);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

struct Decoded {
  TPixelBytes pixels;  // every byte is written by the decode
  std::vector<uint8_t> cmykRow;
  int width = 0;
  int height = 0;
  int orientation = 1;
  std::string refusal;
};

// The size check and the orientation: false with the refusal set when the picture is too large.
bool TakeHeader(j_decompress_ptr cinfo, Decoded* out) {
  try {
    CheckBitmapSize(cinfo->output_width, cinfo->output_height);
  } catch (const EOutOfResources& e) {
    out->refusal = std::string("JPEG image too large: ") + e.what();
    return false;
  }
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m != nullptr; m = m->next) {
    if (m->marker != JPEG_APP0 + 1) continue;
    out->orientation = ExifOrientation({m->data, m->data_length});
    if (out->orientation != 1) break;
  }
  out->width = static_cast<int>(cinfo->output_width);
  out->height = static_cast<int>(cinfo->output_height);
  return true;
}

// The header of a whole decode: checked, and the picture's memory provided.
bool OnHeader(Job* job, j_decompress_ptr cinfo) noexcept {
  auto* out = static_cast<Decoded*>(job->context);
  try {
    if (!TakeHeader(cinfo, out)) return false;
    job->rowBytes = static_cast<size_t>(TBitmap::RowBytesFor(out->width, TPixelFormat::pf24bit));
    out->pixels.resize(job->rowBytes * static_cast<size_t>(out->height));
    if (job->cmyk) out->cmykRow.resize(static_cast<size_t>(out->width) * 4);
    job->pixels = out->pixels.data();
    job->cmykRow = out->cmykRow.data();
    return true;
  } catch (const std::bad_alloc&) {
    out->refusal = "Out of memory for the JPEG image";
  } catch (const std::exception& e) {
    out->refusal = e.what();
  }
  return false;
}

// The header of a decode that hands out rows: checked only.
bool OnRowsHeader(Job* job, j_decompress_ptr cinfo) noexcept {
  auto* out = static_cast<Decoded*>(job->context);
  try {
    return TakeHeader(cinfo, out);
  } catch (const std::bad_alloc&) {
    out->refusal = "Out of memory for the JPEG image";
  } catch (const std::exception& e) {
    out->refusal = e.what();
  }
  return false;
}

// Data that ran out before the first rows of the first scan were complete gives no picture.
bool NothingDecoded(const Job& job) {
  return job.ended && (job.endScan == 0 || (job.endScan == 1 && job.endRow == 0));
}

// The rows of the data (from its top, before any orientation) that hold decoded picture: all of
// them unless the data ran out in the first scan, where the iMCU rows completed before the end
// count. A later scan that ran out leaves every row with the earlier scans' picture.
int RowsRead(const Job& job, int height) {
  if (!job.ended || job.endScan > 1) return height;
  return static_cast<int>(
      std::min<int64_t>(height, int64_t{job.endRow} * std::max(1, job.iMCUHeight)));
}

// Turns the decoded BGR rows upright for an EXIF orientation (2–8).
TPixelBytes Orient(const TPixelBytes& in, int width, int height, int orientation, int& outWidth,
                   int& outHeight) {
  const bool swap = orientation >= 5;
  outWidth = swap ? height : width;
  outHeight = swap ? width : height;
  const ptrdiff_t inRow = TBitmap::RowBytesFor(width, TPixelFormat::pf24bit);
  const size_t outRow = static_cast<size_t>(TBitmap::RowBytesFor(outWidth, TPixelFormat::pf24bit));
  TPixelBytes out(outRow * static_cast<size_t>(outHeight), 0);
  // Source column and row of output pixel (x, y) = (x0 + x·dxx + y·dxy, y0 + x·dyx + y·dyy).
  int x0 = 0, y0 = 0, dxx = 0, dxy = 0, dyx = 0, dyy = 0;
  switch (orientation) {
    case 2:
      x0 = width - 1, dxx = -1, dyy = 1;
      break;  // mirror
    case 3:
      x0 = width - 1, y0 = height - 1, dxx = -1, dyy = -1;
      break;  // rotate 180
    case 4:
      y0 = height - 1, dxx = 1, dyy = -1;
      break;  // flip
    case 5:
      dyx = 1, dxy = 1;
      break;  // transpose
    case 6:
      y0 = height - 1, dyx = -1, dxy = 1;
      break;  // rotate 90 cw
    case 7:
      x0 = width - 1, y0 = height - 1, dyx = -1, dxy = -1;
      break;  // transverse
    case 8:
      x0 = width - 1, dyx = 1, dxy = -1;
      break;  // rotate 90 ccw
    default:
      dxx = 1, dyy = 1;
      break;
  }
  const ptrdiff_t step = 3 * dxx + inRow * dyx;
  for (int y = 0; y < outHeight; ++y) {
    const uint8_t* s = in.data() + inRow * (y0 + y * dyy) + 3 * (x0 + y * dxy);
    uint8_t* d = out.data() + outRow * static_cast<size_t>(y);
    for (int x = 0; x < outWidth; ++x, s += step, d += 3) {
      d[0] = s[0], d[1] = s[1], d[2] = s[2];
    }
  }
  return out;
}

}  // namespace

namespace {

// A JPEG image keeps the size of its data.
[[noreturn]] void RefuseResize() {
  throw EInvalidGraphicOperation("Cannot change the size of a JPEG image");
}

}  // namespace

std::vector<uint8_t> ReadJPEGData(TStream& stream) {
  const int64_t left = stream.Size() - stream.Position();
  if (left <= 0) throw EInvalidGraphic("JPEG error: Empty input file");
  if (left > (int64_t{1} << 30)) throw EInvalidGraphic("JPEG file too large");
  std::vector<uint8_t> bytes(static_cast<size_t>(left));
  stream.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

std::unique_ptr<TBitmap> DecodeJPEG(std::span<const uint8_t> bytes, std::string* warning,
                                    int* orientation, int* rowsRead) {
  Decoded decoded;
  Job job{};
  job.data = bytes.data();
  job.size = bytes.size();
  job.onHeader = OnHeader;
  job.context = &decoded;
  switch (RunDecompress(&job)) {
    case DecodeResult::kFailed:
      throw EInvalidGraphic(std::string("JPEG error: ") + job.message);
    case DecodeResult::kRefused:
      throw EInvalidGraphic(decoded.refusal);
    case DecodeResult::kDecoded:
      break;
  }
  if (NothingDecoded(job)) {
    throw EInvalidGraphic("JPEG error: Premature end of JPEG file");
  }
  int width = decoded.width, height = decoded.height;
  TPixelBytes pixels = std::move(decoded.pixels);
  if (decoded.orientation != 1) {
    pixels = Orient(pixels, decoded.width, decoded.height, decoded.orientation, width, height);
  }
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPicture(width, height, TPixelFormat::pf24bit, nullptr, std::move(pixels));
  if (warning != nullptr) *warning = job.warnings > 0 ? job.warning : "";
  if (orientation != nullptr) *orientation = decoded.orientation;
  if (rowsRead != nullptr) *rowsRead = RowsRead(job, decoded.height);
  return bitmap;
}

bool JPEGDataEnds(std::span<const uint8_t> bytes) {
  size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == 0) --end;
  return end >= 2 && bytes[end - 2] == 0xFF && bytes[end - 1] == JPEG_EOI;
}

std::unique_ptr<TBitmap> LoadJPEGFile(const std::string& fileName, std::string* warning) {
  TFileStream stream(fileName, TFileMode::fmOpenRead);
  return DecodeJPEG(ReadJPEGData(stream), warning);
}

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

int TJPEGImage::Width() const {
  return bitmap_ ? bitmap_->Width() : 0;
}
int TJPEGImage::Height() const {
  return bitmap_ ? bitmap_->Height() : 0;
}

void TJPEGImage::SetWidth(int) {
  RefuseResize();
}
void TJPEGImage::SetHeight(int) {
  RefuseResize();
}

void TJPEGImage::Draw(TCanvas& canvas, const TRect& rect) {
  if (Empty()) return;
  StretchBlit(canvas.Bitmap(), rect, *bitmap_, Rect(0, 0, Width(), Height()), canvas.CopyMode);
}

void TJPEGImage::LoadFromStream(TStream& stream) {
  LoadFromBytes(ReadJPEGData(stream));
}

void TJPEGImage::LoadFromBytes(std::span<const uint8_t> bytes) {
  std::string warning;
  int orientation = 1;
  std::unique_ptr<TBitmap> bitmap = DecodeJPEG(bytes, &warning, &orientation);
  data_.assign(bytes.begin(), bytes.end());
  bitmap_ = std::move(bitmap);
  warning_ = std::move(warning);
  orientation_ = orientation;
  Changed();
}

void TJPEGImage::SaveToStream(TStream& stream) {
  if (!data_.empty()) stream.WriteBuffer(data_.data(), data_.size());
}

void TJPEGImage::Assign(const TPersistent* source) {
  if (source == this) return;
  if (source == nullptr) {
    data_.clear();
    bitmap_.reset();
    warning_.clear();
    orientation_ = 1;
    Changed();
    return;
  }
  if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(source)) {
    std::unique_ptr<TBitmap> copy;
    if (jpeg->bitmap_) {
      copy = std::make_unique<TBitmap>();
      copy->Assign(jpeg->bitmap_.get());
    }
    data_ = jpeg->data_;
    bitmap_ = std::move(copy);
    warning_ = jpeg->warning_;
    orientation_ = jpeg->orientation_;
    Changed();
    return;
  }
  TGraphic::Assign(source);
}

void TJPEGImage::AssignTo(TPersistent* dest) const {
  if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
    bitmap->Assign(bitmap_.get());
    return;
  }
  TGraphic::AssignTo(dest);
}

// ---- TStreamedJPEG ----

namespace {

// A decode that hands out rows: what the stretch reads from.
class RowDecode final : public TRowFeed {
 public:
  // Starts decoding data; fails as DecodeJPEG fails.
  explicit RowDecode(std::span<const uint8_t> data) {
    Prepare(&decoder_, data.data(), data.size());
    job_.data = data.data();
    job_.size = data.size();
    job_.onHeader = OnRowsHeader;
    job_.context = &header_;
    switch (StartRows(&decoder_, &job_)) {
      case DecodeResult::kFailed:
        throw EInvalidGraphic(std::string("JPEG error: ") + job_.message);
      case DecodeResult::kRefused:
        throw EInvalidGraphic(header_.refusal);
      case DecodeResult::kDecoded:
        break;
    }
    if (job_.cmyk) throw EInvalidGraphicOperation("CMYK JPEG data is decoded whole");
    NoteEnd(decoder_, &job_);
    CheckSomethingDecoded();
  }
  RowDecode(const RowDecode&) = delete;
  RowDecode& operator=(const RowDecode&) = delete;

  int Width() const { return header_.width; }
  int Height() const { return header_.height; }

  void ReadRows(uint8_t* const* rows, int count) override {
    if (!zazav::ReadRows(&decoder_, &job_, rows, count)) {
      throw EInvalidGraphic(std::string("JPEG error: ") + job_.message);
    }
    CheckSomethingDecoded();
  }

 private:
  void CheckSomethingDecoded() const {
    if (NothingDecoded(job_)) throw EInvalidGraphic("JPEG error: Premature end of JPEG file");
  }
  // Destroyed however the decode ends, also when the constructor fails.
  struct OwnedDecoder : Decoder {
    OwnedDecoder() { std::memset(static_cast<Decoder*>(this), 0, sizeof(Decoder)); }
    ~OwnedDecoder() { jpeg_destroy_decompress(&cinfo); }
  };
  OwnedDecoder decoder_;
  Job job_{};
  Decoded header_;
};

}  // namespace

TStreamedJPEG::TStreamedJPEG() = default;
TStreamedJPEG::~TStreamedJPEG() = default;

void TStreamedJPEG::LoadFromBytes(std::vector<uint8_t> data) {
  // The header alone: a decode started and dropped before its first row.
  Decoder decoder;
  Prepare(&decoder, data.data(), data.size());
  Decoded header;
  Job job{};
  job.data = data.data();
  job.size = data.size();
  job.onHeader = OnRowsHeader;
  job.context = &header;
  const DecodeResult result = ReadHeaderOnly(&decoder, &job);
  jpeg_destroy_decompress(&decoder.cinfo);
  switch (result) {
    case DecodeResult::kFailed:
      throw EInvalidGraphic(std::string("JPEG error: ") + job.message);
    case DecodeResult::kRefused:
      throw EInvalidGraphic(header.refusal);
    case DecodeResult::kDecoded:
      break;
  }
  const bool upright = header.orientation < 5;
  data_ = std::move(data);
  width_ = upright ? header.width : header.height;
  height_ = upright ? header.height : header.width;
  wholeDecode_ = job.cmyk || header.orientation != 1;
  Changed();
}

void TStreamedJPEG::LoadFromStream(TStream& stream) {
  LoadFromBytes(ReadJPEGData(stream));
}

void TStreamedJPEG::SaveToStream(TStream& stream) {
  if (!data_.empty()) stream.WriteBuffer(data_.data(), data_.size());
}

void TStreamedJPEG::SetWidth(int) {
  RefuseResize();
}
void TStreamedJPEG::SetHeight(int) {
  RefuseResize();
}

void TStreamedJPEG::Draw(TCanvas& canvas, const TRect& rect) {
  if (Empty()) return;
  if (wholeDecode_) {
    const std::unique_ptr<TBitmap> picture = DecodeJPEG(data_);
    StretchBlit(canvas.Bitmap(), rect, *picture, Rect(0, 0, picture->Width(), picture->Height()),
                canvas.CopyMode);
    return;
  }
  RowDecode rows(data_);
  StretchBlitRows(canvas.Bitmap(), rect, rows.Width(), rows.Height(), rows, canvas.CopyMode);
}

void RegisterJPEGFormat() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const char* extension : {"jpg", "jpeg"}) {
      TPicture::RegisterFileFormat(extension, "JPEG Image File", typeid(TJPEGImage),
                                   [] { return std::make_unique<TJPEGImage>(); });
    }
  });
}

}  // namespace zazav
