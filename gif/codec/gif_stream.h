// Small stream routines shared by the GIF readers and writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/stream.h"

namespace zazav {

// Reads exactly count bytes into buffer; fewer fail with GIFException "Premature end of data".
void ReadExact(TStream& stream, void* buffer, size_t count);
// Reads one byte; returns false (and leaves value alone) at the end of the stream.
bool ReadByte(TStream& stream, uint8_t& value);
// Moves past count bytes that must all be present ("Premature end of data" otherwise).
void SkipExact(TStream& stream, size_t count);
// Writes one byte or fails with the stream's write error.
void WriteByte(TStream& stream, uint8_t value);
void WriteU16(TStream& stream, uint16_t value);

// Each line as data sub-blocks of at most 255 bytes (an empty line writes nothing), then a block
// terminator.
void WriteTextBlocks(TStream& stream, const std::vector<std::string>& lines);
// Replaces lines with one line per data sub-block, up to a 0 size byte or the end of the stream;
// each line is cut at its first 0 byte.
void ReadTextBlocks(TStream& stream, std::vector<std::string>& lines);

}  // namespace zazav
