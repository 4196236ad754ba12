#pragma once
// The runtime's exception classes. Messages are bytes in the active ANSI code page; ClassName
// gives the class's own name so that a host can report "CLASS: MESSAGE".

#include <exception>
#include <string>

#include "tessel/Export.h"

namespace tessel {

class TESSEL_API Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  virtual const char* ClassName() const noexcept { return "Exception"; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

#define TESSEL_EXCEPTION_CLASS(Name, Base)                            \
  class TESSEL_API Name : public Base {                               \
   public:                                                            \
    using Base::Base;                                                 \
    const char* ClassName() const noexcept override { return #Name; } \
  }

// Silent: hosts treat it as "nothing to report".
TESSEL_EXCEPTION_CLASS(EAbort, Exception);
TESSEL_EXCEPTION_CLASS(EOutOfMemory, Exception);
TESSEL_EXCEPTION_CLASS(EOutOfResources, EOutOfMemory);
TESSEL_EXCEPTION_CLASS(EInvalidOperation, Exception);
TESSEL_EXCEPTION_CLASS(EConvertError, Exception);
TESSEL_EXCEPTION_CLASS(EInvalidGraphic, Exception);
TESSEL_EXCEPTION_CLASS(EInvalidGraphicOperation, Exception);
TESSEL_EXCEPTION_CLASS(EStreamError, Exception);
TESSEL_EXCEPTION_CLASS(EFileStreamError, EStreamError);
TESSEL_EXCEPTION_CLASS(EFCreateError, EFileStreamError);
TESSEL_EXCEPTION_CLASS(EFOpenError, EFileStreamError);
TESSEL_EXCEPTION_CLASS(EFilerError, EStreamError);
TESSEL_EXCEPTION_CLASS(EReadError, EFilerError);
TESSEL_EXCEPTION_CLASS(EWriteError, EFilerError);

#undef TESSEL_EXCEPTION_CLASS

// Raises EOutOfMemory with the runtime's text.
[[noreturn]] TESSEL_API void OutOfMemoryError();
// Raises EOutOfResources with the system's text for the last error, or the runtime's text for
// exhausted system resources when there is none.
[[noreturn]] TESSEL_API void OutOfResources();

}  // namespace tessel
