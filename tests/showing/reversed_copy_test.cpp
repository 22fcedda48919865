// SPDX-License-Identifier: MIT
// A picture shown reversed looks, frame for frame, like the copy written
// from it with -w -r shown normally: the colours on the screen are the same,
// although the copy's colour table and pixels are rearranged.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "tests/showing/showing_helpers.h"

namespace {

struct Showing {
    std::vector<std::vector<uint8_t>> uploads;
    std::vector<uint8_t> screen;  // the 400 picture rows of display memory
};

Showing show(const std::vector<std::string>& arguments) {
    scripted::reset();
    const auto outcome = scripted::run(arguments);
    EXPECT_FALSE(outcome.exited) << outcome.out;
    return {scripted::uploads(), std::vector<uint8_t>(scripted::vram(), scripted::vram() + 400 * 640)};
}

struct CopyCase {
    uint8_t cycle_start;
    uint8_t loop_mode;
    std::vector<std::string> options;  // given to the writer and the reversed showing
};

void PrintTo(const CopyCase& c, std::ostream* os) {
    *os << "cycle_start " << int(c.cycle_start) << ", loop_mode " << int(c.loop_mode);
    for (const std::string& option : c.options) *os << " " << option;
}

class ReversedCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(ReversedCopy, ShowsTheSameColoursAsTheReversedShowing) {
    const CopyCase& c = GetParam();
    const std::string source = showing::picture_file({.cycle_start = c.cycle_start, .loop_mode = c.loop_mode, .seed = 7});
    const std::string copy = process::temp_dir() + "/copy.bmp";

    std::vector<std::string> writer = {"-w", copy, "-r"};
    writer.insert(writer.end(), c.options.begin(), c.options.end());
    writer.push_back(source);
    scripted::reset();
    const auto written = scripted::run(writer);
    ASSERT_EQ(written.status, 1);
    ASSERT_EQ(written.out, "Wrote file: " + copy + "\n");

    std::vector<std::string> reversed = {"-1", "-r"};
    reversed.insert(reversed.end(), c.options.begin(), c.options.end());
    reversed.push_back(source);
    const Showing expected = show(reversed);
    const Showing actual = show({"-1", copy});

    ASSERT_EQ(actual.uploads.size(), expected.uploads.size());
    // Every pair of colour indices that meet on one screen pixel must give
    // the same colour in every frame.
    std::set<std::pair<uint8_t, uint8_t>> pairs;
    for (size_t p = 0; p < expected.screen.size(); ++p) {
        pairs.insert({expected.screen[p], actual.screen[p]});
    }
    ASSERT_GE(pairs.size(), 256u) << "the picture uses every index";
    for (size_t frame = 0; frame < expected.uploads.size(); ++frame) {
        for (const auto& [shown, copied] : pairs) {
            for (int component = 0; component < 3; ++component) {
                ASSERT_EQ(expected.uploads[frame][3 * shown + component], actual.uploads[frame][3 * copied + component])
                    << "frame " << frame << ", index " << int(shown) << " of the source, " << int(copied)
                    << " of the copy";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CycleStarts, ReversedCopy,
                         ::testing::Values(CopyCase{1, 0, {}}, CopyCase{1, 1, {}}, CopyCase{100, 0, {}},
                                           CopyCase{100, 3, {}}, CopyCase{200, 0, {}}, CopyCase{200, 1, {}},
                                           CopyCase{254, 0, {}}, CopyCase{254, 1, {}},
                                           CopyCase{0, 0, {"-c", "56", "-l"}}));

}  // namespace
