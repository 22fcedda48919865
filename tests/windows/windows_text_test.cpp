// SPDX-License-Identifier: MIT
// tintwave.exe under Wine in text mode, against the Linux build given the
// same command lines in the same files: the words (with Windows' CR LF),
// the statuses and the written copies; the settings file beside the
// program; names beyond ASCII in the UTF-16 command line; device names.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/support/fixture.h"
#include "tests/support/process.h"
#include "tests/windows/wine.h"

namespace {

namespace fs = std::filesystem;

const char UNICODE_NAME[] = "bild-\xC3\xB6-\xE6\x97\xA5\xE6\x9C\xAC.bmp";  // bild-ö-日本.bmp

// The pictures both builds get.
std::vector<std::pair<std::string, std::vector<uint8_t>>> pictures() {
    auto bad = fixture::picture();
    bad[22] = 0x70;  // a height that is not 400
    auto short_file = fixture::picture();
    short_file.pop_back();
    return {
        {"p.bmp", fixture::picture({.cycle_start = 200, .loop_mode = 0})},
        {"pl.bmp", fixture::picture({.cycle_start = 250, .loop_mode = 1, .trailing = 7, .seed = 2})},
        {"z.bmp", fixture::picture({.cycle_start = 0, .loop_mode = 0, .seed = 3})},
        {"short.bmp", short_file},
        {"long.bmp", fixture::picture({.trailing = 1001})},
        {"bad.bmp", bad},
        {UNICODE_NAME, fixture::picture({.cycle_start = 230, .seed = 4})},
    };
}

// The command line after the program's name, and the keys on standard input.
struct Case {
    std::vector<std::string> args;
    std::string keys;
};

const std::vector<Case> same_cases = {
    {{}, ""},                                   // the usage text, status 0
    {{"p.bmp", "-i"}, ""},                      // options come first
    {{"-z", "p.bmp"}, ""},
    {{"-", "p.bmp"}, ""},
    {{"-C", "5", "p.bmp"}, ""},
    {{"-c", "256", "p.bmp"}, ""},
    {{"-i", "-c", "x", "-1", "p.bmp"}, "x"},     // not a number: 0
    {{"-d", "-C", "300", "p.bmp"}, ""},
    {{"-w", "p.bmp", "p.bmp"}, ""},             // never overwrites
    {{"-w", "subdir", "p.bmp"}, ""},            // a directory's name is taken
    {{"-w", "nodir/out.bmp", "p.bmp"}, ""},
    {{"nofile.bmp"}, ""},
    {{"subdir"}, ""},                           // a directory is no picture
    {{"-c", "5"}, ""},                          // no file name left
    {{"short.bmp"}, ""},
    {{"long.bmp"}, ""},
    {{"bad.bmp"}, ""},
    {{"-w", "gone.bmp", "bad.bmp"}, ""},        // no partial copy stays
    {{"-w", "copy.bmp", "p.bmp"}, ""},
    {{"-w", "rev.bmp", "-r", "pl.bmp"}, ""},
    {{"-w", "revc.bmp", "-r", "-c", "20", "-l", "p.bmp"}, ""},
    {{"-w", "revz.bmp", "-r", "-n", "z.bmp"}, ""},
    {{"-w", "first.bmp", "-w", "second.bmp", "p.bmp"}, ""},  // the earlier copy goes
    // The report, then a showing nowhere whose keys end it.
    {{"-i", "-k", "p.bmp"}, "xx"},
    {{"-i", "-c", "0", "-l", "z.bmp"}, "xx"},
    {{"-i", "-s", "-s", "-s", "-s", "pl.bmp"}, "xx"},
    {{"-i", "-n", "-b", "-f", "p.bmp"}, "xx"},
    {{"-i", "-k", "-r", "pl.bmp"}, "sssq"},
    // Names beyond ASCII: opened, reported and written under their own names.
    {{"-i", "-1", "-f", "-f", "-f", UNICODE_NAME}, "x"},
    {{"-w", "kopie-\xC3\xBC.bmp", "-r", UNICODE_NAME}, ""},
    {{"nicht-\xC3\xA4.bmp"}, ""},
};

// The copies the cases write, compared byte for byte; and names that must
// be absent in both.
const char* const written[] = {"copy.bmp", "rev.bmp", "revc.bmp", "revz.bmp", "second.bmp",
                               "kopie-\xC3\xBC.bmp"};
const char* const absent[] = {"gone.bmp", "nodir", "first.bmp"};

std::string describe(const std::vector<std::string>& args) {
    std::string text = "tintwave";
    for (const auto& a : args) text += " " + a;
    return text;
}

class WindowsText : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        linux_dir = process::temp_dir();
        windows_dir = process::temp_dir();
        for (const std::string& dir : {linux_dir, windows_dir}) {
            for (const auto& [name, bytes] : pictures()) fixture::write_file(dir + "/" + name, bytes);
            fs::create_directory(dir + "/subdir");
        }
        for (const Case& c : same_cases) {
            std::vector<std::string> argv = {process::tintwave_path()};
            argv.insert(argv.end(), c.args.begin(), c.args.end());
            linux_runs.push_back(process::run(
                {.argv = argv, .env = {{"TINTWAVE_DISPLAY", "none"}}, .stdin_data = c.keys, .cwd = linux_dir}));
            argv[0] = wine::viewer_path();
            windows_runs.push_back(wine::run(
                {.argv = argv, .env = {{"TINTWAVE_DISPLAY", "none"}}, .stdin_data = c.keys, .cwd = windows_dir}));
        }
    }

    static inline std::string linux_dir, windows_dir;
    static inline std::vector<process::Result> linux_runs, windows_runs;
};

