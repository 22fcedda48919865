// SPDX-License-Identifier: MIT
#include "tests/play/play_scenes.h"

#include <algorithm>
#include <cmath>

#include "tests/support/fixture.h"

namespace play_test {

// Builds the file in two passes: the converter gives a complete ILBM from the size, palette and
// pixels, then the aspect bytes are patched in place and one CRNG chunk per range goes in ahead of
// BODY. An empty result from the converter is handed back before anything looks for a chunk in it.
std::vector<uint8_t> TestScene::ilbm(const std::string& dir) const {
    std::vector<uint8_t> file = iff::ilbm_from_netpbm(width, height, palette, pixels, true, dir);
    if (file.empty()) return file;
    if (aspect_x > 0 && aspect_y > 0) {
        // BMHD: width, height, x, y (2 bytes each), planes, masking,
        // compression, pad, transparent colour (2), x aspect, y aspect.
        const size_t bmhd = iff::find_chunk(file, "BMHD");
        // 14 is 8 bytes of size and position, 4 of single-byte fields and 2 of transparent colour,
        // counted from the start of the chunk's data.
        file[bmhd + 14] = static_cast<uint8_t>(aspect_x);
        file[bmhd + 15] = static_cast<uint8_t>(aspect_y);
    }
    std::vector<uint8_t> chunks;
    for (const CrngRange& r : ranges) iff::append(chunks, iff::crng(r.low, r.high, r.rate, r.reverse));
    return iff::insert_before_body(file, chunks);
}

// The colour entry i has t seconds into the cycling, worked out directly from t rather than by
// stepping. The first range holding i decides; an entry in none keeps its palette colour. With
// range 8 to 55 at position 2.25, forward, entry 8 takes its colour from entry 54, and with blend
// is a quarter of the way to that of entry 53.
uint32_t TestScene::shown(int i, double t, bool blend) const {
    for (const CrngRange& r : ranges) {
        if (i < r.low || i > r.high) continue;
        const int n = r.high - r.low + 1;
        const double position = t * r.steps_per_second();
        const auto steps = static_cast<int64_t>(std::floor(position));
        // A forward step moves the colour of each entry to the next one up.
        const auto source = [&](int64_t s) {
            const int64_t j = i - r.low;
            const int64_t from = r.reverse ? j + s : j - s;
            // In C++ the remainder of a negative number is negative, so n is added and the
            // remainder taken again: -2 with n = 48 gives 46.
            return r.low + static_cast<int>(((from % n) + n) % n);
        };
        const uint32_t now = colour(source(steps));
        if (!blend) return now;
        const uint32_t next = colour(source(steps + 1));
        const double f = position - static_cast<double>(steps);
        uint32_t mixed = 0;
        for (int shift : {16, 8, 0}) {
            const int a = (now >> shift) & 0xFF, b = (next >> shift) & 0xFF;
            // The whole sum is floored, so falling channels round down too: from 10 to 5 at 0.25
            // is 8.75, stored as 8.
            mixed |= static_cast<uint32_t>(std::floor(a + (b - a) * f)) << shift;
        }
        return mixed;
    }
    return colour(i);
}

// Four bands of 12 rows, each cycling through its own 48 entries at its own rate, the third in
// reverse, beside 16 columns of entries 200 to 203 that stand still. Blue differs between the
// ranges and red within one, so a colour identifies its entry. The variant changes colours only,
// never pixels or ranges.
TestScene banded_scene(int variant) {
    TestScene s;
    s.width = 64;
    s.height = 48;
    s.aspect_x = 1;
    s.aspect_y = 2;
    s.palette.resize(256);
    for (int i = 0; i < 256; ++i) s.palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(variant * 3), 7};
    const int rates[4] = {137, 273, 410, 546};
    for (int k = 0; k < 4; ++k) {
        const int low = 8 + 48 * k;
        s.ranges.push_back({low, low + 47, rates[k], k == 2});
        for (int j = 0; j < 48; ++j) {
            s.palette[low + j] = {static_cast<uint8_t>(j * 5 + variant * 2), static_cast<uint8_t>(250 - j * 5),
                                  static_cast<uint8_t>(40 + 60 * k)};
        }
        s.palette[200 + k] = {static_cast<uint8_t>(60 * k + variant * 7), static_cast<uint8_t>(200 - 40 * k), 255};
    }
    s.pixels.resize(static_cast<size_t>(s.width) * s.height);
    for (int y = 0; y < s.height; ++y) {
        const int band = y / 12;
        for (int x = 0; x < s.width; ++x) {
            // Each row holds all 48 entries of its band's range, moved along by one from the row
            // above: x = 40, y = 13 is in band 1 and gets 56 + 53 % 48 = 61.
            s.pixels[static_cast<size_t>(y) * s.width + x] =
                static_cast<uint8_t>(x < 48 ? 8 + 48 * band + (x + y) % 48 : 200 + band);
        }
    }
    return s;
}

std::vector<double> times_showing(const TestScene& scene, const Seen& seen, bool blend, double until) {
    // What each entry of the picture is seen as; an entry seen in two
    // colours at once is shown at no time.
    std::vector<int64_t> entry_seen(256, -1);
    for (size_t k = 0; k < scene.pixels.size(); ++k) {
        int64_t& entry = entry_seen[scene.pixels[k]];
        if (entry >= 0 && entry != seen[k]) return {};
        entry = seen[k];
    }
    // Every 20 us: finer than the shortest time any state of the test's
    // scenes stands (most times fail at the first entry looked at).
    std::vector<double> times;
    const int64_t count = static_cast<int64_t>(until * 50000);
    for (int64_t k = 0; k < count; ++k) {
        // Computed from k each time, so rounding errors do not add up. The end is left out: until
        // = 2 tries 100000 times, the last 1.99998.
        const double t = static_cast<double>(k) / 50000.0;
        bool all = true;
        for (int i = 0; i < 256 && all; ++i) {
            all = entry_seen[i] < 0 || scene.shown(i, t, blend) == entry_seen[i];
        }
        if (all) times.push_back(t);
    }
    return times;
}

