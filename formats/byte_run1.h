// SPDX-License-Identifier: MIT
// ByteRun1, the run-length packing of IFF pictures, the writing way (the
// ILBM reader unpacks it): for the tools and tests that write ILBM files.
#ifndef TINTWAVE_FORMATS_BYTE_RUN1_H
#define TINTWAVE_FORMATS_BYTE_RUN1_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace formats {

// Appends one row of length bytes to out, packed: runs of three or more
// equal bytes as repeats (up to 128), the rest as literals (up to 128).
void pack_byte_run1(const uint8_t* row, size_t length, std::vector<uint8_t>& out);

}  // namespace formats

#endif
