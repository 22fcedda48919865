// SPDX-License-Identifier: MIT
#include "samples/art.h"

namespace art {

namespace {
// Draws with integer noise and colour ramps, and turns a finished Canvas into the bytes of a BMP.
// The noise is built in layers: hash gives each lattice corner its value, noise2 blends the four
// corners around a point, and fractal2 sums noise2 at shrinking cell sizes. Nothing is kept
// between calls, so the same arguments give the same result. The byte helpers put the low byte
// first, as BMP wants.
void put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}
// A 6-bit component as a byte that gives it back when shifted right by two,
// spread over the whole 8-bit range for ordinary viewers.
uint8_t widen(uint8_t component) { return static_cast<uint8_t>(component << 2 | component >> 4); }

int smooth(int t) {  // 0..4096 -> 0..4096, flat at both ends
    // The curve 3t² - 2t³ in 4096ths: 1024 gives 640 and 2048 gives 2048. The product reaches 2^36
    // at t = 4096, hence 64 bits.
    return static_cast<int>(static_cast<int64_t>(t) * t * (3 * 4096 - 2 * t) / (4096LL * 4096));
}
int lattice(int x, int y, int seed) { return static_cast<int>(hash(x, y, seed) & 4095); }
// Rounds down for negative a too: -1 over 8 gives -1, where plain division gives 0. That keeps
// noise cells the same size on both sides of zero; b must be positive.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
}  // namespace

void Canvas::set_colour(int index, int red, int green, int blue) {
    colour[index][0] = static_cast<uint8_t>(clamp(red, 0, 63));
    colour[index][1] = static_cast<uint8_t>(clamp(green, 0, 63));
    colour[index][2] = static_cast<uint8_t>(clamp(blue, 0, 63));
}

void Canvas::ramp(int first, int last, const int from[3], const int to[3]) {
    // At least 1, because ramp_level divides by it; a ramp of one entry gets the first colour.
    const int steps = last > first ? last - first : 1;
    for (int i = first; i <= last; ++i) {
        const int t = i - first;
        set_colour(i, ramp_level(from[0], to[0], t, steps), ramp_level(from[1], to[1], t, steps),
                   ramp_level(from[2], to[2], t, steps));
    }
}

std::vector<uint8_t> encode_bmp(const Canvas& canvas) {
    // File header, info header and 256 four-byte colours: 1078 bytes. Rows of 320 bytes are
    // already a multiple of four, so they need no padding.
    const uint32_t pixel_offset = 14 + 40 + 256 * 4;
    const uint32_t pixel_bytes = WIDTH * HEIGHT;
    std::vector<uint8_t> out;
    out.reserve(pixel_offset + pixel_bytes);
    out.push_back('B');
    out.push_back('M');
    put32(out, pixel_offset + pixel_bytes);
    put32(out, 0);
    put32(out, pixel_offset);
    put32(out, 40);
    put32(out, WIDTH);
    put32(out, HEIGHT);  // positive: rows stored bottom-up
    put16(out, 1);
    put16(out, 8);
    put32(out, 0);  // uncompressed
    put32(out, pixel_bytes);
    put32(out, 2835);  // 72 dots per inch
    put32(out, 2835);
    put32(out, 256);
    // Start in the low byte, mode in the next: start 16 and mode 2 are stored as 528.
    put32(out, static_cast<uint32_t>(canvas.cycle_start) | static_cast<uint32_t>(canvas.loop_mode) << 8);
    for (const auto& entry : canvas.colour) {
        out.push_back(widen(entry[2]));
        out.push_back(widen(entry[1]));
        out.push_back(widen(entry[0]));
        out.push_back(0);
    }
    for (int row = HEIGHT - 1; row >= 0; --row) {
        out.insert(out.end(), canvas.pixel[row], canvas.pixel[row] + WIDTH);
    }
    return out;
}

int isin(int angle) {
    // Bhaskara's rational approximation on each half turn (within 0.2 %).
    angle &= 1023;
    const int half = angle & 511;
    const int64_t p = static_cast<int64_t>(half) * (512 - half);
    // A quarter turn has half = 256, so p = 65536 and the result is 16384 * 65536 / 262144 = 4096.
    // The divisor is smallest there, so it never reaches zero.
    const int value = static_cast<int>(16384 * p / (327680 - p));
    return angle < 512 ? value : -value;
}

uint32_t isqrt(uint32_t value) {
    uint32_t root = 0;
    uint32_t bit = 1u << 30;
    while (bit > value) bit >>= 2;
    // Finds the root one binary digit at a time, rounded down. For 10, bit starts at 4: the
    // remainder becomes 6 and root 4; with bit 1 the remainder becomes 1 and root 3.
    while (bit != 0) {
        if (value >= root + bit) {
            value -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

uint32_t hash(int32_t a, int32_t b, int32_t c) {
    uint32_t h = 0x9E3779B9u;
    for (const int32_t v : {a, b, c}) {
        h ^= static_cast<uint32_t>(v) + 0x7F4A7C15u + (h << 6) + (h >> 2);
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
        h *= 0xC2B2AE35u;
        h ^= h >> 16;
    }
    return h;
}

int noise1(int x, int cell, int seed) { return noise2(x, 0, cell, seed); }

int noise2(int x, int y, int cell, int seed) {
    const int cx = floor_div(x, cell);
    const int cy = floor_div(y, cell);
    // The place within the cell in 4096ths: x = 5 in a cell of 8 gives 2560 before smoothing. At a
    // cell's edge it is 0, which yields the shared corner, so neighbouring cells join without a
    // seam.
    const int fx = smooth((x - cx * cell) * 4096 / cell);
    const int fy = smooth((y - cy * cell) * 4096 / cell);
    const int top = lerp(lattice(cx, cy, seed), lattice(cx + 1, cy, seed), fx, 4096);
    const int bottom = lerp(lattice(cx, cy + 1, seed), lattice(cx + 1, cy + 1, seed), fx, 4096);
    return lerp(top, bottom, fy, 4096);
}

int fractal2(int x, int y, int cell, int octaves, int seed) {
    int sum = 0;
    int weight = 0;
    int amplitude = 256;
    // Stops early once the cell has halved to nothing: cell 4 with five octaves uses cells 4, 2
    // and 1, weighing 256 + 128 + 64 = 448. Both cell and octaves must start at 1 or more, since
    // weight is the divisor.
    for (int octave = 0; octave < octaves && cell >= 1; ++octave) {
        sum += noise2(x, y, cell, seed + octave) * amplitude;
        weight += amplitude;
        amplitude /= 2;
        cell /= 2;
    }
    return sum / weight;
}

}  // namespace art
