/*
 * Assign hands copying to the source's AssignTo. A null source, or an AssignTo no class overrides,
 * fails with EConvertError naming both classes.
 */
#include "platform/persistent.h"

#include "platform/exceptions.h"

namespace zazav {

void TPersistent::Assign(const TPersistent* source) {
  if (source != nullptr) {
    source->AssignTo(this);
    return;
  }
  throw EConvertError("Cannot assign a nil to a " + ClassName());
}

void TPersistent::AssignTo(TPersistent* dest) const {
  throw EConvertError("Cannot assign a " + ClassName() + " to a " +
                      (dest != nullptr ? dest->ClassName() : std::string("nil")));
}

}  // namespace zazav
