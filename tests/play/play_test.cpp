// SPDX-License-Identifier: MIT
// tintwave-play as a program: its usage, --info, bad options and bad files,
// --seconds, the gallery of the build tree and of an installation, and its
// manual page; and its clocks, in process: the scene's and the platform's
// local time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <sstream>

#include "cli/scene_info.h"
#include "formats/source_image.h"
#include "opening/opening.h"
#include "platform/host/host.h"
#include "scene/clock.h"
#include "tests/play/play_scenes.h"
#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;
using play_test::run_player;

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test's body,
// before the first call of play_test::write_scene. The tests that build only .bmp or .json files
// do without it.
#define REQUIRE_PPMTOILBM() \
    if (!iff::have_ppmtoilbm()) GTEST_SKIP() << "netpbm's ppmtoilbm is not installed"

// Given to run_player as extra environment. Runs that show pictures work with it too: --seconds
// still takes its full time and ends with status 0.
const std::map<std::string, std::string> NO_DISPLAY = {{"TINTWAVE_DISPLAY", "none"}};

// A final newline adds no empty line and a last line without one still counts: "a\nb\n" and "a\nb"
// both give two lines, and an empty text gives none.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}


// The option's name as the manual's source writes it: every '-' as "\-".
std::string manual_escaped(const std::string& option) {
    std::string out;
    for (char c : option) {
        // "day-length" becomes "day\-length"; the two dashes in front of the name are not part of
        // the input, the caller adds them escaped.
        out += c == '-' ? std::string("\\-") : std::string(1, c);
    }
    return out;
}

