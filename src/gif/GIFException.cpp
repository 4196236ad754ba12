/*
 * Raises a GIF layer error by throwing GIFException with the given message.
 */
#include "gif/GIFException.h"

namespace tessel {

void RaiseGIFError(const char* message) {
  throw GIFException(message);
}

}  // namespace tessel
