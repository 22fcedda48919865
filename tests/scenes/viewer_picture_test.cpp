// SPDX-License-Identifier: MIT
// The viewer's own pictures as scenes: frame for frame what the viewer
// itself shows (recorded by the export tool's recorder, one viewer run a
// process), at the pace of the settings file beside the viewer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>

#include "base/run.h"
#include "cli/options.h"
#include "formats/scene_reader.h"
#include "opening/opening.h"
#include "tests/support/fixture.h"
#include "tests/support/process.h"

namespace {

// The showing read here finds the viewer's pace in its settings file as the
// viewer does (beside it, then under XDG_CONFIG_HOME or HOME); the viewer
// the test starts never sees the person's own, so neither does the read.
[[maybe_unused]] const bool own_settings_cleared = (process::clear_environment(), true);

using Bytes = std::vector<uint8_t>;

struct Recorded {
    int width = 0;
    int height = 0;
    Bytes screen;
    std::vector<int64_t> durations;
    std::vector<Bytes> dacs;
};

Recorded record(const std::string& viewer_path, const std::string& picture) {
    const std::string out = picture + ".states";
    const auto result = process::run({.argv = {VIEWER_STATES, viewer_path, picture, out},
                                      .env = {{"TINTWAVE_DISPLAY", "none"}},
                                      .timeout_s = 120});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const Bytes raw = fixture::read_file(out);
    Recorded r;
    size_t count = 0;
    std::istringstream header(std::string(raw.begin(), raw.begin() + static_cast<long>(std::min<size_t>(raw.size(), 40))));
    header >> count >> r.width >> r.height;
    size_t at = static_cast<size_t>(header.tellg()) + 1;
    const size_t screen = static_cast<size_t>(r.width) * r.height;
    if (raw.size() < at + screen + count * (8 + 768)) {
        ADD_FAILURE() << "short recording";
        return r;
    }
    r.screen.assign(raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + screen));
    at += screen;
    for (size_t i = 0; i < count; ++i) {
        int64_t d = 0;
        for (int b = 0; b < 8; ++b) d |= static_cast<int64_t>(raw[at + b]) << (8 * b);
        r.durations.push_back(d);
        r.dacs.emplace_back(raw.begin() + static_cast<long>(at + 8), raw.begin() + static_cast<long>(at + 8 + 768));
        at += 8 + 768;
    }
    return r;
}

struct ViewerCase {
    const char* name;
    std::function<Bytes()> picture;
    const char* settings;  // the settings file's text, or none
    bool moves;
};
void PrintTo(const ViewerCase& c, std::ostream* os) { *os << c.name; }

Bytes sample(const char* name) { return fixture::read_file(std::string(SAMPLE_DIR) + "/" + name + ".bmp"); }
Bytes made(uint8_t cycle_start, uint8_t loop_mode, size_t trailing = 0) {
    fixture::Options options;
    options.cycle_start = cycle_start;
    options.loop_mode = loop_mode;
    options.trailing = trailing;
    options.seed = 3u + cycle_start;
    return fixture::picture(options);
}

class ViewerPicture : public ::testing::TestWithParam<ViewerCase> {};

