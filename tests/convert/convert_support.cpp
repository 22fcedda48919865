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

uint32_t mix(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352d;
    v ^= v >> 15;
    v *= 0x846ca68b;
    v ^= v >> 16;
    return v;
}

void write_ppm(const std::string& path, int width, int height, const std::vector<Colour>& rgb) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size() * 3));
}

}  // namespace

Source pattern(int width, int height, int colours, uint32_t seed, bool pair_columns) {
    Source s;
    s.width = width;
    s.height = height;
    for (int i = 0; i < colours; ++i) {
        const uint32_t h = mix(static_cast<uint32_t>(i) * 2654435761u + seed);
        s.palette.push_back({static_cast<uint8_t>(colours == 256 ? i : (i * 255) / std::max(1, colours - 1)),
                             static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8)});
    }
    s.pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int column = pair_columns ? x / 2 : x;
            s.pixels[static_cast<size_t>(y) * width + x] =
                static_cast<uint8_t>(mix(static_cast<uint32_t>(column * 7919 + y * 104729) ^ seed) % colours);
        }
    }
    return s;
}

void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
    const size_t at = to.size();
    to.resize(at + bytes.size());
    if (!bytes.empty()) std::memcpy(to.data() + at, bytes.data(), bytes.size());
}

std::vector<uint8_t> chunk(const char* id, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out(id, id + 4);
    out.resize(8);
    put_be32(out, 4, static_cast<uint32_t>(data.size()));
    append(out, data);
    if (data.size() & 1) {
        out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> crng(int low, int high, int rate, bool reverse, bool active) {
    const int flags = (active ? 1 : 0) | (reverse ? 2 : 0);
    return chunk("CRNG", {0, 0, static_cast<uint8_t>(rate >> 8), static_cast<uint8_t>(rate), 0,
                          static_cast<uint8_t>(flags), static_cast<uint8_t>(low), static_cast<uint8_t>(high)});
}

std::vector<uint8_t> ccrt(int low, int high, int direction, uint32_t seconds, uint32_t micros) {
    std::vector<uint8_t> data(14, 0);
    data[0] = static_cast<uint8_t>(static_cast<uint16_t>(direction) >> 8);
    data[1] = static_cast<uint8_t>(direction);
    data[2] = static_cast<uint8_t>(low);
    data[3] = static_cast<uint8_t>(high);
    put_be32(data, 4, seconds);
    put_be32(data, 8, micros);
    return chunk("CCRT", data);
}

void put_be32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}

size_t find_chunk(const std::vector<uint8_t>& iff, const char* id) {
    for (size_t at = 12; at + 8 <= iff.size();) {
        const uint32_t length = static_cast<uint32_t>(iff[at + 4]) << 24 | iff[at + 5] << 16 | iff[at + 6] << 8 |
                                iff[at + 7];
        if (std::equal(id, id + 4, iff.begin() + static_cast<long>(at))) {
            return at + 8;
        }
        at += 8 + length + (length & 1);
    }
    return 0;
}

std::vector<uint8_t> insert_before_body(std::vector<uint8_t> ilbm, const std::vector<uint8_t>& chunks) {
    const size_t body = find_chunk(ilbm, "BODY");
    EXPECT_NE(body, 0u);
    ilbm.insert(ilbm.begin() + static_cast<long>(body - 8), chunks.begin(), chunks.end());
    put_be32(ilbm, 4, static_cast<uint32_t>(ilbm.size() - 8));
    return ilbm;
}

std::vector<uint8_t> ilbm_from_netpbm(const Source& source, bool compress, const std::string& dir) {
    std::vector<Colour> rgb;
    for (uint8_t p : source.pixels) {
        rgb.push_back(source.palette[p]);
    }
    write_ppm(dir + "/picture.ppm", source.width, source.height, rgb);
    write_ppm(dir + "/map.ppm", static_cast<int>(source.palette.size()), 1, source.palette);
    const auto result = process::run({.argv = {PPMTOILBM, "-map", dir + "/map.ppm", "-maxplanes", "8",
                                               compress ? "-compress" : "-nocompress", dir + "/picture.ppm"}});
    EXPECT_EQ(result.status, 0) << result.err;
    return std::vector<uint8_t>(result.out.begin(), result.out.end());
}

void write_raw(const Source& source, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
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
    const size_t head = std::min<size_t>(raw.size(), 64);
    std::istringstream header(std::string(raw.begin(), raw.begin() + static_cast<long>(head)));
    header >> frames.width >> frames.height >> count;
    const size_t size = static_cast<size_t>(frames.width) * frames.height * 3;
    size_t at = raw.empty() ? 0 : static_cast<size_t>(header.tellg()) + 1;
    for (size_t f = 0; f < count && at + size <= raw.size(); ++f, at += size) {
        frames.rgb.emplace_back(raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + size));
    }
    EXPECT_EQ(frames.rgb.size(), count) << "frames cut short in " << path;
    return frames;
}

