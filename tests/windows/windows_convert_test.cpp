// SPDX-License-Identifier: MIT
// tintwave-convert.exe under Wine against the Linux build given the same
// command lines on the same files: GIF and PNG pictures as the Linux tests'
// writer (Pillow) makes them, read through Windows' own codecs, and the
// samples, into the viewer's BMP, an ILBM and a JSON scene, byte for byte;
// the words and statuses of what it refuses.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/convert/convert_support.h"
#include "tests/support/fixture.h"
#include "tests/support/process.h"
#include "tests/windows/wine.h"

namespace {

namespace fs = std::filesystem;

process::Result convert(bool windows, const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> argv = {windows ? wine::converter_path() : std::string(CONVERT_BINARY)};
    argv.insert(argv.end(), args.begin(), args.end());
    return windows ? wine::run({.argv = argv, .cwd = cwd}) : process::run({.argv = argv, .cwd = cwd});
}

TEST(WindowsConvert, WritesTheLinuxBuildsFilesAndWords) {
    if (!convert_test::have_tools()) GTEST_SKIP() << "Pillow is missing";
    const std::string linux_dir = process::temp_dir(), windows_dir = process::temp_dir();
    const convert_test::Source source = convert_test::pattern(40, 30, 200, 5);
    const convert_test::Source many = convert_test::pattern(40, 30, 256, 7);
    for (const std::string& dir : {linux_dir, windows_dir}) {
        for (const char* format : {"gif", "gif-interlaced", "png", "png-trns", "png-rgb", "png-grey"}) {
            convert_test::pillow_encode(source, format, dir + "/" + format + ".in");
        }
        convert_test::pillow_encode(many, "png-rgba", dir + "/many.in");
        for (const char* sample : {"harbour.lbm", "waterfall.bmp", "valley_day.json"}) {
            fs::copy_file(std::string(SAMPLES_DIR) + "/" + sample, dir + "/" + sample);
        }
    }
    const struct {
        std::vector<std::string> args;
        const char* output;  // compared byte for byte; null for none
    } cases[] = {
        {{"gif.in", "gif.bmp"}, "gif.bmp"},
        {{"gif-interlaced.in", "gifi.bmp"}, "gifi.bmp"},
        {{"png.in", "png.bmp"}, "png.bmp"},
        {{"png-trns.in", "trns.bmp"}, "trns.bmp"},
        {{"png-rgb.in", "rgb.bmp"}, "rgb.bmp"},
        {{"--range", "3-9:12", "--loop", "png-grey.in", "grey.bmp"}, "grey.bmp"},
        {{"--range", "3-9:12", "png.in", "png.lbm"}, "png.lbm"},
        {{"harbour.lbm", "harbour.bmp"}, "harbour.bmp"},
        {{"harbour.lbm", "harbour.json"}, "harbour.json"},
        {{"waterfall.bmp", "waterfall.lbm"}, "waterfall.lbm"},
        {{"valley_day.json", "--as", "worlds", "day.json"}, "day.json"},
        {{"missing.png", "x.bmp"}, nullptr},
        {{"png.in", "png.bmp"}, nullptr},  // never overwrites
        {{"png.in", "x.webp"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto expected = convert(false, c.args, linux_dir);
        const auto got = convert(true, c.args, windows_dir);
        EXPECT_EQ(wine::unix_text(got.out), expected.out);
        EXPECT_EQ(wine::unix_text(got.err), expected.err);
        EXPECT_EQ(got.status, expected.status);
        if (c.output) {
            ASSERT_EQ(expected.status, 0) << expected.err;
            EXPECT_EQ(fixture::read_file(windows_dir + "/" + c.output), fixture::read_file(linux_dir + "/" + c.output));
        }
    }
    // More than 256 colours: Linux reduces them, Windows refuses the picture
    // and leaves no file.
    EXPECT_EQ(convert(false, {"many.in", "many.bmp"}, linux_dir).status, 0);
    const auto refused = convert(true, {"many.in", "many.bmp"}, windows_dir);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(wine::unix_text(refused.err).find("the picture has more than 256 colours"), std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(windows_dir + "/many.bmp"));
}

}  // namespace
