// SPDX-License-Identifier: MIT
// Fixed-width arithmetic of the program.
//
// Counters, flags, frame times, option numbers and colour indices are 16-bit
// signed values that wrap at 16 bits; the tick count and file sizes are 32-bit
// signed values. Every place where a result can leave its range goes through
// one of these helpers, so the wrap is always deliberate.
#ifndef TINTWAVE_BASE_INT16_H
#define TINTWAVE_BASE_INT16_H

#include <stdint.h>

// The low 16 bits of v, read as a signed number.
inline int16_t wrap16(int32_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
}

inline int16_t add16(int16_t a, int16_t b) { return wrap16(static_cast<int32_t>(a) + b); }
inline int16_t mul16(int16_t a, int16_t b) { return wrap16(static_cast<int32_t>(a) * b); }

// a - b in 32-bit arithmetic that wraps instead of overflowing.
inline int32_t sub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

#endif
