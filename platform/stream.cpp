/*
 * Implements the stream base's generic operations on top of the virtual Read, Write and Seek.
 * TMemoryStream keeps a byte vector with its own position, and TFileStream wraps a POSIX
 * descriptor. ReadBuffer and WriteBuffer turn short transfers into exceptions, so callers that
 * need exact counts use them instead of Read and Write. ReadWholeFile opens the file through
 * TFileStream and checks its size before allocating.
 */
#include "platform/stream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/exceptions.h"

namespace zazav {

int64_t TStream::Size() {
  // Finds the size by seeking to the end and then restores the position, so a stream needs only
  // Seek to report its size.
  const int64_t position = Seek(0, TSeekOrigin::soCurrent);
  const int64_t end = Seek(0, TSeekOrigin::soEnd);
  Seek(position, TSeekOrigin::soBeginning);
  return end;
}

void TStream::SetSize(int64_t) {
  throw EStreamError("Stream cannot change its size");
}

void TStream::ReadBuffer(void* buffer, size_t count) {
  // A zero count succeeds without calling Read at all.
  if (count != 0 && Read(buffer, count) != count) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, size_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError();
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // A count of 0 rewinds the source and copies all of it, wherever its position was.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // The buffer is at most 64 KiB, so 100000 bytes go as 65536 and then 34464.
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<int64_t>(count, 1 << 16)));
  int64_t left = count;
  while (left > 0) {
    const size_t n =
        static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(chunk.size())));
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= static_cast<int64_t>(n);
  }
  return count;
}

// ---- TMemoryStream ----

size_t TMemoryStream::Read(void* buffer, size_t count) {
  // Seek may leave the position past the end, and reading there gives 0 bytes.
  if (position_ >= data_.size()) return 0;
  const size_t n = std::min(count, data_.size() - position_);
  std::memcpy(buffer, data_.data() + position_, n);
  position_ += n;
  return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  // Writing past the end grows the vector and zero-fills the gap. At position 10 on 4 bytes,
  // writing 2 makes 12 bytes, with bytes 4–9 zero.
  if (position_ + count > data_.size()) data_.resize(position_ + count);
  std::memcpy(data_.data() + position_, buffer, count);
  position_ += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = static_cast<int64_t>(position_);
  if (origin == TSeekOrigin::soEnd) base = static_cast<int64_t>(data_.size());
  const int64_t target = base + offset;
  if (target < 0) throw EStreamError("Invalid stream position");
  position_ = static_cast<size_t>(target);
  return target;
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError("Invalid stream size");
  data_.resize(static_cast<size_t>(size));
  // After shrinking, the position stays no further than the new end.
  position_ = std::min(position_, data_.size());
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  // The contents change only if the whole file was read, so a failure leaves the old bytes.
  data_ = ReadWholeFile(fileName);
  position_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
  TFileStream file(fileName, TFileMode::fmCreate);
  file.WriteBuffer(data_.data(), data_.size());
}

// ---- TFileStream ----

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : fileName_(fileName) {
  switch (mode) {
    case TFileMode::fmCreate:
      fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd_ < 0) {
        throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
      }
      return;
    case TFileMode::fmOpenRead:
    case TFileMode::fmOpenReadWrite: {
      const int flags = (mode == TFileMode::fmOpenRead ? O_RDONLY : O_RDWR) | O_CLOEXEC;
      fd_ = ::open(fileName.c_str(), flags);
      if (fd_ < 0) {
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
      }
      struct stat st {};
      // A directory can be opened read-only, so it is refused here and its descriptor closed.
      if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw EFOpenError("Cannot open file \"" + fileName + "\". Is a directory");
      }
      // Readers share; writers through this class are denied while a reader holds the file.
      ::flock(fd_, (mode == TFileMode::fmOpenRead ? LOCK_SH : LOCK_EX) | LOCK_NB);
      return;
    }
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

size_t TFileStream::Read(void* buffer, size_t count) {
  size_t done = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::read(fd_, out + done, count - done);
    // Interrupted calls are retried. End of file or any other error stops the loop, and the
    // partial count is returned.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

size_t TFileStream::Write(const void* buffer, size_t count) {
  size_t done = 0;
  const auto* in = static_cast<const uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::write(fd_, in + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                        : SEEK_END;
  const off_t result = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (result < 0) throw EStreamError("Invalid stream position");
  return static_cast<int64_t>(result);
}

void TFileStream::SetSize(int64_t size) {
  if (size < 0 || ::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    throw EStreamError("Cannot set the size of \"" + fileName_ + "\"");
  }
  // Truncating below the position pulls the position back to the new end.
  if (Position() > size) SetPosition(size);
}

std::vector<uint8_t> ReadWholeFile(const std::string& fileName, size_t maxBytes) {
  TFileStream file(fileName, TFileMode::fmOpenRead);
  const int64_t size = file.Size();
  // The size is checked before the buffer is allocated, so an oversized file is refused without
  // being read.
  if (size < 0 || static_cast<uint64_t>(size) > maxBytes) {
    throw EReadError("File \"" + fileName + "\" is too large");
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  file.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

}  // namespace zazav
