#pragma once
// libTessel.so is built with its symbols hidden; TESSEL_API marks what it exports: every class and
// function of the public headers. Classes are marked whole so that their type information, and
// with it the library's exceptions, is shared with the host.

#define TESSEL_API __attribute__((visibility("default")))
