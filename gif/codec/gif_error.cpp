/*
 * Holds the single throw site behind RaiseGIFError: GIFException carrying message.
 */
#include "gif/codec/gif_error.h"

#include "platform/exceptions.h"

namespace zazav {

void RaiseGIFError(const std::string& message) {
  throw GIFException(message);
}

}  // namespace zazav
