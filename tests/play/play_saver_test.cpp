// SPDX-License-Identifier: MIT
// The player as a screen saver's program: drawing in a window another
// program made (its shape kept as the window's size changes, status 1 when
// the window is missing or goes away), going on to the next file on time,
// directories of files, and the shuffled order.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include "tests/play/play_scenes.h"
#include "tests/support/x_server.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the others.
#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;
using play_test::TestScene;

#define REQUIRE_TOOLS()                                                            \
    if (!xtest::xvfb_installed()) GTEST_SKIP() << "Xvfb is not installed";         \
    if (!iff::have_ppmtoilbm()) GTEST_SKIP() << "netpbm's ppmtoilbm is not installed"

std::string hex(unsigned long window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

// The banded scene standing still (no ranges): its colours are the
// palette's, so a screenshot tells where each pixel went.
TestScene still_scene(int variant = 0) {
    TestScene scene = play_test::banded_scene(variant);
    scene.ranges.clear();
    return scene;
}

// One colour all over, for telling files apart at a glance.
TestScene plain_scene(const iff::Colour& colour) {
    TestScene scene = still_scene();
    scene.palette[0] = colour;
    scene.pixels.assign(scene.pixels.size(), 0);
    return scene;
}

// A window of the test's own, as a screen saver makes one for its program:
// white, so that what the player does not draw shows.
class OwnWindow {
public:
    OwnWindow(const xtest::XServer& x, int width, int height) : display_(XOpenDisplay(x.name().c_str())) {
        if (!display_) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 20, 10, width, height, 0, 0,
                                      WhitePixel(display_, DefaultScreen(display_)));
        XMapWindow(display_, window_);
        XSync(display_, False);
    }
    ~OwnWindow() {
        if (!display_) return;
        if (window_) XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    bool ok() const { return display_ && window_; }
    unsigned long id() const { return window_; }
    xtest::Rect rect() const {
        XWindowAttributes attributes;
        XGetWindowAttributes(display_, window_, &attributes);
        return {attributes.x, attributes.y, attributes.width, attributes.height};
    }
    void resize(int width, int height) {
        XResizeWindow(display_, window_, width, height);
        XSync(display_, False);
    }
    void destroy() {
        XDestroyWindow(display_, window_);
        XSync(display_, False);
        window_ = 0;
    }

private:
    Display* display_;
    Window window_ = 0;
};

// The player running in the background while the test looks.
class Playing {
public:
    Playing(const xtest::XServer& x, const std::vector<std::string>& args, std::map<std::string, std::string> env = {})
        : started_(Clock::now()) {
        std::vector<std::string> argv = {play_test::player_path()};
        argv.insert(argv.end(), args.begin(), args.end());
        env["DISPLAY"] = x.name();
        env.emplace("LP_NUM_THREADS", "2");
        const process::Command command = {.argv = argv,
                                          .env = env,
                                          .unset_env = {"WAYLAND_DISPLAY", "TINTWAVE_MESSAGES", "XSCREENSAVER_WINDOW"},
                                          .timeout_s = 60};
        result_ = std::async(std::launch::async, [command] { return process::run(command); });
    }
    std::optional<process::Result> ended(double timeout_s) {
        if (result_.wait_for(std::chrono::duration<double>(timeout_s)) != std::future_status::ready) return {};
        return result_.get();
    }
    double seconds() const { return std::chrono::duration<double>(Clock::now() - started_).count(); }

private:
    Clock::time_point started_;
    std::future<process::Result> result_;
};

// Where a picture of shape aspect_w : aspect_h goes in a window: as large as
// fits, centred.
xtest::Rect place_in(const xtest::Rect& window, int aspect_w, int aspect_h) {
    int width = window.width;
    int height = window.width * aspect_h / aspect_w;
    if (height > window.height) {
        height = window.height;
        width = window.height * aspect_w / aspect_h;
    }
    return {window.x + (window.width - width) / 2, window.y + (window.height - height) / 2, width, height};
}

// Whether the window shows the still scene in its place, with black around
// it: every picture pixel read at the middle of where it is shown, every
// window pixel farther than one pixel from the place black.
bool shows(const xtest::Image& shot, const xtest::Rect& window, const xtest::Rect& place, const TestScene& scene,
           std::string* why) {
    for (int y = 0; y < scene.height; ++y) {
        for (int x = 0; x < scene.width; ++x) {
            const int sx = place.x - window.x + static_cast<int>((x + 0.5) * place.width / scene.width);
            const int sy = place.y - window.y + static_cast<int>((y + 0.5) * place.height / scene.height);
            if (shot.at(sx, sy) != scene.colour(scene.pixels[static_cast<size_t>(y) * scene.width + x])) {
                *why = "picture pixel " + std::to_string(x) + "," + std::to_string(y) + " is " + hex(shot.at(sx, sy));
                return false;
            }
        }
    }
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const int wx = window.x + x;
            const int wy = window.y + y;
            const bool near = wx >= place.x - 1 && wx <= place.x + place.width && wy >= place.y - 1 &&
                              wy <= place.y + place.height;
            if (!near && shot.at(x, y) != 0) {
                *why = "bar pixel " + std::to_string(x) + "," + std::to_string(y) + " is " + hex(shot.at(x, y));
                return false;
            }
        }
    }
    return true;
}

