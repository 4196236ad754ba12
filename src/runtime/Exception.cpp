/*
 * Throws memory and resource errors; resource errors carry the last system error's text in the
 * ANSI code page, or a string-table message when there is none.
 */
#include "tessel/runtime/Exception.h"

#include "tessel/runtime/CodePage.h"
#include "tessel/runtime/LastError.h"
#include "tessel/runtime/StringTable.h"

namespace tessel {

void OutOfMemoryError() {
  throw EOutOfMemory(LoadResString(StringId::OutOfMemory));
}

void OutOfResources() {
  std::string text = SystemErrorText(GetLastError());
  if (text.empty()) throw EOutOfResources(LoadResString(StringId::OutOfResources));
  throw EOutOfResources(Utf8ToAnsi(text));
}

}  // namespace tessel
