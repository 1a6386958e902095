/*
 * Implements the byte-level helpers of the GIF readers and writers on TStream: exact reads and
 * skips that raise "Premature end of data", single-byte and little-endian writes, and the data
 * sub-block framing of text lines.
 */
#include "gif/codec/gif_stream.h"

#include <cstring>

#include "gif/codec/gif_error.h"

namespace zazav {

void ReadExact(TStream& stream, void* buffer, size_t count) {
  if (count == 0) return;
  if (stream.Read(buffer, count) != count) RaiseGIFError("Premature end of data");
}

bool ReadByte(TStream& stream, uint8_t& value) {
  uint8_t b = 0;
  if (stream.Read(&b, 1) != 1) return false;
  value = b;
  return true;
}

void SkipExact(TStream& stream, size_t count) {
  if (count == 0) return;
  const int64_t position = stream.Position();
  // Checks the remaining length first, so a short stream fails here rather than seeking past its
  // end.
  if (stream.Size() - position < static_cast<int64_t>(count))
    RaiseGIFError("Premature end of data");
  stream.Seek(static_cast<int64_t>(count), TSeekOrigin::soCurrent);
}

void WriteByte(TStream& stream, uint8_t value) {
  stream.WriteBuffer(&value, 1);
}

void WriteU16(TStream& stream, uint16_t value) {
  // Low byte first, as GIF stores 16-bit numbers: 0x0102 writes 02 then 01.
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  stream.WriteBuffer(bytes, 2);
}

void WriteTextBlocks(TStream& stream, const std::vector<std::string>& lines) {
  uint8_t block[256];
  for (const std::string& line : lines) {
    size_t done = 0;
    while (done < line.size()) {
      const size_t n = std::min<size_t>(255, line.size() - done);
      block[0] = static_cast<uint8_t>(n);
      std::memcpy(block + 1, line.data() + done, n);
      stream.WriteBuffer(block, n + 1);
      done += n;
    }
  }
  WriteByte(stream, 0);
}

void ReadTextBlocks(TStream& stream, std::vector<std::string>& lines) {
  lines.clear();
  uint8_t size = 0;
  char buffer[255];
  // A missing size byte ends the loop quietly, as a terminator would, but a short block body
  // raises through ReadExact.
  while (ReadByte(stream, size) && size != 0) {
    ReadExact(stream, buffer, size);
    const void* zero = std::memchr(buffer, 0, size);
    const size_t length =
        zero ? static_cast<size_t>(static_cast<const char*>(zero) - buffer) : size;
    lines.emplace_back(buffer, length);
  }
}

}  // namespace zazav
