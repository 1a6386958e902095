// Base of every object that can be copied with Assign/AssignTo.
#pragma once

#include <string>

namespace zazav {

class TPersistent {
 public:
  virtual ~TPersistent() = default;

  // Copies Source into this object. The default asks Source to assign itself to this object.
  virtual void Assign(const TPersistent* source);

  // Name used in the cannot-assign message.
  virtual std::string ClassName() const { return "TPersistent"; }

  // Copies this object into Dest; the default fails with the cannot-assign conversion error.
  virtual void AssignTo(TPersistent* dest) const;
};

}  // namespace zazav
