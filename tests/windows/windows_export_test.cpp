// SPDX-License-Identifier: MIT
// tintwave-export.exe under Wine against the Linux build given the same
// command lines on the same samples: each GIF's frames (as Pillow composes
// them) pixel for pixel, with their durations and loop, its size near the
// Linux build's; each PNG's pixels; the words and statuses; WebP and video
// refused with one line and no file left; and the help, which lists only
// what Windows writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/convert/convert_support.h"
#include "tests/support/fixture.h"
#include "tests/support/process.h"
#include "tests/windows/wine.h"

namespace {

namespace fs = std::filesystem;

process::Result run_export(bool windows, const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> argv = {windows ? wine::exporter_path() : std::string(EXPORT_BINARY)};
    argv.insert(argv.end(), args.begin(), args.end());
    return windows ? wine::run({.argv = argv, .cwd = cwd}) : process::run({.argv = argv, .cwd = cwd});
}

// The result line's byte count, which the two builds' coders differ in.
std::string without_size(const std::string& text) {
    return std::regex_replace(text, std::regex(", [0-9]+ bytes\n"), ", N bytes\n");
}

TEST(WindowsExport, WritesTheLinuxBuildsFramesAndWords) {
    if (!convert_test::have_tools()) GTEST_SKIP() << "Pillow is missing";
    const std::string linux_dir = process::temp_dir(), windows_dir = process::temp_dir();
    for (const std::string& dir : {linux_dir, windows_dir}) {
        for (const char* sample : {"waterfall.bmp", "harbour.lbm", "valley.json"}) {
            fs::copy_file(std::string(SAMPLES_DIR) + "/" + sample, dir + "/" + sample);
        }
        // An IFF file cut short: refused once the output is made.
        std::vector<uint8_t> cut = fixture::read_file(dir + "/harbour.lbm");
        cut.resize(200);
        fixture::write_file(dir + "/cut.lbm", cut);
    }
    enum class Kind { gif, png, same };  // compared as frames, as a picture, or by words alone
    const struct {
        std::vector<std::string> args;
        const char* output;
        Kind kind;
    } cases[] = {
        {{"waterfall.bmp", "waterfall.gif"}, "waterfall.gif", Kind::gif},  // the viewer's own picture
        {{"--seconds", "0.4", "harbour.lbm", "harbour.gif"}, "harbour.gif", Kind::gif},
        // Blended: thousands of colours, each image's own table.
        {{"--blend", "--fps", "25", "--seconds", "0.2", "harbour.lbm", "blend.gif"}, "blend.gif", Kind::gif},
        {{"--time", "06:00", "--day-length", "60", "--seconds", "0.3", "valley.json", "day.gif"}, "day.gif", Kind::gif},
        {{"--frame", "3", "waterfall.bmp", "waterfall.png"}, "waterfall.png", Kind::png},
        {{"--at", "1.5", "harbour.lbm", "harbour.png"}, "harbour.png", Kind::png},
        {{"waterfall.bmp", "waterfall.gif"}, nullptr, Kind::same},  // never overwrites
        {{"--fps", "60", "--blend", "harbour.lbm", "x.gif"}, nullptr, Kind::same},
        {{"missing.lbm", "x.gif"}, nullptr, Kind::same},
        {{"cut.lbm", "x.gif"}, nullptr, Kind::same},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto expected = run_export(false, c.args, linux_dir);
        const auto got = run_export(true, c.args, windows_dir);
        EXPECT_EQ(without_size(wine::unix_text(got.out)), without_size(expected.out));
        EXPECT_EQ(wine::unix_text(got.err), expected.err);
        EXPECT_EQ(got.status, expected.status);
        if (!c.output) continue;
        ASSERT_EQ(expected.status, 0) << expected.err;
        const std::string linux_file = linux_dir + "/" + c.output, windows_file = windows_dir + "/" + c.output;
        const convert_test::Frames want = convert_test::pillow_frames(linux_file);
        const convert_test::Frames have = convert_test::pillow_frames(windows_file);
        EXPECT_EQ(have.width, want.width);
        EXPECT_EQ(have.height, want.height);
        ASSERT_EQ(have.rgb.size(), want.rgb.size());
        for (size_t f = 0; f < want.rgb.size(); ++f) EXPECT_TRUE(have.rgb[f] == want.rgb[f]) << "frame " << f;
        if (c.kind != Kind::gif) continue;
        EXPECT_EQ(convert_test::pillow_timing(windows_file), convert_test::pillow_timing(linux_file));
        // The same images through another coder of their pixels: near the
        // Linux build's size (docs/windows.md has the samples' figures).
        const double ratio = static_cast<double>(fs::file_size(windows_file)) / fs::file_size(linux_file);
        EXPECT_LT(ratio, 1.15);
        EXPECT_GT(ratio, 0.85);
    }
    EXPECT_FALSE(fs::exists(windows_dir + "/x.gif"));  // no file left by a refusal
    // WebP and video: one line, the status of a refusal, no file.
    const struct {
        const char* output;
        const char* line;
    } refused[] = {
        {"x.webp", "tintwave-export: .webp files are not written on this system, only on Linux\n"},
        {"x.mp4", "tintwave-export: .mp4 and .webm files are not written on this system, only on Linux\n"},
        {"x.webm", "tintwave-export: .mp4 and .webm files are not written on this system, only on Linux\n"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.output);
        const auto got = run_export(true, {"waterfall.bmp", r.output}, windows_dir);
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(wine::unix_text(got.err), r.line);
        EXPECT_EQ(got.out, "");
        EXPECT_FALSE(fs::exists(windows_dir + "/" + r.output));
    }
}

// The help lists what Windows writes: the Linux build's help but for the
// lines of this table (a Linux line, and the Windows build's in its place
// or nothing).
TEST(WindowsExport, TheHelpIsTheLinuxBuildsButForWhatWindowsHasNot) {
    const wine::LineChange changes[] = {
        {"  .webp  animated WebP, lossless, loops for ever", nullptr},
        {"  .mp4   H.264 video (needs ffmpeg)", nullptr},
        {"  .webm  VP9 video (needs ffmpeg)", nullptr},
        {"  --fps N           frames a second of a video (default 60) or of a blend (default 50),",
         "  --fps N           frames a second of a blend (default 50), 1 to 50"},
        {"                    1 to 120 (at most 50 for .gif)", nullptr},
    };
    const std::string dir = process::temp_dir();
    const auto expected = run_export(false, {"--help"}, dir);
    const auto got = run_export(true, {"--help"}, dir);
    ASSERT_EQ(expected.status, 0);
    EXPECT_EQ(got.status, 0);
    std::vector<std::string> unused;
    EXPECT_EQ(wine::unix_text(got.out), wine::windows_text(expected.out, changes, &unused));
    // Each line of the table is the Linux build's still.
    EXPECT_EQ(unused, std::vector<std::string>{});
}

}  // namespace
