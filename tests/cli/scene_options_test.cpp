// SPDX-License-Identifier: MIT
// The scene options as the three front ends read them: every option, good
// and bad, given to tintwave-play (with --info), to tintwave-export (a .png
// of the scene) and to the page's scene player, which must take the same
// values and refuse the others in the same words. The page's tw_player_open
// is compiled natively from its own source: the option reading it runs in
// the browser is that C++ code, so this runs the page's path without a
// browser; the page tests (tests/web) drive it through the worker. And the
// time of day the export tool and the player give for the same options.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/scene_options.h"
#include "export/scene_frames.h"
#include "showing/showing.h"
#include "tests/support/fixture.h"
#include "tests/support/process.h"

extern "C" {
int tw_player_open(const uint8_t* data, size_t size, const char* words, int count, double wall_ns,
                   double local_day_ns, double local_date);
const char* tw_player_message();
void tw_player_close();
}

namespace {

// A Living Worlds Maker file of four pixels and one mode, "calm", whose one
// palette cycles.
const char MAKER_FILE[] = R"({"format": {"version": 2, "type": "x"}, "data": {"name": "t", "width": 4,
  "height": 1, "pixels": [0, 1, 2, 3], "paletteInfos": [{"id": 100, "name": "p",
  "colors": [[0,0,0],[90,0,0],[0,90,0],[0,0,90]], "cycles": [{"low": 1, "high": 3, "rate": 4096, "reverse": 0}]}],
  "modes": [{"name": "calm", "modePaletteInfos": [{"id": 1, "paletteId": 100, "startSeconds": 0,
  "endSeconds": 86400}]}]}})";

struct Case {
    std::vector<std::string> args;
    // The one line that refuses them, without a program's name; empty when
    // they are taken.
    std::string refusal;
    // The refusal is the file's (the programs put its name first).
    bool of_file = false;
};

std::vector<Case> cases() {
    const std::string speed = "--speed takes a number from 0.125 to 8";
    const std::string range = "--range takes LOW-HIGH[:STEPS_PER_SECOND][:reverse] with 0 <= LOW < HIGH <= 255: ";
    const std::string time = "--time takes a time of day HH:MM or HH:MM:SS";
    const std::string length = "--day-length takes a whole number of seconds from 1 to 86400";
    const std::string seed = "--seed takes a whole number from 0 to 18446744073709551615";
    return {
        {{"--blend"}, ""},
        {{"--speed", "0.125"}, ""},
        {{"--speed", "8"}, ""},
        {{"--speed=2.5"}, ""},
        {{"--speed", "1.000000001"}, ""},  // nine places
        {{"--speed", "1.0000000001"}, speed + ", not 1.0000000001"},
        {{"--speed", "0.124"}, speed + ", not 0.124"},
        {{"--speed", "8.001"}, speed + ", not 8.001"},
        {{"--speed", "1/2"}, speed + ", not 1/2"},
        {{"--speed", " 2"}, speed + ", not  2"},
        {{"--speed", ""}, speed},
        {{"--speed"}, "--speed needs a value"},
        {{"--range", "1-3"}, ""},
        {{"--range", "0-255:2.5:reverse", "--range=4-5"}, ""},
        {{"--range", "3-1"}, range + "3-1"},
        {{"--range", "1-256"}, range + "1-256"},
        {{"--range", "+1-3"}, range + "+1-3"},
        {{"--range", " 1-3"}, range + " 1-3"},
        {{"--range", "1-3:0"}, "--range: a rate of steps a second above 0 is wanted, not 0"},
        {{"--time", "00:00"}, ""},
        {{"--time", "23:59:59"}, ""},
        {{"--time=7:05"}, ""},
        {{"--time", "24:00"}, time + ", not 24:00"},
        {{"--time", "7"}, time + ", not 7"},
        {{"--time", "07:60"}, time + ", not 07:60"},
        {{"--day-length", "1"}, ""},
        {{"--day-length", "0086400"}, ""},
        {{"--day-length", "0"}, length + ", not 0"},
        {{"--day-length", "86401"}, length + ", not 86401"},
        {{"--day-length", "1.5"}, length + ", not 1.5"},
        {{"--day-length", "99999999999999999999999"}, length + ", not 99999999999999999999999"},
        {{"--seed", "0"}, ""},
        {{"--seed", "18446744073709551615"}, ""},
        {{"--seed", "0000000000000000000000007"}, ""},
        {{"--seed", "18446744073709551616"}, seed + ", not 18446744073709551616"},
        {{"--seed", "-1"}, seed + ", not -1"},
        {{"--seed", "0x10"}, seed + ", not 0x10"},
        {{"--seed"}, "--seed needs a value"},
        {{"--mode", "calm"}, ""},
        {{"--mode", ""}, "--mode takes the name of a mode"},
        {{"--mode", "storm"}, "no mode storm", true},
    };
}

