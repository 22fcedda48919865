// SPDX-License-Identifier: MIT
// The frame time from the settings file beside the program, and the values
// the -i report shows after the options have had their say.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "tests/foundation/support.h"
#include "tests/support/fixture.h"

namespace {

// A copy of the program with a picture beside it, so that a settings file
// can be put next to the program without touching the build.
struct ProgramDir {
    // Must stay declared before program, whose initializer copies the program into this directory.
    std::string dir = process::temp_dir();
    std::string program = foundation::program_copy(dir);

    // No value leaves no settings file at all, while an empty string leaves an empty one; the
    // tests tell these two apart. The old file is removed first, so nothing carries over from the
    // case before.
    void settings(const std::optional<std::string>& content) const {
        const std::string path = dir + "/tintwave.ini";
        std::filesystem::remove(path);
        if (content) fixture::write_file(path, std::vector<uint8_t>(content->begin(), content->end()));
    }
    // Overwrites the picture of the case before. Must be called before report(), which passes this
    // file to the program.
    void picture(uint8_t cycle_start, uint8_t loop_mode) const {
        fixture::write_file(dir + "/p.bmp", fixture::picture({.cycle_start = cycle_start, .loop_mode = loop_mode}));
    }
    // A showing with -i and no display: the first key passes the report's
    // prompt, the second ends the showing at once.
    process::Result report(const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env = {}) const {
        // The options under test stand between -i and the picture's name, so the name is the last
        // argument even when an option takes a parameter, as in "-i -c 5 p.bmp".
        std::vector<std::string> all = {"-i"};
        all.insert(all.end(), args.begin(), args.end());
        all.push_back(dir + "/p.bmp");
        return foundation::run({.args = all, .display = "none", .stdin_data = "xx", .program = program, .env = env});
    }
};

// Checks only how the run ended, not its exit status. The callers compare standard output
// themselves.
void expect_showing_ended(const process::Result& result) {
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.err, "");
}

// The whole output expected for a picture made with picture(200, 0): 256 - 200 = 56 colours, and
// no loop line because the loop mode is 0. A test using another picture or an option that adds
// lines cannot use this.
std::string speed_report(int frame_ms) {
    return "Number of colors in animation: 56\nAnimation speed: " + std::to_string(frame_ms) +
           " msec/frame\n" + foundation::PRESS_KEY_LINE;
}

// Installed, the program lies among the system's programs: without a file
// beside it, the person's settings file is read ($XDG_CONFIG_HOME, by
// default ~/.config), the first place that has one.
TEST(SettingsFile, BesideTheProgramFirstThenThePersonsConfigFolder) {
    const ProgramDir here;
    here.picture(200, 0);
    const std::string config = process::temp_dir(), home = process::temp_dir();
    // Removes the file before deciding whether to write one, so a case without content really
    // finds none there, even though all cases share the two folders.
    const auto put = [](const std::string& path, const std::optional<std::string>& content) {
        std::filesystem::remove(path);
        if (!content) return;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        fixture::write_file(path, std::vector<uint8_t>(content->begin(), content->end()));
    };
    struct Case {
        // The three contents are for the file beside the program, the one under XDG_CONFIG_HOME
        // and the one under ~/.config. config_home_set decides whether the variable names that
        // folder; the file is written there either way.
        const char* name;
        std::optional<std::string> beside, config_home, dot_config;
        bool config_home_set;
        int frame_ms;
    };
    // Each place has its own number, so the frame time in the report shows which file was read:
    // 40, 250 or 300, with 100 when no number was found. In the fifth case the 250 file exists but
    // must be passed over, because the variable does not lead to it.
    const Case cases[] = {
        {"beside the program wins", "40", "250", "300", true, 40},
        {"an empty file beside the program still wins", "", "250", "300", true, 100},
        {"then XDG_CONFIG_HOME", std::nullopt, "250", "300", true, 250},
        {"XDG_CONFIG_HOME without a file: no further look in ~/.config", std::nullopt, std::nullopt, "300", true,
         100},
        {"XDG_CONFIG_HOME unset: ~/.config", std::nullopt, "250", "300", false, 300},
        {"none anywhere", std::nullopt, std::nullopt, std::nullopt, false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        here.settings(c.beside);
        put(config + "/tintwave/tintwave.ini", c.config_home);
        put(home + "/.config/tintwave/tintwave.ini", c.dot_config);
        std::map<std::string, std::string> env = {{"HOME", home}};
        // A relative XDG_CONFIG_HOME counts as unset.
        env["XDG_CONFIG_HOME"] = c.config_home_set ? config : "relative/folder";
        const auto result = here.report({}, env);
        expect_showing_ended(result);
        EXPECT_EQ(result.out, speed_report(c.frame_ms));
    }
}

TEST(SettingsFile, GivesTheFrameTimeThatOptionsScale) {
    struct Case {
        const char* name;
        std::optional<std::string> content;
        std::vector<std::string> args;
        int frame_ms;
    };
    // The value is a signed 16-bit number: 70000 - 65536 = 4464. Each -f divides by 5 and drops
    // the remainder, so 250 gives 50, and 7 gives 1 and then 0. Text that does not begin with a
    // number leaves the default of 100.
    const Case cases[] = {
        {"no file", std::nullopt, {}, 100},
        {"empty", "", {}, 100},
        {"white space only", " \t\r\n\n", {}, 100},
        {"last number wins", "40\n250\n", {}, 250},
        {"options scale the file's value", "40\n250\n", {"-f"}, 50},
        {"starts with a word", "speed 40\n", {}, 100},
        {"number glued to a word", "12abc 40", {}, 12},
        {"decimal fraction", "1.5", {}, 1},
        {"negative", "-20", {}, -20},
        {"end-of-text byte", "30\n40\x1a\n50\n", {}, 40},
        {"beyond 16 bits", "70000", {}, 4464},
        {"-f from 7", "7", {"-f"}, 1},
        {"-f twice from 7", "7", {"-f", "-f"}, 0},
    };
    const ProgramDir here;
    // One picture serves all cases; only the settings file changes between them. The start value
    // 200 is what speed_report() counts on.
    here.picture(200, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        here.settings(c.content);
        const auto result = here.report(c.args);
        expect_showing_ended(result);
        EXPECT_EQ(result.out, speed_report(c.frame_ms));
    }

    // Without arguments the usage text comes, whatever the file holds.
    for (const char* content : {"250", "junk"}) {
        here.settings(content);
        // Calls run() directly because report() would add -i and a picture, and the usage text
        // comes only without arguments.
        const auto result = foundation::run({.stdin_data = "", .program = here.program});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, foundation::USAGE_TEXT);
    }
}

