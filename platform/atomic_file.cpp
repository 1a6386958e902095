/*
 * Implements write-then-rename file replacement. The constructor creates a uniquely named hidden
 * temporary beside the target and registers its path for the signal handler, and writes go
 * straight to its descriptor. Commit syncs, closes and renames it over the target. Discard, which
 * the destructor also runs, removes the temporary unless the rename happened. The single fixed
 * buffer holds one registered path at a time.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "platform/exceptions.h"

namespace zazav {

namespace {

// The temporary file that a signal handler removes: a fixed buffer, so that the handler only
// reads memory and calls unlink.
char gPendingTemp[4096];
std::atomic<bool> gPendingSet{false};

void SetPending(const std::string& path) {
  // A path that does not fit the buffer is not registered and gets no cleanup on a signal.
  if (path.size() >= sizeof(gPendingTemp)) return;
  // The flag drops while the bytes are copied, so a signal arriving mid-copy never unlinks a
  // half-written path.
  gPendingSet.store(false);
  std::memcpy(gPendingTemp, path.c_str(), path.size() + 1);
  gPendingSet.store(true);
}

void ClearPending() {
  gPendingSet.store(false);
}

extern "C" void RemoveTempAndExit(int signal) {
  if (gPendingSet.load()) ::unlink(gPendingTemp);
  // Restoring the default action and raising the signal again ends the process as the signal
  // itself would have.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

std::string ErrnoText(int error) {
  return std::strerror(error);
}

}  // namespace

void InstallTempFileCleanupOnSignals() {
  // The static initialiser runs the lambda once, so repeated calls install nothing more.
  static const bool installed = [] {
    for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, RemoveTempAndExit);
    return true;
  }();
  (void)installed;
}

TAtomicFileStream::TAtomicFileStream(std::string target) : target_(std::move(target)) {
  const size_t slash = target_.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  if (name.empty()) throw EFCreateError("Cannot create file \"" + target_ + "\". Is a directory");
  // For target "out/a.gif" the pattern is "out/.a.gif.tmp-XXXXXX", and with no slash the temporary
  // lands in the current directory. mkostemp replaces the X's inside the buffer, which is why the
  // name is read back from it. A target ending in '/' leaves the name empty and was refused above.
  std::string pattern = folder + "." + name + ".tmp-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd_ < 0) {
    throw EFCreateError("Cannot create file \"" + target_ + "\". " + ErrnoText(errno));
  }
  tempPath_ = buffer.data();
  SetPending(tempPath_);
  // mkstemp makes the file private; give it the permissions a newly created file would get.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);
}

TAtomicFileStream::~TAtomicFileStream() {
  Discard();
}

void TAtomicFileStream::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!committed_ && !tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    ClearPending();
  }
}

size_t TAtomicFileStream::Read(void* buffer, size_t count) {
  if (fd_ < 0) return 0;
  const ssize_t n = ::read(fd_, buffer, count);
  return n < 0 ? 0 : static_cast<size_t>(n);
}

size_t TAtomicFileStream::Write(const void* buffer, size_t count) {
  if (fd_ < 0) return 0;
  const auto* p = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EWriteError("Cannot write file \"" + target_ + "\". " + ErrnoText(errno));
    }
    done += static_cast<size_t>(n);
  }
  return done;
}

int64_t TAtomicFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  if (fd_ < 0) return 0;
  const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                        : SEEK_END;
  const off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

void TAtomicFileStream::Commit() {
  if (committed_ || fd_ < 0) throw EWriteError("Cannot write file \"" + target_ + "\"");
  // fsync comes before the rename so the new content is on disk before the target name points to
  // it. fd_ is cleared before Discard so the descriptor is not closed a second time.
  if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
    const int error = errno;
    fd_ = -1;
    Discard();
    throw EWriteError("Cannot write file \"" + target_ + "\". " + ErrnoText(error));
  }
  fd_ = -1;
  if (::rename(tempPath_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    Discard();
    throw EWriteError("Cannot write file \"" + target_ + "\". " + ErrnoText(error));
  }
  // Set only after a successful rename, so Discard and the destructor no longer unlink the path,
  // which now names the target.
  committed_ = true;
  ClearPending();
}

}  // namespace zazav