TEST(PlayProgram, HelpPrintsTheUsageAndEveryOptionIsInTheManualPage) {
    const auto help = run_player({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the very start, so this is a test for a prefix; the
    // same form is used below for messages and indented lines.
    EXPECT_EQ(help.out.rfind("Usage: tintwave-play [options] [FILE...]\n", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    const auto bytes = fixture::read_file(MANUAL_PAGE);
    const std::string manual(bytes.begin(), bytes.end());
    // The options without a value are .B in the manual, the others .BI.
    const std::set<std::string> flags = {"blend", "info", "help", "shuffle", "root"};
    // This list is kept by hand: a new option is checked against the usage and the manual only
    // once it is added here, and also to flags if it takes no value.
    for (const char* option : {"blend", "speed", "seconds", "range", "info", "help", "time", "day-length", "seed",
                               "mode", "next-after", "shuffle", "root", "window-id"}) {
        EXPECT_NE(help.out.find(std::string("--") + option), std::string::npos) << option;
        // For "info" this looks for ".B \-\-info", for "day-length" for ".BI \-\-day\-length". An
        // option moved between the two kinds in the manual must move in flags as well.
        EXPECT_NE(manual.find(std::string(".B") + (flags.count(option) ? " \\-\\-" : "I \\-\\-") +
                              manual_escaped(option)),
                  std::string::npos)
            << option;
    }
}

TEST(PlayProgram, ManualPageRendersWithoutWarnings) {
    // The build's search for groff leaves either an empty text or one with NOTFOUND in it when
    // there is none; running that as a program would fail the test instead of skipping it.
    if (std::string(GROFF).empty() || std::string(GROFF).find("NOTFOUND") != std::string::npos) {
        GTEST_SKIP() << "groff is not installed";
    }
    // -ww turns on all of groff's warnings and -z drops the formatted page, so what remains to
    // look at is stderr. Checking the status alone would let a warning pass.
    const auto result = process::run({.argv = {GROFF, "-man", "-Tutf8", "-ww", "-z", MANUAL_PAGE}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

TEST(PlayProgram, BadOptionsGetOneLineAndStatusOne) {
    // says needs only to occur somewhere in the message, so some cases give just its beginning.
    // Several values lie just past a limit: 86401 is one second over a day, and
    // 18446744073709551616 is 2^64, one more than 64 unsigned bits hold.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--speed", "9", "x.lbm"}, "--speed takes a number from 0.125 to 8, not 9"},
        {{"--speed", "0.1", "x.lbm"}, "--speed takes a number from 0.125 to 8, not 0.1"},
        {{"--speed", "fast", "x.lbm"}, "--speed takes a number from 0.125 to 8, not fast"},
        {{"--seconds", "0", "x.lbm"}, "--seconds takes a number of seconds above 0 up to 1000000, not 0"},
        {{"--seconds", "-1", "x.lbm"}, "--seconds takes a number of seconds above 0 up to 1000000, not -1"},
        {{"--range", "20-10", "x.lbm"}, "--range takes LOW-HIGH"},
        // So many places that a count of them would overflow.
        {{"--range", "1-5:0.0000000000000000000000000000000000000000000000000000000000000000001", "x.lbm"},
         "--range: a rate of steps a second above 0 is wanted"},
        {{"--bogus", "x.lbm"}, "unknown option --bogus"},
        {{"x.lbm", "--speed"}, "--speed needs a value"},
        {{"--time", "24:00", "x.lbm"}, "--time takes a time of day HH:MM or HH:MM:SS, not 24:00"},
        {{"--time", "6", "x.lbm"}, "--time takes a time of day HH:MM or HH:MM:SS, not 6"},
        {{"--time", "06:60", "x.lbm"}, "--time takes a time of day HH:MM or HH:MM:SS, not 06:60"},
        {{"--day-length", "0", "x.lbm"}, "--day-length takes a whole number of seconds from 1 to 86400, not 0"},
        {{"--day-length", "86401", "x.lbm"}, "--day-length takes a whole number of seconds from 1 to 86400"},
        {{"--day-length", "1.5", "x.lbm"}, "--day-length takes a whole number of seconds from 1 to 86400"},
        {{"--seed", "-3", "x.lbm"}, "--seed takes a whole number"},
        {{"--seed", "18446744073709551616", "x.lbm"}, "--seed takes a whole number"},
        {{"--mode", "", "x.lbm"}, "--mode takes the name of a mode"},
    };
    for (const auto& c : cases) {
        // The trace reads the first two arguments, so each case must have at least two.
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const auto result = run_player(c.args, NO_DISPLAY);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        // No case creates x.lbm, so exactly one line also means that the bad option is reported
        // without a further complaint about the file.
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
        EXPECT_EQ(result.err.rfind("tintwave-play: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
}

// Three files, two of them unreadable in different ways, an empty
// directory, and a picture that has no ranges of its own: --info describes the good ones, in order, and
// gives each bad one its line.
TEST(PlayProgram, InfoDescribesEachFileAndABadFileGetsItsLine) {
    REQUIRE_PPMTOILBM();
    const std::string dir = process::temp_dir();
    const std::string scene = play_test::write_scene(play_test::banded_scene(), dir, "scene.lbm");
    fixture::write_file(dir + "/text.lbm", {'h', 'e', 'l', 'l', 'o'});
    play_test::TestScene still = play_test::banded_scene(1);
    // Without ranges of its own this picture is the one that takes up --range, while the scene
    // before it in the same run keeps what its file says.
    still.ranges.clear();
    const std::string still_file = play_test::write_scene(still, dir, "still.lbm");
    fs::create_directory(dir + "/folder.lbm");
    // The bad files stand between the two good ones, so the last heading in the output proves that
    // the program went on after each of them.
    const auto result = run_player({"--info", "--range", "10-20:2.5:reverse", scene, dir + "/missing.lbm",
                                    dir + "/text.lbm", dir + "/folder.lbm", still_file},
                                   NO_DISPLAY);
    EXPECT_EQ(result.status, 1);
    // The reader's own reason for a file it refuses.
    std::string refused;
    // The reader is asked in process about the same five bytes, so its wording is not repeated
    // here. Should it accept them, refused stays empty and the assertion below stops the test
    // before an empty reason is compared.
    try {
        const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
        opening::read_scene(text.data(), text.size(), {});
    } catch (const formats::FormatError& error) {
        refused = error.what();
    }
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(lines_of(result.err),
              (std::vector<std::string>{dir + "/missing.lbm: No such file or directory", dir + "/text.lbm: " + refused,
                                        dir + "/folder.lbm: no pictures in this directory"}));
    const std::vector<std::string> out = lines_of(result.out);
    // Seven lines are the scene's heading and its four ranges, then the still picture's heading
    // and its one range; the fixed indices below rest on this.
    ASSERT_EQ(out.size(), 7u) << result.out;
    // The scene keeps its own four ranges; the still picture gets --range.
    EXPECT_EQ(out[0], scene + ": 64 x 48, 256 colours, 4 ranges");
    // Both ends count: 55 - 8 + 1 = 48. A CRNG rate is a whole number in which 16384 means 60
    // steps a second, so few rates are held exactly: 137 * 60 / 16384 prints as 0.502, and 410 *
    // 60 / 16384 as 1.501.
    EXPECT_EQ(out[1], "  entries 8-55 (48), 0.502 steps/s, forward, from CRNG");
    EXPECT_EQ(out[3], "  entries 104-151 (48), 1.501 steps/s, reverse, from CRNG");
    EXPECT_EQ(out[5], still_file + ": 64 x 48, 256 colours, 1 range");
    EXPECT_EQ(out[6], "  entries 10-20 (11), 2.500 steps/s, reverse, from --range");

    // The good scene alone gives status 0, which shows that the 1 above came from the bad files.
    const auto good = run_player({"--info", scene}, NO_DISPLAY);
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.err, "");
}

// The viewer's own pictures are described in the viewer's words: its
// motions are continuous and back and forth.
TEST(PlayProgram, InfoNamesTheViewersMotionsAsTheViewerDoes) {
    const std::string dir = process::temp_dir();
    fixture::write_file(dir + "/continuous.bmp", fixture::picture({.cycle_start = 200, .loop_mode = 0}));
    fixture::write_file(dir + "/swing.bmp", fixture::picture({.cycle_start = 240, .loop_mode = 1}));
    const auto result = run_player({"--info", dir + "/continuous.bmp", dir + "/swing.bmp"}, NO_DISPLAY);
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> out = lines_of(result.out);
    ASSERT_EQ(out.size(), 4u) << result.out;
    // The cycle runs from its start to the last of 256 entries: 200 to 255 makes 56.
    EXPECT_NE(out[1].find("(56), "), std::string::npos) << out[1];
    EXPECT_TRUE(out[1].ends_with(" steps/s, continuous, from Tintwave BMP")) << out[1];
    EXPECT_TRUE(out[3].ends_with(" steps/s, back and forth, from Tintwave BMP")) << out[3];
}

// A worlds file's --info: its palettes with their cycles and its timeline
// after the base scene's lines, all under the file's first line. A mode the
// day lacks refuses the file, as a file that cannot be read: its line, and
// status 1.
TEST(PlayProgram, InfoListsTheDay) {
    const std::string dir = process::temp_dir();
    const play_test::DayScene day;
    const std::string text = day.json();
    const std::string world = dir + "/world.json";
    fixture::write_file(world, std::vector<uint8_t>(text.begin(), text.end()));
    const auto result = run_player({"--info", world}, NO_DISPLAY);
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> out = lines_of(result.out);
    ASSERT_GE(out.size(), 3u) << result.out;
    EXPECT_EQ(out[0], world + ": 32 x 16, 9 colours, 0 ranges");
    const auto listed = [&](const std::string& line) {
        return std::find(out.begin(), out.end(), line) != out.end();
    };
    // The day's lines follow the file's first line, indented under it.
    EXPECT_TRUE(listed("  2 palettes for the day:")) << result.out;
    EXPECT_TRUE(listed("    night: 5-8 15.000 steps/s forward")) << result.out;
    EXPECT_TRUE(listed("    day: no cycles")) << result.out;
    EXPECT_TRUE(listed("    00:00 night")) << result.out;
    EXPECT_TRUE(listed("    12:00 day")) << result.out;
    for (size_t k = 1; k < out.size(); ++k) EXPECT_EQ(out[k].rfind("  ", 0), 0u) << out[k];

    const auto missing = run_player({"--info", "--mode", "rain", world}, NO_DISPLAY);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, world + ": no mode rain\n");
    EXPECT_EQ(missing.out, "");
}

TEST(PlayProgram, SecondsEndsTheShowingWithStatusZeroAndABadFileMakesItOne) {
    REQUIRE_PPMTOILBM();
    const std::string dir = process::temp_dir();
    const std::string scene = play_test::write_scene(play_test::banded_scene(), dir, "scene.lbm");
    for (const bool bad_file : {false, true}) {
        SCOPED_TRACE(bad_file ? "with a missing file" : "good files only");
        std::vector<std::string> args = {"--seconds", "1.5", "--blend", scene};
        // The missing file comes last and must not shorten the showing of the good one: the same
        // time limits hold for both rounds.
        if (bad_file) args.push_back(dir + "/missing.lbm");
        const auto start = std::chrono::steady_clock::now();
        const auto result = run_player(args, NO_DISPLAY);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(result.status, bad_file ? 1 : 0) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, bad_file ? dir + "/missing.lbm: No such file or directory\n" : "");
        // The measured time includes starting and ending the program, so the lower limit can be
        // exact while the upper one leaves room for a slow machine.
        EXPECT_GE(took, 1.5);
        EXPECT_LT(took, 6);
    }
    // Nothing readable: nothing is shown, status 1 at once.
    const auto none = run_player({"--seconds", "30", dir + "/missing.lbm"}, NO_DISPLAY, 10);
    // The showing asked for is 30 seconds and the run may take 10, so a player that waited with
    // nothing to show would be reported as timed out.
    EXPECT_EQ(none.status, 1);
    EXPECT_FALSE(none.timed_out);
}

TEST(PlayProgram, WithoutAnyDisplayItSaysSoWithStatusOne) {
    REQUIRE_PPMTOILBM();
    const std::string dir = process::temp_dir();
    const std::string scene = play_test::write_scene(play_test::banded_scene(), dir, "scene.lbm");
    for (const char* display : {"window", "fullscreen"}) {
        // Run directly because the display variables must be removed, not just set: with DISPLAY
        // or WAYLAND_DISPLAY inherited, the player could open a window on the desktop the tests
        // run from.
        const auto result = process::run({.argv = {play_test::player_path(), scene},
                                          .env = {{"TINTWAVE_DISPLAY", display}},
                                          .unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "TINTWAVE_MESSAGES"},
                                          .timeout_s = 10});
        EXPECT_EQ(result.status, 1) << display;
        EXPECT_EQ(result.err, "tintwave-play: no display to show the pictures on here\n") << display;
    }
}

// Without a file: the samples of the build tree, and of an installation
// (share/tintwave beside bin/), the scenes before the viewer's pictures.
TEST(PlayProgram, WithoutAFileItPlaysTheSamplesOfTheBuildAndOfTheInstallation) {
    // The expected list comes from the directory itself, so adding a sample needs no change here.
    // A failed ASSERT inside leaves only this lambda, and the caller goes on.
    const auto expect_gallery = [](const std::string& program, const std::string& samples) {
        std::vector<std::string> expected;
        std::vector<std::string> pictures;
        for (const auto& file : fs::directory_iterator(samples)) {
            const std::string extension = file.path().extension().string();
            if (extension == ".bmp") pictures.push_back(file.path().filename().string());
            if (extension == ".lbm" || extension == ".json") expected.push_back(file.path().filename().string());
        }
        // A directory is listed in no particular order, so both groups are sorted by name before
        // they are joined; .lbm and .json files share one group.
        std::sort(expected.begin(), expected.end());
        std::sort(pictures.begin(), pictures.end());
        expected.insert(expected.end(), pictures.begin(), pictures.end());
        // Guards against a nearly empty directory, where the comparison below would prove little.
        ASSERT_GE(expected.size(), 5u);
        const auto result = process::run({.argv = {program, "--info"}, .env = {{"TINTWAVE_DISPLAY", "none"}}});
        EXPECT_EQ(result.status, 0) << result.err;
        std::vector<std::string> described;
        for (const std::string& line : lines_of(result.out)) {
            // Lines that start with two spaces give details of a file; the others are headings,
            // one for each file described.
            if (line.rfind("  ", 0) == 0) continue;
            described.push_back(fs::path(line.substr(0, line.find(": "))).filename().string());
            // Printed as a plain path: no /bin/../share.
            EXPECT_EQ(fs::path(line.substr(0, line.find(": "))).parent_path(), fs::weakly_canonical(samples));
        }
        EXPECT_EQ(described, expected);
        // Describing a file does not prove that it can be shown, so the same gallery is also
        // played for a second.
        const auto shown = process::run({.argv = {program, "--seconds", "1"}, .env = {{"TINTWAVE_DISPLAY", "none"}}});
        EXPECT_EQ(shown.status, 0) << shown.err;
    };
    {
        SCOPED_TRACE("build tree");
        expect_gallery(play_test::player_path(), BUILD_DIR "/samples");
    }
    SCOPED_TRACE("installation");
    const std::string prefix = process::temp_dir();
    // Installs the build tree as it stands into an empty directory, so the build must be complete
    // before this test runs.
    const auto install = process::run({.argv = {CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix}, .timeout_s = 60});
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    EXPECT_TRUE(fs::exists(prefix + "/share/man/man1/tintwave-play.1"));
    expect_gallery(prefix + "/bin/tintwave-play", prefix + "/share/tintwave");

    // The viewer's picture at the viewer's pace: its settings file beside
    // the viewer in the same bin/ slows it down.
    const std::string lake = prefix + "/share/tintwave/lake.bmp";
    const auto info_of = [&] {
        return process::run({.argv = {prefix + "/bin/tintwave-play", "--info", lake}}).out;
    };
    // Taken before the settings file exists. The comparison at the end needs it: the expected
    // lines come from the same reader, so if the setting were ignored on both sides they would
    // still agree.
    const std::string default_pace = info_of();
    fixture::write_file(prefix + "/bin/tintwave.ini", {'2', '5', '0', '\n'});
    const std::vector<uint8_t> bytes = fixture::read_file(lake);
    const std::string viewer = prefix + "/bin/tintwave";
    // The reader gets the path of the installed viewer, whose directory holds the settings file
    // just written. The string viewer must live through the call, as only its c_str() is handed
    // over.
    const auto expected = cli::describe_scene(
        opening::read_scene(bytes.data(), bytes.size(), {.viewer_program_path = viewer.c_str()}));
    std::vector<std::string> lines = lines_of(info_of());
    ASSERT_FALSE(lines.empty());
    // The program puts the path and ": " before the first line, and describe_scene does not, so
    // that part is cut off before comparing.
    lines[0] = lines[0].substr(lines[0].find(": ") + 2);
    EXPECT_EQ(lines, expected);
    EXPECT_NE(info_of(), default_pace);
}

// ---- The clock ----

TEST(PlayClock, RunsTimesTheSpeedAndStandsStillWhilePaused) {
    // The clock is given each wall moment as an argument and reads no real time, so the results
    // are exact and the test waits for nothing.
    scene::SceneClock clock;
    const int64_t s = 1000000000;
    clock.start(10 * s);
    EXPECT_EQ(clock.scene_ns(12 * s), 2 * s);
    // A new speed counts from the moment given and leaves the 2 s already run as they are; applied
    // to the whole time since the start it would give 7.5 s at wall time 16 s.
    clock.set_speed({5, 4}, 12 * s);
    EXPECT_EQ(clock.scene_ns(16 * s), 7 * s);  // 2 s, then 4 s at 1.25
    clock.set_paused(true, 16 * s);
    EXPECT_EQ(clock.scene_ns(100 * s), 7 * s);
    // While paused a later scene time is not reached at any wall moment, which the largest int64_t
    // stands for.
    EXPECT_EQ(clock.wall_ns_at(8 * s), INT64_MAX);
    clock.set_paused(false, 20 * s);
    // The pause from 16 to 20 s adds nothing and the speed survives it: 7 s + 4 s * 1.25 = 12 s.
    EXPECT_EQ(clock.scene_ns(24 * s), 12 * s);
    // The wall moment of a scene time is the first at which it is reached.
    for (const int64_t target : {int64_t{12} * s + 1, int64_t{13} * s, int64_t{20} * s + 7}) {
        const int64_t wall = clock.wall_ns_at(target);
        EXPECT_GE(clock.scene_ns(wall), target);
        EXPECT_LT(clock.scene_ns(wall - 1), target);
    }
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t days_from_civil(int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t year_of_era = year - era * 400;
    const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    return era * 146097 + year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year - 719468;
}

// The platform's local time is the calendar's in the zone TZ names, east and
// west of Greenwich and off the whole hour: the date as days since
// 1970-01-01 (the first day's seed), and the time since its midnight.
TEST(PlayClock, TheLocalTimeIsTheCalendarsInEveryZone) {
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    for (const char* zone : {"UTC0", "<+14>-14", "<-0330>3:30", "<-11>11"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        tzset();
        int64_t day_ns = 0, date = 0;
        host_local_time(&day_ns, &date);
        // The same clock the platform reads: time() may take a coarser one
        // that lags it by a tick, a second behind across a second's edge.
        timespec now = {};
        clock_gettime(CLOCK_REALTIME, &now);
        tm local = {};
        localtime_r(&now.tv_sec, &local);
        const int64_t seconds = (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
        // Read a moment apart: the same second, or the one after it (over
        // midnight, the next date).
        const int64_t apart = (days_from_civil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) - date) *
                                  86400 + seconds - day_ns / 1000000000;
        EXPECT_TRUE(apart == 0 || apart == 1) << apart;
        EXPECT_GE(day_ns, 0);
        EXPECT_LT(day_ns, int64_t{86400} * 1000000000);
    }
    if (before) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST(PlayClock, SpeedGoesByAQuarterFromAnEighthToEightTimes) {
    scene::Fraction speed{1, 1};
    std::vector<double> up;
    // Each result is both kept as the new speed and recorded, so up[k] is the speed after k + 1
    // steps.
    for (int k = 0; k < 12; ++k) up.push_back(scene::to_double(speed = scene::faster(speed)));
    EXPECT_DOUBLE_EQ(up[0], 1.25);
    EXPECT_DOUBLE_EQ(up[8], 1.25 * 1.25 * 1.25 * 1.25 * 1.25 * 1.25 * 1.25 * 1.25 * 1.25);
    // Nine steps give about 7.45; a tenth would give about 9.31 and is held at 8, where further
    // steps leave it.
    EXPECT_DOUBLE_EQ(up[9], 8);
    EXPECT_DOUBLE_EQ(up[11], 8);
    // From 8 down to an eighth is a factor of 64, which takes 19 steps of 1.25, so the remaining
    // ones press against the lower limit.
    for (int k = 0; k < 30; ++k) speed = scene::slower(speed);
    EXPECT_DOUBLE_EQ(scene::to_double(speed), 0.125);
    // From the limit the steps go on as usual: 0.125 * 1.25 = 0.15625.
    EXPECT_DOUBLE_EQ(scene::to_double(scene::faster(speed)), 0.15625);
}

}  // namespace
