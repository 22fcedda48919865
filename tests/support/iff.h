// SPDX-License-Identifier: MIT
// IFF files for the tests: chunks written by hand (CRNG and CCRT ranges)
// and put into an ILBM that netpbm's ppmtoilbm made, an independent writer.
#ifndef TINTWAVE_TESTS_SUPPORT_IFF_H
#define TINTWAVE_TESTS_SUPPORT_IFF_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace iff {

using Colour = std::array<uint8_t, 3>;

// An IFF chunk: its id, its length and its data, padded to an even length.
std::vector<uint8_t> chunk(const char* id, const std::vector<uint8_t>& data);
// Appends bytes to a byte string. Not vector::insert at the end: GCC 12 at
// -O3 inlines that into a copy it wrongly takes to run past its buffer
// (-Warray-bounds), a known false positive of that compiler.
void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes);
// A CRNG range (rate 16384 is 60 steps a second) and a CCRT one.
std::vector<uint8_t> crng(int low, int high, int rate, bool reverse, bool active = true);
std::vector<uint8_t> ccrt(int low, int high, int direction, uint32_t seconds, uint32_t micros);
// The ILBM with the chunks put before its BODY; the ILBM unchanged when it
// has no BODY.
std::vector<uint8_t> insert_before_body(std::vector<uint8_t> ilbm, const std::vector<uint8_t>& chunks);
// Where a chunk's data begins (after its 8-byte header), or 0.
size_t find_chunk(const std::vector<uint8_t>& iff, const char* id);
void put_be32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);

// Whether netpbm's ppmtoilbm is installed.
bool have_ppmtoilbm();
// ppmtoilbm's ILBM of a width x height palette picture, with the palette
// in its own order (as many planes as it needs, up to 8); empty when
// ppmtoilbm failed. Works in dir.
std::vector<uint8_t> ilbm_from_netpbm(int width, int height, const std::vector<Colour>& palette,
                                      const std::vector<uint8_t>& pixels, bool compress, const std::string& dir);

}  // namespace iff

#endif