// Waits up to timeout_s for the window to show the scene in its place.
::testing::AssertionResult comes_to_show(xtest::XServer& x, const OwnWindow& window, const TestScene& scene,
                                         double timeout_s) {
    const xtest::Rect rect = window.rect();
    // The banded scene's pixels are 1 : 2.
    const xtest::Rect place = place_in(rect, scene.width, scene.height * 2);
    std::string why;
    const auto until = Clock::now() + std::chrono::duration<double>(timeout_s);
    while (Clock::now() < until) {
        if (shows(x.screenshot(rect), rect, place, scene, &why)) return ::testing::AssertionSuccess();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return ::testing::AssertionFailure() << "in " << rect.width << " x " << rect.height << ": " << why;
}

class PlaySaverWindow : public testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Paths, PlaySaverWindow, testing::Values("software", "gpu"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// A window of the test's: the picture in its 2 : 3 shape with black bars,
// at its first size, taller and then wider; nothing of it outside its
// window; the window destroyed under it ends the player with one line and
// status 1.
TEST_P(PlaySaverWindow, FillsAForeignWindowFollowsItsSizeAndEndsWhenItGoes) {
    REQUIRE_TOOLS();
    xtest::XServer x(640, 480);
    ASSERT_TRUE(x.ok());
    OwnWindow window(x, 300, 300);
    ASSERT_TRUE(window.ok());
    const std::string dir = process::temp_dir();
    const TestScene scene = still_scene();
    const std::string file = play_test::write_scene(scene, dir, "scene.lbm");
    Playing playing(x, {"--window-id", hex(window.id()), "--seconds", "40", file}, {{"TINTWAVE_RENDER", GetParam()}});

    EXPECT_TRUE(comes_to_show(x, window, scene, 15));
    window.resize(200, 420);
    EXPECT_TRUE(comes_to_show(x, window, scene, 5));
    window.resize(500, 150);
    EXPECT_TRUE(comes_to_show(x, window, scene, 5));
    // The desktop outside the window stays as it was (Xvfb's black).
    const xtest::Image whole = x.screenshot();
    const xtest::Rect rect = window.rect();
    long lit = 0;
    for (int y = 0; y < whole.height; ++y) {
        for (int x_ = 0; x_ < whole.width; ++x_) {
            const bool inside = x_ >= rect.x && x_ < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
            if (!inside && whole.at(x_, y) != 0) ++lit;
        }
    }
    EXPECT_EQ(lit, 0);

    const std::string name = hex(window.id());
    window.destroy();
    const auto result = playing.ended(5);
    ASSERT_TRUE(result) << "the player went on without its window";
    EXPECT_EQ(result->status, 1);
    EXPECT_EQ(result->err, "tintwave-play: the window " + name + " went away\n");
}

// --root takes XSCREENSAVER_WINDOW when it is set, as a screen saver
// starts its program, and only the root window without it; SIGTERM, the
// screen saver's way of ending it, ends it at once.
TEST(PlaySaverRoot, TakesTheScreenSaversWindowOrTheRootWindowAndEndsOnSigterm) {
    REQUIRE_TOOLS();
    xtest::XServer x(480, 360);
    ASSERT_TRUE(x.ok());
    OwnWindow window(x, 150, 150);
    ASSERT_TRUE(window.ok());
    const std::string dir = process::temp_dir();
    const TestScene scene = still_scene();
    const std::string file = play_test::write_scene(scene, dir, "scene.lbm");
    {
        Playing playing(x, {"--root", "--seconds", "2", file}, {{"XSCREENSAVER_WINDOW", hex(window.id())}});
        EXPECT_TRUE(comes_to_show(x, window, scene, 15));
        const xtest::Image whole = x.screenshot();
        EXPECT_EQ(whole.at(300, 300), 0u) << "drawn outside the screen saver's window";
        const auto result = playing.ended(10);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 0) << result->err;
    }
    // The root window: the whole screen, 4 : 3, holds the 2 : 3 picture
    // in the middle 240 columns.
    window.destroy();
    const std::string pid_file = dir + "/pid";
    std::vector<std::string> argv = {"/bin/sh", "-c", "echo $$ > " + pid_file + "; exec \"$0\" --root \"$1\"",
                                     play_test::player_path(), file};
    auto result = std::async(std::launch::async, [&] {
        return process::run({.argv = argv,
                             .env = {{"DISPLAY", x.name()}},
                             .unset_env = {"XSCREENSAVER_WINDOW", "TINTWAVE_MESSAGES"},
                             .timeout_s = 30});
    });
    const xtest::Rect screen = {0, 0, 480, 360};
    const xtest::Rect place = {120, 0, 240, 360};
    std::string why;
    bool seen = false;
    for (int k = 0; k < 150 && !seen; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        seen = shows(x.screenshot(), screen, place, scene, &why);
    }
    EXPECT_TRUE(seen) << why;
    std::ifstream pid_in(pid_file);
    pid_t pid = 0;
    ASSERT_TRUE(pid_in >> pid);
    const auto sent = Clock::now();
    kill(pid, SIGTERM);
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - sent).count(), 1.0);
    const process::Result ended = result.get();
    EXPECT_EQ(ended.signal, SIGTERM);
    EXPECT_EQ(ended.err, "");
}