// The conversion works in dir as well, so a test that needs a directory of pictures alone has to
// move the file elsewhere.
std::string write_scene(const TestScene& scene, const std::string& dir, const std::string& name) {
    const std::string path = dir + "/" + name;
    fixture::write_file(path, scene.ilbm(dir));
    return path;
}

DayScene::DayScene() {
    pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        // Blocks of 8 by 8 pixels, numbered from 1, four to a row: x = 10, y = 9 is entry 1 + 1 +
        // 4 = 6. Entry 0 is not drawn.
        for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(1 + x / 8 + 4 * (y / 8));
    }
    night.assign(9, {0, 0, 0});
    day.assign(9, {0, 0, 0});
    for (int i = 1; i <= 8; ++i) {
        night[i] = {static_cast<uint8_t>(20 * i), static_cast<uint8_t>(10 + 3 * i), static_cast<uint8_t>(230 - 15 * i)};
        day[i] = {static_cast<uint8_t>(250 - 11 * i), static_cast<uint8_t>(190 + 7 * i), static_cast<uint8_t>(25 * i)};
    }
}

std::string DayScene::json() const {
    const auto colours = [](const std::vector<iff::Colour>& palette) {
        std::string text = "[";
        for (size_t i = 0; i < palette.size(); ++i) {
            if (i) text += ',';
            text += '[';
            for (int c = 0; c < 3; ++c) {
                if (c) text += ',';
                text += std::to_string(palette[i][c]);
            }
            text += ']';
        }
        return text + "]";
    };
    std::string picture;
    for (size_t k = 0; k < pixels.size(); ++k) {
        if (k) picture += ',';
        picture += std::to_string(pixels[k]);
    }
    // Entries 5 to 8 here and the night-to-noon span in the timeline must agree with what shows()
    // accepts as cycling.
    const std::string night_cycles = "[{\"low\":5,\"high\":8,\"rate\":4200,\"reverse\":0}]";
    return "{\"base\":{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) +
           ",\"colors\":" + colours(day) + ",\"cycles\":[],\"pixels\":[" + picture + "]}," +
           "\"palettes\":{\"night\":{\"colors\":" + colours(night) + ",\"cycles\":" + night_cycles + "}," +
           "\"day\":{\"colors\":" + colours(day) + ",\"cycles\":[]}}," +
           "\"timeline\":{\"0\":\"night\",\"43200\":\"day\"}}";
}

// The faded palette colour alone, without cycling. Seconds outside one day wrap, so -1 is 86399.
uint32_t DayScene::colour(int i, int64_t seconds) const {
    const int64_t t = (seconds % 86400 + 86400) % 86400;
    // Before noon night fades to day; after it day fades back to night.
    const bool morning = t < 43200;
    const iff::Colour& a = morning ? night[i] : day[i];
    const iff::Colour& b = morning ? day[i] : night[i];
    const int64_t way = morning ? t : t - 43200;
    uint32_t rgb = 0;
    // Dividing the whole sum once keeps falling channels rounding down: entry 1's red, 239 to 20,
    // is 129 halfway, where dividing the negative difference by itself would give 130.
    for (int c = 0; c < 3; ++c) {
        // floor(a + (b - a) way / 43200), in whole numbers (never below 0).
        const int64_t value = (a[c] * 43200 + (b[c] - a[c]) * way) / 43200;
        rgb = rgb << 8 | static_cast<uint32_t>(value);
    }
    return rgb;
}

// Before noon a pixel of entries 5 to 8 may have any of those four entries' colours, since the
// cycle's phase is not known here; every other pixel, and all of them from noon on, must match
// exactly.
bool DayScene::shows(const std::vector<uint32_t>& seen, int64_t seconds) const {
    const bool cycling = (seconds % 86400 + 86400) % 86400 < 43200;
    std::vector<uint32_t> cycled;
    for (int i = 5; i <= 8; ++i) cycled.push_back(colour(i, seconds));
    for (size_t k = 0; k < pixels.size(); ++k) {
        const int i = pixels[k];
        if (i >= 5 && cycling) {
            if (std::find(cycled.begin(), cycled.end(), seen[k]) == cycled.end()) return false;
        } else if (seen[k] != colour(i, seconds)) {
            return false;
        }
    }
    return true;
}

// Tries every whole second, both ends included, and returns the times unwrapped, so a range across
// midnight can start below 0.
std::vector<int64_t> DayScene::times_of_day(const std::vector<uint32_t>& seen, int64_t from, int64_t to) const {
    std::vector<int64_t> times;
    for (int64_t t = from; t <= to; ++t) {
        if (shows(seen, t)) times.push_back(t);
    }
    return times;
}

std::string player_path() { return PLAYER_BINARY; }

// args leaves out the program itself, which is put first here. TINTWAVE_MESSAGES is unset so that
// a value in the tester's own environment does not reach the player.
process::Result run_player(const std::vector<std::string>& args, std::map<std::string, std::string> env,
                           double timeout_s) {
    std::vector<std::string> argv = {player_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return process::run({.argv = argv, .env = std::move(env), .unset_env = {"TINTWAVE_MESSAGES"},
                         .timeout_s = timeout_s});
}

}  // namespace play_test
