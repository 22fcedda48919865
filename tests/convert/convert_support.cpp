// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "tests/convert/convert_support.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "animation/animation.h"
#include "app/app.h"
#include "base/run.h"
#include "picture/picture.h"
#include "tests/support/fixture.h"

namespace convert_test {

namespace {

// Makes repeatable palette pictures, has netpbm and Pillow encode or decode them, runs the
// converter, and checks what a converted file shows as its colours cycle. A Source is the
// reference throughout. plays_like brings the two sides together: load_shown and Shown::step go
// through the viewer's own loader and palette rotation, while source_after works out the same
// pixel from the Source alone. The Pillow helpers trade data through files named after the given
// path, a short text header followed by raw bytes. A failed child process is recorded as a test
// failure, but the helper carries on and returns what it has.
uint32_t mix(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352d;
    v ^= v >> 15;
    v *= 0x846ca68b;
    v ^= v >> 16;
    return v;
}

}  // namespace

Source pattern(int width, int height, int colours, uint32_t seed, bool pair_columns) {
    Source s;
    s.width = width;
    s.height = height;
    for (int i = 0; i < colours; ++i) {
        const uint32_t h = mix(static_cast<uint32_t>(i) * 2654435761u + seed);
        // Red alone keeps the colours distinct: 16 colours step by 17 (0, 17, 34 up to 255) and
        // 256 use the index itself. The max keeps a one-colour palette from dividing by zero.
        s.palette.push_back({static_cast<uint8_t>(colours == 256 ? i : (i * 255) / std::max(1, colours - 1)),
                             static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8)});
    }
    s.pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Pairing gives columns 2k and 2k + 1 the same pixel, so a 640-wide picture loses
            // nothing when it is shown at 320.
            const int column = pair_columns ? x / 2 : x;
            s.pixels[static_cast<size_t>(y) * width + x] =
                static_cast<uint8_t>(mix(static_cast<uint32_t>(column * 7919 + y * 104729) ^ seed) % colours);
        }
    }
    return s;
}

std::vector<uint8_t> ilbm_from_netpbm(const Source& source, bool compress, const std::string& dir) {
    std::vector<uint8_t> ilbm = iff::ilbm_from_netpbm(source.width, source.height, source.palette, source.pixels,
                                                      compress, dir);
    // Does not stop the test: after a failure the caller receives the empty vector.
    EXPECT_FALSE(ilbm.empty()) << "ppmtoilbm failed";
    return ilbm;
}

void write_raw(const Source& source, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    // Width, height and colour count as text, for example "40 30 16", then one newline, 3 bytes
    // per colour and one byte per pixel.
    out << source.width << " " << source.height << " " << source.palette.size() << "\n";
    out.write(reinterpret_cast<const char*>(source.palette.data()),
              static_cast<std::streamsize>(source.palette.size() * 3));
    out.write(reinterpret_cast<const char*>(source.pixels.data()), static_cast<std::streamsize>(source.pixels.size()));
}

std::string pillow_encode(const Source& source, const std::string& format, const std::string& path) {
    write_raw(source, path + ".raw");
    const auto result = process::run({.argv = {SYSTEM_PYTHON, PILLOW_TOOL, "encode", format, path + ".raw", path}});
    EXPECT_EQ(result.status, 0) << result.err;
    return path;
}

Source pillow_decode(const std::string& path) {
    const auto result = process::run({.argv = {SYSTEM_PYTHON, PILLOW_TOOL, "decode", path, path + ".decoded"}});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<uint8_t> raw = fixture::read_file(path + ".decoded");
    Source s;
    size_t n = 0;
    std::istringstream header(std::string(raw.begin(), raw.end()));
    header >> s.width >> s.height >> n;
    // After the third number the stream stands on the newline. Exactly one byte is skipped,
    // because the palette that follows may itself begin with a byte that looks like white space.
    size_t at = static_cast<size_t>(header.tellg()) + 1;
    for (size_t i = 0; i < n; ++i, at += 3) {
        s.palette.push_back({raw[at], raw[at + 1], raw[at + 2]});
    }
    s.pixels.assign(raw.begin() + static_cast<long>(at), raw.end());
    return s;
}

Frames pillow_frames(const std::string& path) {
    const auto result = process::run({.argv = {SYSTEM_PYTHON, PILLOW_TOOL, "frames", path, path + ".frames"}});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<uint8_t> raw = fixture::read_file(path + ".frames");
    Frames frames;
    size_t count = 0;
    // The header is short, so only the first 64 bytes are turned into text, not all the frames.
    const size_t head = std::min<size_t>(raw.size(), 64);
    std::istringstream header(std::string(raw.begin(), raw.begin() + static_cast<long>(head)));
    header >> frames.width >> frames.height >> count;
    const size_t size = static_cast<size_t>(frames.width) * frames.height * 3;
    size_t at = raw.empty() ? 0 : static_cast<size_t>(header.tellg()) + 1;
    // Takes whole frames only. A file that ends early yields fewer than count, which the check
    // after the loop reports.
    for (size_t f = 0; f < count && at + size <= raw.size(); ++f, at += size) {
        frames.rgb.emplace_back(raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + size));
    }
    EXPECT_EQ(frames.rgb.size(), count) << "frames cut short in " << path;
    return frames;
}

std::string pillow_timing(const std::string& path) {
    const auto result = process::run({.argv = {SYSTEM_PYTHON, PILLOW_TOOL, "timing", path}});
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
}

