// Included by the headers that Windows compiles only after windows.h: they do
// not include it for the caller, so code that compiles here compiles there.
// No include guard: each of them checks.

#ifndef WINPOSIX_WINDOWS_H
#error "include <windows.h> before this header"
#endif
