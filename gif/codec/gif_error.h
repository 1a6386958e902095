// The one way the GIF layers (gif/codec/ and gif/) raise their errors.
#pragma once

#include <string>

namespace zazav {

// Raises GIFException (platform/exceptions.h) carrying message. Every GIFException of the GIF
// layers is raised this way.
[[noreturn]] void RaiseGIFError(const std::string& message);

}  // namespace zazav