TEST(Report, ShowsTheValuesTheShowingUses) {
    const std::string overrides = "Using command line overrides\n";
    const std::string speed = "Animation speed: 100 msec/frame\n";
    struct Case {
        uint8_t file_start, file_loop;
        std::vector<std::string> args;
        std::string lines;         // the report before its last line
        bool adapter_lines = false;  // -d: the adapter's lines come first
    };
    // Colours are 256 minus the start byte, so 200 gives 56. The overrides line follows -c, -l, -n
    // and, after -d, -C, but not the speed options. Four times -s gives 100 * 625 = 62500, which
    // wraps to 62500 - 65536 = -3036 in 16 bits. "-ff" scales once, to 20, as letters after the
    // first do not repeat the option.
    const Case cases[] = {
        {200, 0, {}, "Number of colors in animation: 56\n" + speed},
        {200, 4, {}, "Number of colors in animation: 56\nLoop animation: 4\n" + speed},
        {200, 0, {"-c", "0"}, "Number of colors in animation: 0\n" + overrides + speed},
        {200, 0, {"-c", "5"}, "Number of colors in animation: 5\n" + overrides + speed},
        {200, 0, {"-c", "56"}, "Number of colors in animation: 56\n" + overrides + speed},
        // "x" counts as 72: cycle_start 184, 72 colours.
        {200, 0, {"-cx"}, "Number of colors in animation: 72\n" + overrides + speed},
        {200, 0, {"-c", ""}, "Number of colors in animation: 0\n" + overrides + speed},
        {200, 0, {"-l"}, "Number of colors in animation: 56\nLoop animation: 1\n" + overrides + speed},
        {200, 4, {"-n"}, "Number of colors in animation: 56\n" + overrides + speed},
        {200, 0, {"-d", "-C", "5"}, "Number of colors in animation: 56\nLoop animation: 5\n" + overrides + speed,
         true},
        {200, 0, {"-C5"}, "Number of colors in animation: 56\n" + speed},
        {200, 0, {"-s", "-s", "-s", "-s"}, "Number of colors in animation: 56\nAnimation speed: -3036 msec/frame\n"},
        {200, 0, {"-s", "-f"}, "Number of colors in animation: 56\n" + speed},
        {200, 0, {"-ff"}, "Number of colors in animation: 56\nAnimation speed: 20 msec/frame\n"},
        {200, 0, {"-kz"},
         "Number of colors in animation: 56\nAnimation will step each time the key 's' is pressed\n"},
        {0, 4, {}, "This image does not contain animation\n" + speed},
        {0, 0, {"-l"}, "This image does not contain animation\n" + overrides + speed},
    };
    const ProgramDir here;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args) + " on a picture with byte 50 = " + std::to_string(c.file_start));
        // Written anew for each case, since the start and loop bytes differ. No settings file is
        // ever put here, so the speeds start from 100.
        here.picture(c.file_start, c.file_loop);
        const auto result = here.report(c.args);
        expect_showing_ended(result);
        const std::string report = c.lines + foundation::PRESS_KEY_LINE;
        // The adapter's lines are not spelled out in the test, so only their beginning is checked
        // and the report is compared with the end of the output. The size assertion must come
        // first: with shorter output the unsigned subtraction would wrap and substr would throw.
        if (c.adapter_lines) {
            EXPECT_EQ(result.out.rfind("VESA ", 0), 0u) << result.out;
            ASSERT_GE(result.out.size(), report.size());
            EXPECT_EQ(result.out.substr(result.out.size() - report.size()), report);
        } else {
            EXPECT_EQ(result.out, report);
        }
    }
}

}  // namespace
