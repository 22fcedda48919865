// SPDX-License-Identifier: MIT
// The picture in display memory: window selections, row order, doubled
// pixels, and what is read from the picture stream.
#include <gtest/gtest.h>

#include <cstring>

#include "display/display.h"
#include "tests/showing/showing_helpers.h"

namespace {

// A run of display-memory writes made within one window selection.
struct Segment {
    int window;
    // Offset within the window, not in the whole screen; -1 until the first write, so a window
    // selected but never written cannot match an expected segment.
    int first_offset;
    int bytes;
    bool operator==(const Segment&) const = default;
};

// Each window selection opens a new segment, even when it selects the same window again, so
// repeated selections show up in the count. The calls must hold a selection before their first
// write, since a write is added to the last segment.
std::vector<Segment> segments_of(const std::vector<scripted::Call>& calls) {
    std::vector<Segment> segments;
    for (const scripted::Call& call : calls) {
        if (std::strcmp(call.name, "vbe_set_window") == 0) {
            segments.push_back({call.args[0], -1, 0});
        } else if (std::strcmp(call.name, "vram_write") == 0) {
            Segment& s = segments.back();
            if (s.bytes == 0) s.first_offset = call.args[0];
            EXPECT_EQ(call.args[0], s.first_offset + s.bytes) << "writes within a window go left to right";
            ++s.bytes;
        }
    }
    return segments;
}

// Screen rows whose 640 bytes cross a 64 KiB window boundary: window, bytes
// before the boundary, bytes after it.
struct Crossing {
    int row, window, before, after;
};
// Row 307 starts at 307 * 640 = 196480, which is 128 bytes short of 3 * 65536 = 196608; the other
// 512 bytes go to the start of window 3.
const Crossing CROSSINGS[] = {{307, 2, 128, 512}, {204, 1, 512, 128}, {102, 0, 256, 384}};

TEST(PictureOutput, DrawsBottomRowFirstThroughFourHundredAndThreeWindowSelections) {
    const std::string path = showing::picture_file({.trailing = 1000});
    FILE* stream = std::fopen(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    // draw_picture reads from the stream's current position, so the stream must stand at the first
    // pixel row before the call.
    std::fseek(stream, 1078, SEEK_SET);
    scripted::reset();
    draw_picture(stream);
    EXPECT_EQ(std::ftell(stream), 1078 + 128000) << "bytes after the pixel rows are never read";
    std::fclose(stream);

    std::vector<Segment> expected;
    // Expected segments are listed in drawing order, as the comparison below is sensitive to
    // order. Row 399 starts at 255360, which is window 3, offset 58752.
    for (int row = 399; row >= 0; --row) {
        const int offset = row * 640;
        const Crossing* crossing = nullptr;
        for (const Crossing& c : CROSSINGS) {
            if (c.row == row) crossing = &c;
        }
        if (crossing) {
            expected.push_back({crossing->window, 65536 - crossing->before, crossing->before});
            expected.push_back({crossing->window + 1, 0, crossing->after});
        } else {
            expected.push_back({offset / 65536, offset % 65536, 640});
        }
    }
    const std::vector<Segment> segments = segments_of(scripted::calls());
    // One selection for each of the 400 rows, and one more for each of the three rows that cross a
    // boundary.
    ASSERT_EQ(segments.size(), 403u);
    EXPECT_EQ(segments, expected);

    const uint8_t* vram = scripted::vram();
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 320; ++x) {
            const uint8_t want = fixture::pixel_at(x, y);
            ASSERT_EQ(vram[y * 640 + 2 * x], want) << "pixel " << x << " of row " << y;
            ASSERT_EQ(vram[y * 640 + 2 * x + 1], want) << "pixel " << x << " of row " << y;
        }
    }
}

TEST(PictureOutput, ModeSixFortyByFourEightyLeavesRowsBelowThePictureAtZero) {
    // With nothing to rotate, -1 ends after a single frame, which keeps the run short; only
    // display memory matters here.
    const std::string path = showing::picture_file({.cycle_start = 255});
    scripted::reset();
    const auto outcome = scripted::run({"-b", "-1", path});
    EXPECT_FALSE(outcome.exited);
    const auto modes = scripted::calls_named("vbe_set_mode");
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].args[0], 0x101);
    const uint8_t* vram = scripted::vram();
    for (int address = 400 * 640; address < 480 * 640; ++address) {
        ASSERT_EQ(vram[address], 0) << "at row " << address / 640;
    }
    // The last byte of row 399 directly precedes the zero rows, so the picture fills the top 400
    // rows and is not centred.
    EXPECT_EQ(vram[399 * 640 + 639], fixture::pixel_at(319, 399));
}

}  // namespace