process::Result run_convert(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {CONVERT_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return process::run({.argv = argv});
}

void Shown::step() {
    DacPalette dac;
    // All 257 entries go out and come back, so whatever the rotation leaves in the one past the
    // 256 colours carries over to the next step.
    for (int i = 0; i < 257; ++i) {
        for (int c = 0; c < 3; ++c) {
            dac.entries[i][c] = palette[i][c];
        }
    }
    rotate_palette(&dac, static_cast<int16_t>(cycle_start), 0);
    for (int i = 0; i < 257; ++i) {
        palette[i] = {dac.entries[i][0], dac.entries[i][1], dac.entries[i][2]};
    }
}

Colour Shown::at(int x, int y) const { return palette[stored[static_cast<size_t>(y) * 320 + x]]; }

Shown load_shown(const std::string& path) {
    RunOptions options;
    set_default_options(&options);
    CycleParams params = {0, 0};
    static DacPalette dac;
    int32_t size = 0;
    // The stream comes back placed at the pixel rows, and closing it is up to this function.
    FILE* stream = load_picture(path.c_str(), &options, &params, &dac, &size);
    Shown shown;
    shown.cycle_start = params.cycle_start;
    shown.loop_mode = params.loop_mode;
    // Entry 256 is not copied and stays black from Shown's initialiser until the first step.
    for (int i = 0; i < 256; ++i) {
        shown.palette[i] = {dac.entries[i][0], dac.entries[i][1], dac.entries[i][2]};
    }
    std::vector<uint8_t> rows(128000);
    EXPECT_EQ(std::fread(rows.data(), 1, rows.size(), stream), rows.size());
    std::fclose(stream);
    shown.stored.resize(rows.size());
    for (int y = 0; y < 400; ++y) {
        // The rows in the file run from the bottom up, so the top row, y = 0, is taken from file
        // row 399.
        std::copy_n(&rows[static_cast<size_t>(399 - y) * 320], 320, &shown.stored[static_cast<size_t>(y) * 320]);
    }
    return shown;
}

Colour level(const Colour& c) {
    Colour out;
    for (int i = 0; i < 3; ++i) {
        // Rounds to the nearest level: 255 gives 63, and 128 gives 31.6, so 32.
        out[i] = static_cast<uint8_t>(std::lround(c[i] * 63.0 / 255.0));
    }
    return out;
}

Colour source_after(const Source& source, const Range* range, int steps, size_t p) {
    int index = source.pixels[p];
    // Without a range, or for an index outside it, the colour stays still at every step.
    if (range && index >= range->low && index <= range->high) {
        const int n = range->high - range->low + 1;
        const int moved = index - range->low + (range->reverse ? steps : -steps);
        // The remainder of a negative number is negative in C++, so n is added before the second
        // one. In range 2 to 9, index 2 after one forward step gives -1, then 7, then index 9: the
        // colour from the top has wrapped to the bottom.
        index = range->low + ((moved % n) + n) % n;
    }
    return level(source.palette[static_cast<size_t>(index)]);
}

Mapping exact_mapping(const Source& source) {
    const int w = source.width;
    const int h = source.height;
    // Scales by whole columns, so widths should be multiples of 320: 640 takes every second
    // column, and a height of 200 shows each row twice. The sizes are captured by value, so the
    // mapping may outlive the source.
    return [w, h](int x, int y) { return (y * h / 400) * w + x * (w / 320); };
}

::testing::AssertionResult plays_like(const std::string& converted, const Source& source, const Range* range,
                                      const Mapping& mapping) {
    Shown shown = load_shown(converted);
    const int n = range ? range->high - range->low + 1 : 1;
    // The converted file must hold its cycling colours at the top of the palette: range 2 to 9 has
    // 8 entries and starts at 248. Without a range, n is 1, so one step is still made to see that
    // nothing moves.
    const int expected_start = range ? 256 - n : 0;
    if (shown.cycle_start != expected_start) {
        return ::testing::AssertionFailure() << "cycle start " << shown.cycle_start << ", expected " << expected_start;
    }
    // One full cycle and the step that closes it.
    for (int k = 0; k <= n; ++k) {
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 320; ++x) {
                const int p = mapping(x, y);
                // A negative mapping marks a screen pixel outside the picture, which has to be
                // black at every step.
                const Colour want = p >= 0 ? source_after(source, range, k, static_cast<size_t>(p)) : Colour{0, 0, 0};
                if (shown.at(x, y) != want) {
                    const Colour got = shown.at(x, y);
                    return ::testing::AssertionFailure()
                           << "after " << k << " steps, pixel (" << x << ", " << y << ") shows " << int(got[0]) << ","
                           << int(got[1]) << "," << int(got[2]) << " instead of " << int(want[0]) << ","
                           << int(want[1]) << "," << int(want[2]);
                }
            }
        }
        // Steps after comparing, so k = 0 judges the file as loaded and k = n must match the start
        // again.
        shown.step();
    }
    return ::testing::AssertionSuccess();
}

bool have_tools() {
    // Build-time paths hold NOTFOUND when CMake did not find the tool. All three are needed, so a
    // test skips if one is missing.
    return std::string(PPMTOILBM).find("NOTFOUND") == std::string::npos &&
           std::string(MAGICK).find("NOTFOUND") == std::string::npos && std::string(SYSTEM_PYTHON).size() > 0 &&
           std::string(SYSTEM_PYTHON).find("NOTFOUND") == std::string::npos;
}

}  // namespace convert_test
