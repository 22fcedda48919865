// SPDX-License-Identifier: MIT
// tintwave-play.exe under Wine: --info on the sample scenes and pictures is
// the Linux build's, word for word; files it cannot read get the Linux
// build's lines; GIF and PNG pictures, read through Windows' own codecs,
// get the Linux build's --info; and its full-screen
// window, stopped with Space, shows a moment of the scene: every range at
// one time that the stepping model gives, with black bars beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "platform/screen/screen.h"
#include "tests/convert/convert_support.h"
#include "tests/play/play_scenes.h"
#include "tests/support/fixture.h"
#include "tests/support/process.h"
#include "tests/support/x_server.h"
#include "tests/windows/wine.h"

namespace {

// Runs the Windows player under Wine and judges it by two references: the Linux player given the
// same arguments in the same folder, and the scene model that says which pixels can be on the
// screen together. The first two tests compare output and status. The last one keeps the player
// running in a second thread while the test thread finds its window, types keys and samples
// screenshots over a separate X connection.
const char* const SAMPLES[] = {"harbour.lbm", "volcano.lbm", "fairground.lbm", "lake.bmp", "waterfall.bmp"};

process::Result linux_player(const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> argv = {play_test::player_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return process::run({.argv = argv, .cwd = cwd});
}

// timeout_s limits the whole run; a test that lets the player play for long has to raise it above
// the playing time.
process::Result windows_player(const std::vector<std::string>& args, const std::string& cwd,
                               std::map<std::string, std::string> env = {}, double timeout_s = 30) {
    std::vector<std::string> argv = {wine::player_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return wine::run({.argv = argv, .env = env, .cwd = cwd, .timeout_s = timeout_s});
}

TEST(WindowsPlayer, InfoOnTheSamplesIsTheLinuxBuilds) {
    std::vector<std::string> args = {"--info"};
    args.insert(args.end(), std::begin(SAMPLES), std::end(SAMPLES));
    const auto expected = linux_player(args, SAMPLES_DIR);
    const auto got = windows_player(args, SAMPLES_DIR);
    // The Linux run is the yardstick, so its failure ends the test before any text is compared.
    ASSERT_EQ(expected.status, 0) << expected.err;
    EXPECT_EQ(wine::unix_text(got.out), expected.out);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
}

// GIF and PNG pictures, read through Windows' own codecs, as the Linux
// tests' writer (Pillow) makes them: the same --info as the Linux build's.
// A picture of more than 256 colours, which Linux reduces, is refused.
TEST(WindowsPlayer, GifAndPngPicturesGetTheLinuxBuildsInfo) {
    if (!convert_test::have_tools()) GTEST_SKIP() << "Pillow is missing";
    const std::string dir = process::temp_dir();
    const convert_test::Source source = convert_test::pattern(40, 30, 200, 5);
    const convert_test::Source few = convert_test::pattern(16, 8, 4, 6);
    std::vector<std::string> args = {"--info", "--range", "3-9:12"};
    for (const char* format : {"gif", "gif-interlaced", "png", "png-trns", "png-rgb", "png-grey"}) {
        args.push_back(std::string(format) + (std::string(format).rfind("gif", 0) == 0 ? ".gif" : ".png"));
        convert_test::pillow_encode(source, format, dir + "/" + args.back());
    }
    args.push_back("few.png");
    convert_test::pillow_encode(few, "png", dir + "/few.png");
    const auto expected = linux_player(args, dir);
    const auto got = windows_player(args, dir);
    ASSERT_EQ(expected.status, 0) << expected.err;
    EXPECT_EQ(wine::unix_text(got.out), expected.out);
    EXPECT_EQ(wine::unix_text(got.err), "");
    EXPECT_EQ(got.status, 0);

    // Half transparent over black: more than 256 colours.
    convert_test::pillow_encode(convert_test::pattern(40, 30, 256, 7), "png-rgba", dir + "/many.png");
    EXPECT_EQ(linux_player({"--info", "many.png"}, dir).status, 0);
    const auto refused = windows_player({"--info", "many.png"}, dir);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(wine::unix_text(refused.err),
              "many.png: the picture has more than 256 colours, and the Windows programs do not reduce colours\n");
}

TEST(WindowsPlayer, FilesItCannotReadGetTheLinuxBuildsLines) {
    const std::string dir = process::temp_dir();
    fixture::write_file(dir + "/junk.lbm", {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'J', 'U', 'N', 'K'});
    fixture::write_file(dir + "/picture.gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'});
    fixture::write_file(dir + "/cut.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H'});
    std::filesystem::create_directory(dir + "/folder");
    struct Case {
        std::vector<std::string> args;
        bool same_as_linux;
        std::string err;  // when not the same: the Windows build's own line
    };
    const Case cases[] = {
        {{"--info", "missing.lbm"}, true, ""},
        {{"--info", "junk.lbm"}, true, ""},
        {{"--info", "folder"}, true, ""},
        {{"--speed", "9", "junk.lbm"}, true, ""},
        {{"--bogus"}, true, ""},
        {{"--info", "picture.gif"}, true, ""},
        // The system's codec says less than libpng.
        {{"--info", "cut.png"}, false, "cut.png: PNG: the file could not be read\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const auto got = windows_player(c.args, dir);
        EXPECT_EQ(got.status, 1);
        if (c.same_as_linux) {
            const auto expected = linux_player(c.args, dir);
            EXPECT_EQ(wine::unix_text(got.err), expected.err);
            EXPECT_EQ(got.status, expected.status);
        } else {
            EXPECT_EQ(wine::unix_text(got.err), c.err);
        }
    }
}

// A windowed program still gives a prompt its text and status: started by
// a command line of cmd, as a prompt or a batch file starts it, as when
// started with its output in a pipe.
TEST(WindowsPlayer, APromptGetsTheTextAndStatusOfTheWindowedPlayer) {
    const std::string dir = process::temp_dir();
    std::string program = "Z:" + wine::player_path();
    std::replace(program.begin(), program.end(), '/', '\\');
    const std::vector<std::string> cases[] = {{"--version"}, {"--info", "missing.lbm"}, {"--bogus"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        const auto expected = linux_player(args, dir);
        std::vector<std::string> argv = {"cmd", "/c", program};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto got = wine::run({.argv = argv, .cwd = dir});
        EXPECT_EQ(wine::unix_text(got.out), expected.out);
        EXPECT_EQ(wine::unix_text(got.err), expected.err);
        EXPECT_EQ(got.status, expected.status);
    }
}

// The help lists what Windows has: the Linux build's help but for the lines
// of this table (a Linux line, and the Windows build's in its place or
// nothing).
TEST(WindowsPlayer, TheHelpIsTheLinuxBuildsButForWhatWindowsHasNot) {
    const wine::LineChange changes[] = {
        {"  --root              draw in the window of XSCREENSAVER_WINDOW, or the root window", nullptr},
        {"  --window-id ID      draw in that X window (decimal or 0x hex); no keys then", nullptr},
    };
    const std::string dir = process::temp_dir();
    const auto expected = linux_player({"--help"}, dir);
    const auto got = windows_player({"--help"}, dir);
    ASSERT_EQ(expected.status, 0);
    EXPECT_EQ(got.status, 0);
    std::vector<std::string> unused;
    EXPECT_EQ(wine::unix_text(got.out), wine::windows_text(expected.out, changes, &unused));
    // Each line of the table is the Linux build's still.
    EXPECT_EQ(unused, std::vector<std::string>{});
}

// The picture's pixels as the screen shows them, each read at the middle of
// its place.
play_test::Seen sample(const xtest::Image& shot, const xtest::Rect& place, const play_test::TestScene& scene) {
    play_test::Seen seen;
    for (int y = 0; y < scene.height; ++y) {
        // The half steps aim at the middle of each scaled pixel, away from edges where rounding
        // could pick up a neighbour. With 64 columns over 640 screen pixels, column 0 is read at 5
        // and column 63 at 635. The result runs row by row.
        for (int x = 0; x < scene.width; ++x) {
            seen.push_back(shot.at(place.x + static_cast<int>((x + 0.5) * place.width / scene.width),
                                   place.y + static_cast<int>((y + 0.5) * place.height / scene.height)));
        }
    }
    return seen;
}

TEST(WindowsPlayer, SpaceStopsTheFullScreenPictureAtOneMomentOfEveryRangeAndFKeepsItInAWindow) {
    if (!iff::have_ppmtoilbm()) GTEST_SKIP() << "netpbm's ppmtoilbm is not installed";
    xtest::XServer x(wine::display());
    ASSERT_TRUE(x.ok());
    const std::string dir = process::temp_dir();
    const play_test::TestScene scene = play_test::banded_scene();
    const std::string file = play_test::write_scene(scene, dir, "scene.lbm");
    auto playing = std::async(std::launch::async, [&] { return windows_player({"--seconds", "60", file}, dir, {}, 90); });
    const auto window = x.wait_for_window("scene.lbm - Tintwave", 30);
    ASSERT_TRUE(window) << "no window";
    const xtest::Rect inside = x.window_rect(*window);
    EXPECT_EQ(inside.width, x.width());
    EXPECT_EQ(inside.height, x.height());
    // The scene's 64 x 48 pixels are 1 : 2, so the picture is 2 : 3.
    const ScreenPlace at = fit_picture(x.width(), x.height(), ScreenAspect{2, 3});
    const xtest::Rect place = {at.x, at.y, at.width, at.height};
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_TRUE(x.type_keys({"space"}));
    // Once stopped, two shots a while apart agree.
    play_test::Seen seen = sample(x.screenshot(inside), place, scene);
    bool still = false;
    for (int k = 0; k < 60 && !still; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        play_test::Seen now = sample(x.screenshot(inside), place, scene);
        still = now == seen;
        seen = std::move(now);
    }
    EXPECT_TRUE(still) << "the picture never stood still";
    const std::vector<double> times = play_test::times_showing(scene, seen, false, 40);
    EXPECT_FALSE(times.empty()) << "the screen shows a state the scene is in at no time";
    if (!times.empty()) {
        EXPECT_GE(times.back(), 1.5) << "stopped before it had played";
    }
    // The bars beside the picture are black.
    const xtest::Image shot = x.screenshot(inside);
    long lit = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int px = 0; px < shot.width; ++px) {
            const bool near = px >= place.x - 1 && px <= place.x + place.width && y >= place.y - 1 &&
                              y <= place.y + place.height;
            if (!near && shot.at(px, y) != 0) ++lit;
        }
    }
    EXPECT_EQ(lit, 0);
    // F, still stopped, into a window: the same moment, drawn at the
    // window's size from the colours taken since the picture was laid out.
    ASSERT_TRUE(x.type_keys({"f"}));
    play_test::Seen windowed;
    for (int k = 0; k < 50 && windowed != seen; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto now_window = x.wait_for_window("scene.lbm - Tintwave", 5);
        if (!now_window) continue;
        const xtest::Rect client = x.window_rect(*now_window);
        if (client.width == x.width()) continue;
        const ScreenPlace in_window = fit_picture(client.width, client.height, ScreenAspect{2, 3});
        windowed = sample(x.screenshot(client), {in_window.x, in_window.y, in_window.width, in_window.height}, scene);
    }
    EXPECT_TRUE(windowed == seen) << "the window shows another moment than full screen did";
    ASSERT_TRUE(x.type_keys({"q"}));
    ASSERT_EQ(playing.wait_for(std::chrono::seconds(15)), std::future_status::ready) << "Q did not end it";
    const process::Result result = playing.get();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(x.window_exists("scene.lbm - Tintwave"));
}

}  // namespace

namespace {

// A key's line in the GDI window, as on Linux: over the foot of the
// picture, centred, the picture darkened under white text, for 2 s; then
// the picture is as it was, untouched beyond the line's box.
TEST(WindowsPlayer, AKeysLineShowsAtTheFootOfThePictureForTwoSeconds) {
    if (!iff::have_ppmtoilbm()) GTEST_SKIP() << "netpbm's ppmtoilbm is not installed";
    xtest::XServer x(wine::display());
    ASSERT_TRUE(x.ok());
    const std::string dir = process::temp_dir();
    const play_test::TestScene scene = play_test::banded_scene();
    const std::string file = play_test::write_scene(scene, dir, "line.lbm");
    auto playing = std::async(std::launch::async, [&] { return windows_player({"--seconds", "60", file}, dir, {}, 90); });
    const auto window = x.wait_for_window("line.lbm - Tintwave", 30);
    ASSERT_TRUE(window) << "no window";
    const xtest::Rect inside = x.window_rect(*window);
    const ScreenPlace at = fit_picture(inside.width, inside.height, ScreenAspect{2, 3});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Space stops the picture; + then says the new speed. The screen is
    // watched until the line comes and until it goes again, however slowly
    // the machine draws.
    ASSERT_TRUE(x.type_keys({"space"}));
    // The picture stopped: two looks a moment apart agree.
    xtest::Image without = x.screenshot(inside);
    for (int k = 0; k < 50; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        xtest::Image again = x.screenshot(inside);
        if (again.rgb == without.rgb) break;
        without = std::move(again);
    }
    ASSERT_TRUE(x.type_keys({"plus"}));
    const auto shown = std::chrono::steady_clock::now();
    const auto watch = [&](bool line_wanted, double timeout_s) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
        for (;;) {
            xtest::Image now = x.screenshot(inside);
            if ((now.rgb != without.rgb) == line_wanted || std::chrono::steady_clock::now() > until) return now;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    };
    const xtest::Image with_line = watch(true, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const xtest::Image gone = watch(false, 10);
    const auto lasted = std::chrono::steady_clock::now() - shown;
    EXPECT_EQ(gone.rgb, without.rgb) << "the line stayed, or the picture did not come back as it was";
    EXPECT_GE(lasted, std::chrono::milliseconds(1900)) << "the line went before 2 s";
    // Where the two differ: the line's box.
    int left = inside.width, right = -1, top = inside.height, bottom = -1;
    long white = 0;
    for (int y = 0; y < inside.height; ++y) {
        for (int px = 0; px < inside.width; ++px) {
            if (with_line.at(px, y) == without.at(px, y)) continue;
            left = std::min(left, px);
            right = std::max(right, px);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            white += with_line.at(px, y) == 0xFFFFFF;
        }
    }
    ASSERT_GE(right, 0) << "no line was shown";
    const int size = std::clamp(at.height / 20, 12, 64);
    EXPECT_GT(white, 0) << "no white text";
    EXPECT_LE(std::abs((left + right + 1) - (2 * at.x + at.width)), 2) << "not centred";
    EXPECT_GE(top, at.y + at.height * 3 / 4) << "not at the foot of the picture";
    EXPECT_LE(bottom, at.y + at.height - size / 2) << "not above the picture's edge";
    EXPECT_GE(bottom - top + 1, size) << "shorter than its text";
    // Inside the box but away from the text, the picture darkened to a third.
    const uint32_t under = without.at(left + 1, top + 1);
    const uint32_t dark = with_line.at(left + 1, top + 1);
    for (int shift : {16, 8, 0}) {
        EXPECT_NEAR(static_cast<int>(dark >> shift & 0xFF), static_cast<int>((under >> shift & 0xFF) * 85 / 255), 1);
    }
    ASSERT_TRUE(x.type_keys({"q"}));
    ASSERT_EQ(playing.wait_for(std::chrono::seconds(15)), std::future_status::ready) << "Q did not end it";
    EXPECT_EQ(playing.get().status, 0);
}

}  // namespace
