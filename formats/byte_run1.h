// SPDX-License-Identifier: MIT
// ByteRun1, the run-length packing of IFF picture bodies, both ways: the
// ILBM reader unpacks it, the IFF writer and the tests pack it. A row is a
// sequence of runs: a code n of 0..127 and then n + 1 bytes as they are (a
// literal), or a code n of -127..-1 and then one byte repeated 1 - n times;
// the code -128 is a no-op.
#ifndef TINTWAVE_FORMATS_BYTE_RUN1_H
#define TINTWAVE_FORMATS_BYTE_RUN1_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace formats {

// Appends one row of length bytes to out, packed in runs of at most 128
// bytes: three or more equal bytes always as a repeat; two as a repeat where
// no literal is open (two bytes, as a new literal of them would cost three),
// else into the open literal (two bytes, where a repeat would cost as much
// and the literal after it one byte more).
void pack_byte_run1(const uint8_t* row, size_t length, std::vector<uint8_t>& out);

// Unpacks one row of row_bytes from the stream at in, which ends at end, and
// moves in past it. A run may not cross the end of the row; fails (see
// formats/source_image.h) when it does or when the stream ends first.
void unpack_byte_run1(const uint8_t*& in, const uint8_t* end, uint8_t* out, size_t row_bytes);

}  // namespace formats

#endif