TEST_P(ViewerPicture, ShowsTheViewersFramesAtItsPace) {
    const ViewerCase& c = GetParam();
    const std::string dir = process::temp_dir();
    const std::string viewer = dir + "/tintwave";
    const Bytes bytes = c.picture();
    fixture::write_file(dir + "/picture.bmp", bytes);
    if (c.settings) {
        fixture::write_file(viewer + ".ini", Bytes(c.settings, c.settings + std::strlen(c.settings)));
    }
    opening::SceneOptions options;
    options.viewer_program_path = viewer.c_str();
    const scene::Scene s = opening::read_scene(bytes.data(), bytes.size(), options);
    const Recorded shown = record(viewer, dir + "/picture.bmp");
    ASSERT_FALSE(shown.dacs.empty());

    // The picture: every stored pixel twice on its row of the screen.
    ASSERT_EQ(s.width, 320);
    ASSERT_EQ(s.height, 400);
    ASSERT_EQ(shown.width, 640);
    ASSERT_EQ(shown.height, 400);
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(shown.screen[static_cast<size_t>(y) * 640 + x], s.pixels[static_cast<size_t>(y) * 320 + x / 2])
                << "screen pixel " << x << ", " << y;
        }
    }
    int ax = 0;
    int ay = 0;
    scene::pixel_shape(s, &ax, &ay);
    EXPECT_EQ(320 * ax * 3, 400 * ay * 4) << "the scene fills 4:3";

    ASSERT_EQ(s.ranges.size(), c.moves ? 1u : 0u);
    if (!c.moves) {
        EXPECT_EQ(shown.dacs.size(), 1u) << "the viewer shows one still state";
    } else {
        EXPECT_GE(shown.dacs.size(), 2u);
        EXPECT_EQ(s.ranges[0].origin, "Tintwave BMP");
    }
    // State k is the scene at k steps' time, every colour as the screen
    // shows it; each lasts one step.
    const scene::Fraction step = c.moves ? scene::make_fraction(s.ranges[0].rate.den, s.ranges[0].rate.num)
                                         : scene::make_fraction(1, 1);
    for (size_t k = 0; k < shown.dacs.size(); ++k) {
        scene::Palette palette;
        scene::palette_at(s, step * scene::make_fraction(static_cast<int64_t>(k), 1), false, &palette);
        for (int i = 0; i < 256; ++i) {
            const scene::Rgb want = {dac_to_8bit(shown.dacs[k][3 * i]), dac_to_8bit(shown.dacs[k][3 * i + 1]),
                                     dac_to_8bit(shown.dacs[k][3 * i + 2])};
            ASSERT_EQ(palette[i], want) << "state " << k << ", entry " << i;
        }
        if (c.moves) {
            EXPECT_LE(std::abs(static_cast<double>(shown.durations[k]) - 1e9 * scene::to_double(step)), 1.0)
                << "state " << k << " lasts " << shown.durations[k] << " ns";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerPicture,
    ::testing::Values(
        // The samples as drawn, at the viewer's default pace (no settings
        // file) and at the settings file's frame times: whole timer ticks
        // from 50 ms on, a delay below, one refresh at 0.
        ViewerCase{"lake_back_and_forth_default_pace", [] { return sample("lake"); }, nullptr, true},
        ViewerCase{"waterfall_at_every_refresh", [] { return sample("waterfall"); }, "0\n", true},
        ViewerCase{"campfire_30_ms", [] { return sample("campfire"); }, "30", true},
        ViewerCase{"plasma_one_tick", [] { return sample("plasma"); }, "50\n", true},
        ViewerCase{"aurora_three_ticks", [] { return sample("aurora"); }, "170", true},
        ViewerCase{"two_entries_back_and_forth", [] { return made(254, 2); }, "49", true},
        ViewerCase{"trailing_bytes", [] { return made(100, 0, 1000); }, "120 80", true},
        ViewerCase{"cycle_start_0_is_still", [] { return made(0, 1); }, "50", false},
        ViewerCase{"cycle_start_255_is_still", [] { return made(255, 0); }, "50", false}),
    [](const auto& info) { return std::string(info.param.name); });

// What the viewer's loader refuses is any other picture: a BMP that is not
// 320 x 400, or one the size check turns away, is still unless ranges are
// given for it.
TEST(ViewerPicture, OtherBmpFilesAreStillPictures) {
    Bytes longer = made(200, 0, 1001);  // one byte past the loader's longest
    const scene::Scene s = opening::read_scene(longer.data(), longer.size(), {});
    EXPECT_EQ(s.width, 320);
    EXPECT_TRUE(s.ranges.empty());
    EXPECT_EQ(s.colours, 256);
    // Read as any BMP: the palette as stored, not through the 6-bit DAC.
    uint8_t blue = 0, green = 0, red = 0;
    fixture::colour_at(7, 3u + 200, &blue, &green, &red);
    EXPECT_EQ(s.palette[7], (scene::Rgb{red, green, blue}));

    opening::SceneOptions options;
    std::string error;
    scene::Range range;
    ASSERT_TRUE(cli::parse_range_option("10-20:4", &range, &error));
    options.extra_ranges.push_back(range);
    EXPECT_EQ(opening::read_scene(longer.data(), longer.size(), options).ranges.size(), 1u);
}

// The pace rule itself, where the recorder cannot reach: frame times the
// settings file can hold, negative ones waiting their 16 bits unsigned.
TEST(ViewerPicture, PaceOfEveryKindOfFrameTime) {
    EXPECT_TRUE(opening::viewer_rate(0) == scene::make_fraction(60, 1));
    EXPECT_TRUE(opening::viewer_rate(1) == scene::make_fraction(1000, 1));
    EXPECT_TRUE(opening::viewer_rate(49) == scene::make_fraction(1000, 49));
    EXPECT_TRUE(opening::viewer_rate(50) == scene::make_fraction(1193182, 65536));
    EXPECT_TRUE(opening::viewer_rate(99) == scene::make_fraction(1193182, 65536));
    EXPECT_TRUE(opening::viewer_rate(100) == scene::make_fraction(1193182, 2 * 65536));
    EXPECT_TRUE(opening::viewer_rate(32767) == scene::make_fraction(1193182, 655 * 65536));
    EXPECT_TRUE(opening::viewer_rate(-1) == scene::make_fraction(1000, 65535));
}

}  // namespace
