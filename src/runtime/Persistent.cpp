/*
 * Gives persistent objects a default two-way assignment. CopyFrom asks the source to CopyTo this
 * object, and the base CopyTo refuses. Unless a subclass overrides one side, the copy throws
 * EConvertError naming both classes.
 */
#include "tessel/runtime/Persistent.h"

#include "tessel/runtime/Exception.h"
#include "tessel/runtime/Format.h"
#include "tessel/runtime/StringTable.h"

namespace tessel {

void TPersistent::CopyFrom(TPersistent* source) {
  // AssignError always throws, so a null source never reaches the dereference below.
  if (!source) AssignError(nullptr);
  source->CopyTo(this);
}

void TPersistent::CopyTo(TPersistent* target) {
  target->AssignError(this);
}

void TPersistent::AssignError(const TPersistent* source) const {
  const std::string_view sourceName = source ? source->ClassName() : "nil";
  throw EConvertError(
      Format(LoadResString(StringId::AssignError), {sourceName, std::string_view(ClassName())}));
}

}  // namespace tessel