TEST_F(WindowsText, SameWordsAndStatusesAsTheLinuxBuild) {
    for (size_t i = 0; i < same_cases.size(); ++i) {
        SCOPED_TRACE(describe(same_cases[i].args));
        const process::Result& expected = linux_runs[i];
        const process::Result& got = windows_runs[i];
        EXPECT_FALSE(got.timed_out);
        EXPECT_EQ(wine::unix_text(got.out), expected.out);
        EXPECT_EQ(got.status, expected.status);
        EXPECT_EQ(got.err, "");
        // Every line ends in CR LF, as Windows' console programs write them.
        for (size_t k = 0; k < got.out.size(); ++k) {
            if (got.out[k] == '\n') {
                EXPECT_TRUE(k > 0 && got.out[k - 1] == '\r') << "bare LF at " << k;
            }
        }
    }
}

TEST_F(WindowsText, SameFilesWrittenAsTheLinuxBuild) {
    for (const char* copy : written) {
        SCOPED_TRACE(copy);
        ASSERT_TRUE(fs::exists(linux_dir + "/" + copy));
        ASSERT_TRUE(fs::exists(windows_dir + "/" + copy));
        EXPECT_EQ(fixture::read_file(windows_dir + "/" + copy), fixture::read_file(linux_dir + "/" + copy));
    }
    for (const char* name : absent) {
        EXPECT_FALSE(fs::exists(windows_dir + "/" + std::string(name))) << name;
        EXPECT_FALSE(fs::exists(linux_dir + "/" + std::string(name))) << name;
    }
    // Nothing else appeared: no stray copy under another spelling of a name.
    size_t linux_files = 0, windows_files = 0;
    for (const auto& entry : fs::directory_iterator(linux_dir)) linux_files += entry.is_regular_file();
    for (const auto& entry : fs::directory_iterator(windows_dir)) windows_files += entry.is_regular_file();
    EXPECT_EQ(windows_files, linux_files);
}

// Settings files beside a copy of each program, and the frame time the
// report then shows.
struct SettingsCase {
    std::string content;
    std::vector<std::string> args;
    int frame_ms;
};

const SettingsCase settings_cases[] = {
    {"40\r\n250\r\n", {"-f"}, 50},  // the last number, scaled by -f
    {"12abc 99", {}, 12},           // reading stops at the first non-number
    {"\t-7 \r\n", {}, -7},
    {"70000", {}, 4464},            // wraps to 16 bits
    {"word 5", {}, 100},
    {"", {}, 100},
};

TEST(WindowsSettings, TheSettingsFileBesideTheProgramSetsTheFrameTime) {
    const std::string dir = process::temp_dir();
    fixture::write_file(dir + "/p.bmp", fixture::picture());
    int index = 0;
    for (const SettingsCase& c : settings_cases) {
        SCOPED_TRACE(testing::Message() << "settings " << testing::PrintToString(c.content));
        const std::string place = dir + "/set" + std::to_string(index++);
        fs::create_directory(place);
        fs::copy_file(wine::viewer_path(), place + "/tintwave.exe");
        fs::copy_file(process::tintwave_path(), place + "/tintwave");
        fixture::write_file(place + "/tintwave.ini", std::vector<uint8_t>(c.content.begin(), c.content.end()));
        std::vector<std::string> args = {"-i"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(dir + "/p.bmp");
        std::vector<std::string> argv = {place + "/tintwave"};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto expected = process::run({.argv = argv, .env = {{"TINTWAVE_DISPLAY", "none"}}, .stdin_data = "xx"});
        argv[0] = place + "/tintwave.exe";
        const auto got = wine::run({.argv = argv, .env = {{"TINTWAVE_DISPLAY", "none"}}, .stdin_data = "xx"});
        EXPECT_NE(expected.out.find("Animation speed: " + std::to_string(c.frame_ms) + " msec/frame\n"),
                  std::string::npos)
            << expected.out;
        EXPECT_EQ(wine::unix_text(got.out), expected.out);
        EXPECT_EQ(got.status, expected.status);
    }
}

// Windows' device names are neither pictures (reading CON would wait for
// the console) nor new files (NUL would swallow the copy).
TEST(WindowsDevices, DeviceNamesAreNeitherPicturesNorNewFiles) {
    const std::string dir = process::temp_dir();
    fixture::write_file(dir + "/p.bmp", fixture::picture());
    const struct {
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {{"CON"}, "Tintwave: cannot open CON\r\n"},
        {{"NUL"}, "Tintwave: cannot open NUL\r\n"},
        {{"-w", "NUL", "p.bmp"}, "File already exists: NUL\r\n"},
        {{"-w", "CON", "p.bmp"}, "File already exists: CON\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.args));
        std::vector<std::string> argv = {wine::viewer_path()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto got = wine::run({.argv = argv, .cwd = dir, .timeout_s = 20});
        EXPECT_FALSE(got.timed_out);
        EXPECT_EQ(got.out, c.out);
        EXPECT_EQ(got.status, 1);
    }
}

}  // namespace
