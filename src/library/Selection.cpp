#include "tessel/Tessel.h"

// The picture and icon dialogs come with their own work; until then both behave as a dialog the
// user cancelled: false, and the host's buffer untouched.
extern "C" bool SelectPictureFile(char*) {
  return false;
}

extern "C" bool SelectIcon(char*, int32_t*) {
  return false;
}