process::Result run_convert(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {CONVERT_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return process::run({.argv = argv});
}

void Shown::step() {
    DacPalette dac;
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
    FILE* stream = load_picture(path.c_str(), &options, &params, &dac, &size);
    Shown shown;
    shown.cycle_start = params.cycle_start;
    shown.loop_mode = params.loop_mode;
    for (int i = 0; i < 256; ++i) {
        shown.palette[i] = {dac.entries[i][0], dac.entries[i][1], dac.entries[i][2]};
    }
    std::vector<uint8_t> rows(128000);
    EXPECT_EQ(std::fread(rows.data(), 1, rows.size(), stream), rows.size());
    std::fclose(stream);
    shown.stored.resize(rows.size());
    for (int y = 0; y < 400; ++y) {
        std::copy_n(&rows[static_cast<size_t>(399 - y) * 320], 320, &shown.stored[static_cast<size_t>(y) * 320]);
    }
    return shown;
}

Colour level(const Colour& c) {
    Colour out;
    for (int i = 0; i < 3; ++i) {
        out[i] = static_cast<uint8_t>(std::lround(c[i] * 63.0 / 255.0));
    }
    return out;
}

Colour source_after(const Source& source, const Range* range, int steps, size_t p) {
    int index = source.pixels[p];
    if (range && index >= range->low && index <= range->high) {
        const int n = range->high - range->low + 1;
        const int moved = index - range->low + (range->reverse ? steps : -steps);
        index = range->low + ((moved % n) + n) % n;
    }
    return level(source.palette[static_cast<size_t>(index)]);
}

Mapping exact_mapping(const Source& source) {
    const int w = source.width;
    const int h = source.height;
    return [w, h](int x, int y) { return (y * h / 400) * w + x * (w / 320); };
}

::testing::AssertionResult plays_like(const std::string& converted, const Source& source, const Range* range,
                                      const Mapping& mapping) {
    Shown shown = load_shown(converted);
    const int n = range ? range->high - range->low + 1 : 1;
    const int expected_start = range ? 256 - n : 0;
    if (shown.cycle_start != expected_start) {
        return ::testing::AssertionFailure() << "cycle start " << shown.cycle_start << ", expected " << expected_start;
    }
    // One full cycle and the step that closes it.
    for (int k = 0; k <= n; ++k) {
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 320; ++x) {
                const int p = mapping(x, y);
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
        shown.step();
    }
    return ::testing::AssertionSuccess();
}

bool have_tools() {
    return std::string(PPMTOILBM).find("NOTFOUND") == std::string::npos &&
           std::string(MAGICK).find("NOTFOUND") == std::string::npos && std::string(SYSTEM_PYTHON).size() > 0 &&
           std::string(SYSTEM_PYTHON).find("NOTFOUND") == std::string::npos;
}

}  // namespace convert_test