std::string text_of(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) {
        if (!text.empty()) text += ' ';
        text.append("'").append(arg).append("'");
    }
    return text;
}

// The page's answer: empty when it plays, else its line.
std::string page_refusal(const std::vector<uint8_t>& file, const std::vector<std::string>& args) {
    std::string words;
    for (const std::string& arg : args) words.append(arg).push_back('\0');
    const int opened = tw_player_open(file.data(), file.size(), words.data(), static_cast<int>(args.size()), 0,
                                      12 * 3600e9, 20000);
    const std::string message = opened ? "" : tw_player_message();
    tw_player_close();
    return message;
}

TEST(SceneOptions, ThePlayerTheExportToolAndThePageTakeAndRefuseTheSame) {
    const std::string dir = process::temp_dir();
    const std::string file = dir + "/world.json";
    const std::vector<uint8_t> bytes(MAKER_FILE, MAKER_FILE + std::strlen(MAKER_FILE));
    fixture::write_file(file, bytes);
    const std::string output = dir + "/frame.png";
    for (const Case& c : cases()) {
        SCOPED_TRACE(text_of(c.args));
        std::vector<std::string> play = {PLAYER_BINARY, "--info", file};
        std::vector<std::string> export_args = {EXPORT_BINARY, "--quiet", file, output};
        play.insert(play.end(), c.args.begin(), c.args.end());
        export_args.insert(export_args.end(), c.args.begin(), c.args.end());
        const process::Result player = process::run({.argv = play, .env = {{"TINTWAVE_DISPLAY", "none"}},
                                                     .unset_env = {"TINTWAVE_MESSAGES"}});
        std::remove(output.c_str());
        const process::Result exporter = process::run({.argv = export_args});
        const std::string page = page_refusal(bytes, c.args);
        if (c.refusal.empty()) {
            EXPECT_EQ(player.status, 0) << player.err;
            EXPECT_EQ(player.err, "");
            EXPECT_EQ(exporter.status, 0) << exporter.err;
            EXPECT_EQ(exporter.err, "");
            EXPECT_EQ(page, "");
            continue;
        }
        const std::string file_part = c.of_file ? file + ": " : "";
        EXPECT_EQ(player.status, 1);
        EXPECT_EQ(player.err, (c.of_file ? file_part : "tintwave-play: ") + c.refusal + "\n");
        EXPECT_EQ(player.out, "");
        EXPECT_EQ(exporter.status, 1);
        EXPECT_EQ(exporter.err, "tintwave-export: " + file_part + c.refusal + "\n");
        EXPECT_EQ(page, c.refusal);
    }
    EXPECT_FALSE(std::filesystem::exists(output));
}

// The export tool's frame at file time t shows the day at the time the
// player's day clock shows t after the start, to the nanosecond, for the
// same --time and --day-length (and from the same local time without
// --time).
TEST(SceneOptions, TheExportToolAndThePlayerGiveTheSameTimeOfDay) {
    constexpr int64_t S = 1000000000;
    const showing::LocalTime local{(13 * 3600 + 25 * 60 + 7) * S, 20000};
    const std::vector<std::vector<std::string>> given = {
        {"--time", "07:00", "--day-length", "60"},
        {"--time", "23:59:30", "--day-length", "7"},
        {"--time", "05:30"},
        {"--day-length", "86399"},
    };
    for (const std::vector<std::string>& args : given) {
        SCOPED_TRACE(text_of(args));
        std::vector<const char*> argv;
        for (const std::string& arg : args) argv.push_back(arg.c_str());
        cli::SceneOptions options;
        std::string error;
        for (int at = 0; at < static_cast<int>(argv.size()); ++at) {
            ASSERT_EQ(cli::read_scene_option(static_cast<int>(argv.size()), argv.data(), &at, &options, &error),
                      cli::OptionRead::read)
                << error;
        }
        const exporter::SceneSettings settings = exporter::with_scene_options({}, options, local);
        showing::Showing showing;
        const int64_t start = 777 * S;
        showing.start(options, local, start);
        for (const int64_t t_ns : {int64_t{0}, S / 3, 2 * S + 1, 59 * S + 999999999, 61 * S, 3600 * S}) {
            const scene::Fraction exported =
                exporter::day_time_at(settings, scene::make_fraction(t_ns, S)) * scene::Fraction{S, 1};
            EXPECT_EQ(showing.day_clock().day_ns(start + t_ns), scene::floor_of(exported)) << t_ns;
        }
    }
}

}  // namespace
