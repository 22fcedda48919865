// SPDX-License-Identifier: MIT
// The copy written by -w: which bytes change, with and without -r, and what
// an independent BMP reader makes of it.
#include <gtest/gtest.h>

#include <functional>

#include "tests/foundation/support.h"
#include "tests/support/fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t TABLE = 54;
constexpr size_t PIXELS = 1078;
constexpr size_t TRAILING = 999;

// Writes source into a fresh directory and runs -w copy.bmp there with
// args before the file name; returns the copy.
Bytes write_copy(const Bytes& source, const std::vector<std::string>& args, std::string* dir_out = nullptr) {
    const std::string dir = process::temp_dir();
    fixture::write_file(dir + "/source.bmp", source);
    std::vector<std::string> all = {"-w", "copy.bmp"};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back("source.bmp");
    const auto result = foundation::run({.args = all, .stdin_data = "", .cwd = dir});
    EXPECT_EQ(result.out, "Wrote file: copy.bmp\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "");
    if (dir_out) *dir_out = dir;
    return fixture::read_file(dir + "/copy.bmp");
}

Bytes source_picture(uint8_t cycle_start, uint8_t loop_mode = 3) {
    return fixture::picture({.cycle_start = cycle_start, .loop_mode = loop_mode, .trailing = TRAILING});
}

// Without -r only bytes 50 and 51 may change, and they always hold the
// parameters in effect, overrides applied.
TEST(Writer, UnreversedCopyChangesOnlyTheParameterBytes) {
    struct Case {
        uint8_t file_start, file_loop;
        std::vector<std::string> args;
        uint8_t byte50, byte51;
    };
    const Case cases[] = {
        {200, 3, {}, 200, 3},
        {200, 3, {"-c", "5"}, 251, 3},
        {200, 3, {"-c255"}, 1, 3},
        {200, 3, {"-cx"}, 184, 3},  // "x" counts as 72
        {200, 3, {"-c", "0"}, 0, 3},  // cycle_start 256 is stored as 0
        {200, 0, {"-l"}, 200, 1},
        {200, 7, {"-n"}, 200, 0},
        {200, 0, {"-d", "-C", "9"}, 200, 9},
        {200, 0, {"-c", "2", "-l", "-n"}, 254, 0},
        {0, 0, {"-l"}, 0, 1},
        // Options that only concern a showing change nothing.
        {200, 3, {"-b", "-f", "-i", "-k", "-s", "-1"}, 200, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Bytes source = source_picture(c.file_start, c.file_loop);
        Bytes expected = source;
        expected[50] = c.byte50;
        expected[51] = c.byte51;
        EXPECT_EQ(write_copy(source, c.args), expected);
    }
}

TEST(Writer, ReversingTwiceGivesBackTheSource) {
    for (const uint8_t start : {1, 17, 200, 254}) {
        SCOPED_TRACE(int(start));
        const Bytes source = source_picture(start);
        const Bytes once = write_copy(source, {"-r"});
        EXPECT_NE(once, source);
        EXPECT_EQ(write_copy(once, {"-r"}), source);
    }
}

// Reversing moves only the colours of entries cycle_start..254 and the
// pixel values; the header, the reserved byte of every entry, entry 255 and
// the entries below the range stay. The trailing bytes are remapped like
// pixels.
TEST(Writer, ReversedCopyKeepsWhatIsOutsideTheCycledRange) {
    for (const int start : {1, 100, 200, 253}) {
        SCOPED_TRACE(start);
        const Bytes source = source_picture(static_cast<uint8_t>(start));
        const Bytes copy = write_copy(source, {"-r"});
        ASSERT_EQ(copy.size(), source.size());
        EXPECT_TRUE(std::equal(source.begin(), source.begin() + TABLE, copy.begin()));
        for (int i = 0; i < 256; ++i) {
            const size_t at = TABLE + 4 * static_cast<size_t>(i);
            EXPECT_EQ(copy[at + 3], source[at + 3]) << "reserved byte of entry " << i;
            if (i < start || i == 255) {
                EXPECT_TRUE(std::equal(source.begin() + at, source.begin() + at + 4, copy.begin() + at))
                    << "entry " << i;
            }
        }
        for (size_t at = source.size() - TRAILING; at < source.size(); ++at) {
            const int v = source[at];
            ASSERT_EQ(copy[at], v >= start ? start + 255 - v : v) << "trailing byte " << at;
        }
    }
}

// The parameter values where reversing has little or nothing to do.
TEST(Writer, ReversingAtTheEndsOfTheRange) {
    struct Case {
        const char* name;
        uint8_t file_start;
        std::vector<std::string> args;
        std::function<void(Bytes&)> edit;  // turns the source into the expected copy
    };
    const Case cases[] = {
        {"no animation in the file", 0, {"-r"}, [](Bytes&) {}},
        {"no animation, loop overridden", 0, {"-r", "-l"}, [](Bytes& b) { b[51] = 1; }},
        {"empty range from -c 0", 200, {"-r", "-c", "0"}, [](Bytes& b) { b[50] = 0; }},
        {"one colour from -c 1", 200, {"-r", "-c", "1"}, [](Bytes& b) { b[50] = 255; }},
        {"two colours from -c 2", 200, {"-r", "-c", "2"},
         [](Bytes& b) {
             b[50] = 254;
             for (size_t at = PIXELS; at < b.size(); ++at) {
                 if (b[at] >= 254) b[at] = static_cast<uint8_t>(254 + 255 - b[at]);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes source = source_picture(c.file_start);
        Bytes expected = source;
        c.edit(expected);
        EXPECT_EQ(write_copy(source, c.args), expected);
    }
}

// Pillow, reading the copies as ordinary bitmaps: an unreversed copy shows
// the source's picture; a reversed one shows the source's picture with the
// cycled range turned one place backward, as a reversed showing begins.
TEST(Writer, IndependentReaderSeesTheExpectedPicture) {
    struct Case {
        uint8_t file_start;
        std::vector<std::string> args;
        std::vector<std::string> check;
    };
    const Case cases[] = {
        {200, {"-c", "5", "-l"}, {"same"}},
        {1, {"-r"}, {"reversed", "1"}},
        {128, {"-r"}, {"reversed", "128"}},
        {254, {"-r"}, {"reversed", "254"}},
        {10, {"-r", "-c", "56"}, {"reversed", "200"}},
        {200, {"-r", "-c", "1"}, {"reversed", "255"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::string dir;
        write_copy(source_picture(c.file_start), c.args, &dir);
        std::vector<std::string> argv = {SYSTEM_PYTHON, CHECK_COPY_SCRIPT, dir + "/source.bmp",
                                         dir + "/copy.bmp"};
        argv.insert(argv.end(), c.check.begin(), c.check.end());
        const auto result = process::run({.argv = argv, .stdin_data = ""});
        EXPECT_EQ(result.status, 0) << "checker failed: " << result.err;
        EXPECT_EQ(result.out, "ok\n");
    }
}

}  // namespace
