// SPDX-License-Identifier: MIT
// The C stdio functions the program uses: the host's own library, or the
// small runtime of the DOS build, which declares the same functions.
#ifndef TINTWAVE_BASE_STDIO_PORT_H
#define TINTWAVE_BASE_STDIO_PORT_H

#if defined(TINTWAVE_FREESTANDING)
#include "tw_stdio.h"
#else
#include <cstdio>
#endif

// Text for a "%s" whose argument may be missing: printed as "(null)".
inline const char* text_or_null(const char* text) { return text ? text : "(null)"; }

#endif
