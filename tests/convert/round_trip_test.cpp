// SPDX-License-Identifier: MIT
// The whole way round: an ILBM from netpbm, converted by tintwave-convert,
// exported by tintwave-export and decoded by Pillow, must show on every
// frame what the source shows after as many of its own cycling steps.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/convert/convert_support.h"
#include "tests/support/fixture.h"

using namespace convert_test;

namespace {

struct RoundTripCase {
    const char* name;
    int width, height, colours;
    std::vector<uint8_t> range_chunk;  // the file's own range
    std::vector<std::string> options;  // of tintwave-convert
    Range range;                       // the colours that cycle, as the source moves them
    bool back_and_forth;
    const char* format;                // of the export
};
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

// A colour of the exported frames: the 6-bit level widened as the screen
// shows it.
uint8_t widen(uint8_t v) { return static_cast<uint8_t>(v << 2 | v >> 4); }

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, ExportShowsTheSourceCycling) {
    if (!have_tools()) {
        GTEST_SKIP() << "ppmtoilbm, ImageMagick or Pillow is missing";
    }
    const RoundTripCase& c = GetParam();
    const std::string dir = process::temp_dir();
    const Source source = pattern(c.width, c.height, c.colours, 13);
    fixture::write_file(dir + "/in.lbm", insert_before_body(ilbm_from_netpbm(source, true, dir), c.range_chunk));
    std::vector<std::string> convert_args = c.options;
    convert_args.push_back(dir + "/in.lbm");
    convert_args.push_back(dir + "/out.bmp");
    const auto converted = run_convert(convert_args);
    ASSERT_EQ(converted.status, 0) << converted.err;

    const std::string animation = dir + "/out." + c.format;
    const auto exported = process::run({.argv = {EXPORT_BINARY, "--quiet", dir + "/out.bmp", animation}});
    ASSERT_EQ(exported.status, 0) << exported.out << exported.err;
    const Frames frames = pillow_frames(animation);
    ASSERT_EQ(frames.width, 640);
    ASSERT_EQ(frames.height, 400);

    // One seamless cycle: n steps on, or n - 1 steps there and n - 1 back.
    const int n = c.range.high - c.range.low + 1;
    std::vector<int> steps;
    for (int k = 0; k < n; ++k) {
        steps.push_back(k);
    }
    for (int k = n - 2; c.back_and_forth && k > 0; --k) {
        steps.push_back(k);
    }
    ASSERT_EQ(frames.rgb.size(), steps.size()) << "frames of one cycle";

    const Mapping mapping = exact_mapping(source);
    for (size_t f = 0; f < steps.size(); ++f) {
        const std::vector<uint8_t>& frame = frames.rgb[f];
        int off = 0;
        std::ostringstream first;
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 640; ++x) {
                const Colour want = source_after(source, &c.range, steps[f], static_cast<size_t>(mapping(x / 2, y)));
                const uint8_t* got = &frame[(static_cast<size_t>(y) * 640 + x) * 3];
                if (got[0] != widen(want[0]) || got[1] != widen(want[1]) || got[2] != widen(want[2])) {
                    if (off++ == 0) {
                        first << "(" << x << ", " << y << ") shows " << int(got[0]) << "," << int(got[1]) << ","
                              << int(got[2]) << " instead of " << int(widen(want[0])) << "," << int(widen(want[1]))
                              << "," << int(widen(want[2]));
                    }
                }
            }
        }
        ASSERT_EQ(off, 0) << "frame " << f << " (source after " << steps[f] << " steps): " << off
                          << " pixels differ, first " << first.str();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoundTrip,
    ::testing::Values(
        RoundTripCase{"low_res_forward_gif", 320, 200, 32, crng(0, 31, 2731, false), {}, {0, 31, false}, false, "gif"},
        RoundTripCase{"high_res_reverse_mid_palette_webp", 320, 400, 256, crng(100, 123, 4096, true), {},
                      {100, 123, true}, false, "webp"},
        RoundTripCase{"back_and_forth_gif", 320, 200, 16, crng(4, 11, 2731, false), {"--loop"}, {4, 11, false},
                      true, "gif"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
