// The one exception hierarchy of zazav. Every failure the libraries raise is one of these.
#pragma once

#include <stdexcept>
#include <string>

namespace zazav {

// Root of every zazav failure; carries a human-readable message.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// The picture data is not valid for the graphic that reads it.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// Failures of the GIF layers (raised through RaiseGIFError) and of colour reduction (through
// RaiseReductionError).
class GIFException : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

// An operation that the graphic cannot perform in its present state.
class EInvalidGraphicOperation : public Exception {
 public:
  using Exception::Exception;
};

// A conversion or assignment that is not possible ("Cannot assign a X to a Y").
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

class EOutOfMemory : public Exception {
 public:
  explicit EOutOfMemory(const std::string& message = "Out of memory") : Exception(message) {}
};

class EOutOfResources : public Exception {
 public:
  explicit EOutOfResources(const std::string& message = "Out of system resources")
      : Exception(message) {}
};

class EStreamError : public Exception {
 public:
  using Exception::Exception;
};
class EReadError : public EStreamError {
 public:
  explicit EReadError(const std::string& message = "Stream read error") : EStreamError(message) {}
};
class EWriteError : public EStreamError {
 public:
  explicit EWriteError(const std::string& message = "Stream write error") : EStreamError(message) {}
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// An index outside a list.
class EListError : public Exception {
 public:
  using Exception::Exception;
};

// The silent abort: raised by a progress handler to cancel the work; never shown to the user.
class EAbort : public Exception {
 public:
  explicit EAbort(const std::string& message = "Operation aborted") : Exception(message) {}
};

}  // namespace zazav
