// Writing a file so that readers see either the old file or the complete new one: the bytes go to
// a temporary file in the same folder, which is renamed over the target only once complete.
#pragma once

#include <cstdint>
#include <string>

#include "platform/stream.h"

namespace zazav {

class TAtomicFileStream : public TStream {
 public:
  // Creates the temporary file beside target. Fails with EFCreateError naming the target.
  explicit TAtomicFileStream(std::string target);
  // Removes the temporary file unless Commit succeeded.
  ~TAtomicFileStream() override;
  TAtomicFileStream(const TAtomicFileStream&) = delete;
  TAtomicFileStream& operator=(const TAtomicFileStream&) = delete;

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;

  // Flushes the data to disk and renames the temporary file over the target. Fails with
  // EWriteError; the temporary file is then removed and the target is left as it was.
  void Commit();

  const std::string& Target() const { return target_; }
  const std::string& TempPath() const { return tempPath_; }

 private:
  void Discard();

  std::string target_;
  std::string tempPath_;
  int fd_ = -1;
  bool committed_ = false;
};

// Removes the temporary file of the stream in progress when the process is interrupted (SIGINT,
// SIGTERM, SIGHUP) and then ends it as the signal would. Installed once; idempotent.
void InstallTempFileCleanupOnSignals();

}  // namespace zazav
