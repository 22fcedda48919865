// SPDX-License-Identifier: MIT
// The words of IFF picture files (FORM ILBM and FORM PBM) that the reader
// and the writer share: the chunk ids, the codes of the BMHD chunk, and the
// flags of the CAMG, CRNG and DRNG chunks. Chunks are big-endian and padded
// to even length.
#ifndef TINTWAVE_FORMATS_IFF_H
#define TINTWAVE_FORMATS_IFF_H

#include <cstdint>

namespace iff {

// Chunk and form ids, four characters each.
constexpr char FORM[] = "FORM";
constexpr char ILBM[] = "ILBM";
constexpr char PBM[] = "PBM ";
constexpr char BMHD[] = "BMHD";
constexpr char CMAP[] = "CMAP";
constexpr char CAMG[] = "CAMG";
constexpr char CRNG[] = "CRNG";
constexpr char CCRT[] = "CCRT";
constexpr char DRNG[] = "DRNG";
constexpr char BODY[] = "BODY";

// BMHD: how the body stores the picture's mask and its rows.
constexpr int MASKING_NONE = 0;
constexpr int MASKING_PLANE = 1;  // one more plane after the picture's, 1 opaque
constexpr int MASKING_TRANSPARENT_COLOUR = 2;
constexpr int MASKING_LASSO = 3;
constexpr int COMPRESSION_NONE = 0;
constexpr int COMPRESSION_BYTE_RUN1 = 1;

// CAMG: the display modes whose pixels are not palette indices.
constexpr uint32_t CAMG_HAM = 0x800;  // hold-and-modify
constexpr uint32_t CAMG_EHB = 0x80;   // extra half-brite

// CRNG and DRNG flags; their rates count 16384 as 60 steps a second.
constexpr int CRNG_ACTIVE = 1;
constexpr int CRNG_REVERSE = 2;
constexpr int DRNG_ACTIVE = 1;

}  // namespace iff

#endif
