#pragma once
// The persistent base of the picture classes: class identity and copying between objects.

#include <functional>
#include <string_view>

#include "tessel/Export.h"

namespace tessel {

class TStream;

// What form streaming needs from a persistent object's stored data.
class TESSEL_API TFiler {
 public:
  virtual ~TFiler() = default;
  virtual void DefineBinaryProperty(std::string_view name, std::function<void(TStream&)> reader,
                                    std::function<void(TStream&)> writer, bool hasData) = 0;
};

class TESSEL_API TPersistent {
 public:
  virtual ~TPersistent() = default;
  virtual const char* ClassName() const noexcept { return "TPersistent"; }
  // Copies `source` into this object; the base asks the source to copy itself here.
  virtual void CopyFrom(TPersistent* source);
  // Copies this object into `target`; the base raises EConvertError.
  virtual void CopyTo(TPersistent* target);

 protected:
  // EConvertError "<source> を <this> に代入することはできません" ("nil" for no source).
  [[noreturn]] void AssignError(const TPersistent* source) const;
};

using TNotifyEvent = std::function<void(TPersistent* sender)>;

}  // namespace tessel
