// SPDX-License-Identifier: MIT
#include "tests/support/fixture.h"

#include <cstdio>
#include <stdexcept>

namespace fixture {

namespace {
// Builds the test pictures byte by byte and reads and writes whole files. Colours and pixels are
// computed from a seed through mix, so the same options give the same file and a test can work out
// an expected colour again with colour_at. Multi-byte header fields are stored low byte first.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Spreads a change of any input bit over the whole word; the arithmetic wraps at 32 bits.
uint32_t mix(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    v ^= v >> 16;
    return v;
}
}  // namespace

// Along a row the value grows by one and wraps at 256; the hash shifts each row by 0 to 6 more.
uint8_t pixel_at(int x, int y, uint32_t seed) {
    // Every index appears, and neighbouring pixels differ, so a misplaced
    // row or column shows.
    return static_cast<uint8_t>((x + 3 * y + mix(seed * 7919u + static_cast<uint32_t>(y)) % 7) & 0xFF);
}

void colour_at(int index, uint32_t seed, uint8_t* blue, uint8_t* green, uint8_t* red) {
    const uint32_t v = mix(static_cast<uint32_t>(index) * 2654435761u + seed);
    *blue = static_cast<uint8_t>(v);
    *green = static_cast<uint8_t>(v >> 8);
    *red = static_cast<uint8_t>(v >> 16);
}

std::vector<uint8_t> picture(const Options& options) {
    std::vector<uint8_t> b(MIN_SIZE + options.trailing, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<uint32_t>(b.size()));
    put32(b, 10, PIXELS);
    put32(b, 14, 40);
    put32(b, 18, WIDTH);
    put32(b, 22, HEIGHT);
    put16(b, 26, 1);
    put16(b, 28, 8);
    put32(b, 34, WIDTH * HEIGHT);
    put32(b, 38, 2835);
    put32(b, 42, 2835);
    put32(b, 46, 256);
    // The two settings take the first bytes of the header's last four-byte field; bytes 52 and 53
    // stay zero.
    b[50] = options.cycle_start;
    b[51] = options.loop_mode;
    for (int i = 0; i < 256; ++i) {
        colour_at(i, options.seed, &b[54 + 4 * i], &b[55 + 4 * i], &b[56 + 4 * i]);
        b[57 + 4 * i] = static_cast<uint8_t>(i ^ 0x5A);  // reserved, must travel untouched
    }
    for (int row = 0; row < HEIGHT; ++row) {
        // Row 0 of the file is the bottom line, y = HEIGHT - 1.
        const int y = HEIGHT - 1 - row;  // stored bottom row first
        for (int x = 0; x < WIDTH; ++x) {
            b[PIXELS + static_cast<size_t>(row) * WIDTH + x] = pixel_at(x, y, options.seed);
        }
    }
    for (size_t k = 0; k < options.trailing; ++k) {
        // A recognisable pattern, 11, 48, 85 and so on, wrapping at 256, so lost or moved trailing
        // bytes show.
        b[MIN_SIZE + k] = static_cast<uint8_t>(k * 37 + 11);
    }
    return b;
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot read " + path);
    // An int, so that a byte 0xFF is not taken for EOF.
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return bytes;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);  // an empty vector has no data()
    std::fclose(f);
}

}  // namespace fixture
