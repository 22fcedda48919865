// SPDX-License-Identifier: MIT
// The C stdio function the shared code uses that Windows' C library lacks:
// a stream reading bytes in memory (windows_stdio.cpp). The build puts this
// header before every file of the Windows programs.
#ifndef TINTWAVE_WINDOWS_WINDOWS_STDIO_H
#define TINTWAVE_WINDOWS_WINDOWS_STDIO_H

#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

// For reading only ("rb"): a stream of size bytes from buffer.
FILE* fmemopen(void* buffer, size_t size, const char* mode);

#ifdef __cplusplus
}
#endif

#endif