// Windows that cannot be drawn in, and numbers that name none: one line,
// status 1, before anything is shown.
TEST(PlaySaverWindow, BadWindowsGetOneLine) {
    REQUIRE_TOOLS();
    xtest::XServer x(320, 240);
    ASSERT_TRUE(x.ok());
    const std::string dir = process::temp_dir();
    const std::string file = play_test::write_scene(still_scene(), dir, "scene.lbm");
    struct Case {
        std::vector<std::string> args;
        std::string saver_window;  // XSCREENSAVER_WINDOW, or empty
        std::string line;
    } cases[] = {
        {{"--window-id", "0x3ffffe"}, "", "tintwave-play: there is no window 0x3ffffe on the display"},
        {{"--window-id", "4194302"}, "", "tintwave-play: there is no window 0x3ffffe on the display"},
        {{"--root"}, "0x3ffffe", "tintwave-play: there is no window 0x3ffffe on the display"},
        {{"--root"}, "window", "tintwave-play: XSCREENSAVER_WINDOW is not a window's number: window"},
        {{"--window-id", "0"}, "", "tintwave-play: --window-id takes a window's number, decimal or 0x hex, not 0"},
        {{"--window-id", "0x"}, "", "tintwave-play: --window-id takes a window's number, decimal or 0x hex, not 0x"},
        {{"--window-id", "12ab"}, "",
         "tintwave-play: --window-id takes a window's number, decimal or 0x hex, not 12ab"},
        {{"--window-id", "0x100000000"}, "",
         "tintwave-play: --window-id takes a window's number, decimal or 0x hex, not 0x100000000"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(file);
        std::map<std::string, std::string> env = {{"DISPLAY", x.name()}};
        if (!c.saver_window.empty()) env["XSCREENSAVER_WINDOW"] = c.saver_window;
        const process::Result result = play_test::run_player(args, env, 20);
        EXPECT_EQ(result.status, 1) << c.line;
        EXPECT_EQ(result.err, c.line + "\n");
    }
}

// Three files of one colour each, a second apiece: the window shows them
// in turn at whole seconds from the first, and the first again after the
// last.
TEST(PlaySaverNextAfter, GoesOnToTheNextFileEverySeconds) {
    REQUIRE_TOOLS();
    xtest::XServer x(320, 240);
    ASSERT_TRUE(x.ok());
    OwnWindow window(x, 120, 120);
    ASSERT_TRUE(window.ok());
    const std::string dir = process::temp_dir();
    const uint32_t colours[] = {0xff0000, 0x00ff00, 0x0000ff};
    std::vector<std::string> files;
    for (int k = 0; k < 3; ++k) {
        const iff::Colour colour = {static_cast<uint8_t>(colours[k] >> 16), static_cast<uint8_t>(colours[k] >> 8),
                                    static_cast<uint8_t>(colours[k])};
        const char* const names[] = {"f0.lbm", "f1.lbm", "f2.lbm"};
        files.push_back(play_test::write_scene(plain_scene(colour), dir, names[k]));
    }
    std::vector<std::string> args = {"--window-id", hex(window.id()), "--next-after", "1", "--seconds", "6"};
    args.insert(args.end(), files.begin(), files.end());
    Playing playing(x, args);
    // When each colour first shows, from the first shot of the first one.
    const xtest::Rect rect = window.rect();
    const xtest::Rect middle = {rect.x + rect.width / 2, rect.y + rect.height / 2, 1, 1};
    std::vector<std::pair<uint32_t, double>> changes;
    while (playing.seconds() < 6 && changes.size() < 5) {
        const uint32_t seen = x.screenshot(middle).at(0, 0);
        if (seen != 0 && seen != 0xffffff && (changes.empty() || changes.back().first != seen)) {
            changes.push_back({seen, playing.seconds()});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GE(changes.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(changes[k].first, colours[k % 3]) << "change " << k;
        EXPECT_NEAR(changes[k].second - changes[0].second, static_cast<double>(k), 0.25) << "change " << k;
    }
    const auto result = playing.ended(10);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 0) << result->err;
}

// In a window and full screen too: the title names the next file after
// the time.
TEST(PlaySaverNextAfter, WorksInAWindowAndFullScreen) {
    REQUIRE_TOOLS();
    xtest::XServer x(320, 240);
    ASSERT_TRUE(x.ok());
    const std::string dir = process::temp_dir();
    const std::vector<std::string> files = {play_test::write_scene(still_scene(0), dir, "a.lbm"),
                                            play_test::write_scene(still_scene(1), dir, "b.lbm")};
    for (const char* display : {"window", "fullscreen"}) {
        Playing playing(x, {"--next-after", "0.5", "--seconds", "4", files[0], files[1]},
                        {{"TINTWAVE_DISPLAY", display}});
        EXPECT_TRUE(x.wait_for_window("a.lbm - Tintwave", 15)) << display;
        EXPECT_TRUE(x.wait_for_window("b.lbm - Tintwave", 2)) << display;
        const auto result = playing.ended(10);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 0) << result->err;
    }
}

// A directory plays the files in it that the player reads, by name; the
// rest get a line each and make the status 1, dot files and directories in
// it are passed over, and one with nothing in it says so.
TEST(PlayDirectories, PlaysWhatItReadsInNameOrder) {
    REQUIRE_TOOLS();
    const std::string dir = process::temp_dir();
    const std::string good = dir + "/good";
    const std::string empty = dir + "/empty";
    const std::string bad = dir + "/bad";
    for (const std::string& d : {good, empty, bad, good + "/inner"}) ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
    // Made beside, where their makings stay, and moved in.
    const auto put = [&](const TestScene& scene, const std::string& name) {
        const std::string made = play_test::write_scene(scene, dir, name);
        ASSERT_EQ(std::rename(made.c_str(), (good + "/" + name).c_str()), 0);
    };
    put(still_scene(1), "b.lbm");
    put(still_scene(0), "a.lbm");
    put(still_scene(0), ".hidden.lbm");
    std::ofstream(good + "/notes.txt") << "not a picture\n";
    std::ofstream(bad + "/broken.lbm") << "FORM";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> listed;  // the files --info reports, in order
        std::string err;
        int status;
    } cases[] = {
        {{good}, {good + "/a.lbm", good + "/b.lbm"}, good + "/notes.txt: ", 1},
        {{empty}, {}, empty + ": no pictures in this directory\n", 1},
        {{bad, good + "/a.lbm"}, {good + "/a.lbm"}, bad + "/broken.lbm: ", 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--info"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const process::Result result = play_test::run_player(args);
        EXPECT_EQ(result.status, c.status) << c.args[0];
        std::vector<std::string> listed;
        for (size_t at = 0; (at = result.out.find(": ", at)) != std::string::npos;) {
            const size_t line = result.out.rfind('\n', at);
            const size_t begin = line == std::string::npos ? 0 : line + 1;
            if (result.out.compare(begin, dir.size(), dir) == 0) listed.push_back(result.out.substr(begin, at - begin));
            at += 2;
        }
        EXPECT_EQ(listed, c.listed) << c.args[0];
        EXPECT_EQ(result.err.substr(0, c.err.size()), c.err) << c.args[0];
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    // Played, too, with its bad file's line.
    const process::Result played = play_test::run_player({"--seconds", "0.3", good}, {{"TINTWAVE_DISPLAY", "none"}});
    EXPECT_EQ(played.status, 1);
    EXPECT_EQ(played.err.substr(0, (good + "/notes.txt: ").size()), good + "/notes.txt: ");
}

// --shuffle plays every file once in an order of its own: the same files,
// not always in the order given.
TEST(PlayShuffle, PlaysEveryFileInARandomOrder) {
    REQUIRE_TOOLS();
    const std::string dir = process::temp_dir();
    std::vector<std::string> files;
    for (const char* name : {"0.lbm", "1.lbm", "2.lbm", "3.lbm", "4.lbm", "5.lbm", "6.lbm", "7.lbm"}) {
        files.push_back(play_test::write_scene(still_scene(), dir, name));
    }
    std::set<std::vector<std::string>> orders;
    for (int run = 0; run < 4; ++run) {
        std::vector<std::string> args = {"--info", "--shuffle"};
        args.insert(args.end(), files.begin(), files.end());
        const process::Result result = play_test::run_player(args);
        ASSERT_EQ(result.status, 0) << result.err;
        std::vector<std::string> order;
        for (const std::string& file : files) {
            EXPECT_EQ(result.out.find(file + ": "), result.out.rfind(file + ": ")) << file;
        }
        std::vector<std::pair<size_t, std::string>> at;
        for (const std::string& file : files) at.push_back({result.out.find(file + ": "), file});
        std::sort(at.begin(), at.end());
        for (const auto& [where, file] : at) {
            ASSERT_NE(where, std::string::npos) << file;
            order.push_back(file);
        }
        orders.insert(order);
    }
    EXPECT_GT(orders.size(), 1u) << "four shuffles gave one order";
}

}  // namespace
