/*
 * Gives TGIFStream's Read, Write and Seek one failure: each throws Exception with "Invalid stream
 * operation", so only subclasses such as TGIFWriter take data.
 */
#include "gif/codec/sub_block_stream.h"

#include "platform/exceptions.h"

namespace zazav {

namespace {
[[noreturn]] void InvalidStreamOperation() {
  throw Exception("Invalid stream operation");
}
}  // namespace

size_t TGIFStream::Read(void*, size_t) {
  InvalidStreamOperation();
}
size_t TGIFStream::Write(const void*, size_t) {
  InvalidStreamOperation();
}
int64_t TGIFStream::Seek(int64_t, TSeekOrigin) {
  InvalidStreamOperation();
}

}  // namespace zazav
