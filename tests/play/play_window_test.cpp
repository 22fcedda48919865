// SPDX-License-Identifier: MIT
// The player's window under a private X server: the picture in its own
// shape with black bars, its colours at the moments the keys stop it, as an
// independent model of the stepping says (without and with blend, at the
// speeds the keys set), and the keys that pick files, switch to full screen
// and end.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <future>
#include <thread>

#include "tests/play/play_scenes.h"
#include "tests/support/fixture.h"
#include "tests/support/x_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using play_test::TestScene;

#define REQUIRE_TOOLS()                                                            \
    if (!xtest::xvfb_installed()) GTEST_SKIP() << "Xvfb is not installed";         \
    if (!iff::have_ppmtoilbm()) GTEST_SKIP() << "netpbm's ppmtoilbm is not installed"

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The player on files, running while the test looks at it.
class Playing {
public:
    Playing(xtest::XServer& x, const std::string& display, const std::string& render,
            const std::vector<std::string>& args, std::map<std::string, std::string> env = {})
        : x_(x), started_(Clock::now()) {
        std::vector<std::string> argv = {play_test::player_path()};
        argv.insert(argv.end(), args.begin(), args.end());
        env.insert({{"DISPLAY", x.name()},
                    {"TINTWAVE_DISPLAY", display},
                    {"TINTWAVE_RENDER", render},
                    {"LP_NUM_THREADS", "2"}});
        process::Command command = {.argv = argv,
                                    .env = env,
                                    .unset_env = {"WAYLAND_DISPLAY", "TINTWAVE_MESSAGES"},
                                    .timeout_s = 90};
        result_ = std::async(std::launch::async, [command] { return process::run(command); });
    }
    ~Playing() {
        if (result_.valid()) {
            x_.type_keys({"Escape"});
            result_.wait();
        }
    }
    std::optional<process::Result> ended(double timeout_s = 10) {
        if (result_.wait_for(std::chrono::duration<double>(timeout_s)) != std::future_status::ready) return {};
        return result_.get();
    }
    Clock::time_point started() const { return started_; }

private:
    xtest::XServer& x_;
    Clock::time_point started_;
    std::future<process::Result> result_;
};

// The picture's pixels as the screen shows them, each read at the middle of
// its place; and whether everything around the place is black.
play_test::Seen sample(const xtest::Image& shot, const xtest::Rect& place, const TestScene& scene) {
    play_test::Seen seen;
    for (int y = 0; y < scene.height; ++y) {
        for (int x = 0; x < scene.width; ++x) {
            seen.push_back(shot.at(place.x + static_cast<int>((x + 0.5) * place.width / scene.width),
                                   place.y + static_cast<int>((y + 0.5) * place.height / scene.height)));
        }
    }
    return seen;
}

long lit_outside(const xtest::Image& shot, const xtest::Rect& place) {
    long lit = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const bool near = x >= place.x - 1 && x <= place.x + place.width && y >= place.y - 1 &&
                              y <= place.y + place.height;
            if (!near && shot.at(x, y) != 0) ++lit;
        }
    }
    return lit;
}

// When the keys were last typed: the on-screen line they bring stays over
// the picture for two seconds.
Clock::time_point last_key;

// What the screen shows once it stands still (two shots a while apart
// agree), and the on-screen line of the last key has gone.
play_test::Seen still_picture(xtest::XServer& x, const xtest::Rect& place, const TestScene& scene) {
    std::this_thread::sleep_until(last_key + std::chrono::milliseconds(2300));
    play_test::Seen last = sample(x.screenshot(), place, scene);
    for (int k = 0; k < 100; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        play_test::Seen now = sample(x.screenshot(), place, scene);
        if (now == last) return now;
        last = std::move(now);
    }
    ADD_FAILURE() << "the picture never stood still";
    return last;
}

struct Span {
    double low, high;
};

// The scene times at which the still picture can stand; a failure when none.
Span times_of(const play_test::Seen& seen, const TestScene& scene, bool blend, double until) {
    const std::vector<double> times = play_test::times_showing(scene, seen, blend, until);
    EXPECT_FALSE(times.empty()) << "the screen shows a state the scene is in at no time" << (blend ? " (blend)" : "");
    return times.empty() ? Span{-1, -1} : Span{times.front(), times.back()};
}

// Waits up to a second for done.
bool wait_a_second(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Types a key and says when, before and after.
Span type(xtest::XServer& x, const std::vector<std::string>& keys, Clock::time_point start) {
    const double before = seconds_since(start);
    EXPECT_TRUE(x.type_keys(keys));
    last_key = Clock::now();
    return {before, seconds_since(start)};
}

class PlayWindow : public testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Paths, PlayWindow, testing::Values("software", "gpu"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// Full screen on a screen wider than the picture's 2:3: bars left and
// right. Space stops the motion where it stands, B blends the colours of
// that moment, + and - change the speed (clamped to 8 and 1/8 times), and
// every still picture is one the model shows at a time that fits when it
// was stopped.
TEST_P(PlayWindow, ThePictureStandsAsTheModelSaysAtTheMomentsTheKeysStopIt) {
    REQUIRE_TOOLS();
    xtest::XServer x(1000, 600);
    ASSERT_TRUE(x.ok());
    const std::string dir = process::temp_dir();
    const TestScene scene = play_test::banded_scene();
    const std::string file = play_test::write_scene(scene, dir, "scene.lbm");
    Playing playing(x, "fullscreen", GetParam(), {"--seconds", "80", file});
    const auto start = playing.started();
    ASSERT_TRUE(x.wait_for_window("scene.lbm - Tintwave", 20));
    const xtest::Rect place = {300, 0, 400, 600};  // 2 : 3, centred
    const double shown = seconds_since(start);
    std::this_thread::sleep_for(std::chrono::seconds(2));

    // Stopped after at least 2 s of showing.
    const Span paused = type(x, {"space"}, start);
    const xtest::Image shot = x.screenshot();
    EXPECT_EQ(lit_outside(shot, place), 0);
    const Span first = times_of(still_picture(x, place, scene), scene, false, 30);
    EXPECT_GE(first.low + 0.001, 2.0 - 0.01) << "shown at " << shown;
    EXPECT_LE(first.low, paused.high + 0.2);

    // Blend, still stopped: the same moment, now seen finer.
    type(x, {"b"}, start);
    const Span blended = times_of(still_picture(x, place, scene), scene, true, 30);
    EXPECT_LE(std::max(first.low, blended.low), std::min(first.high, blended.high) + 0.002)
        << "blend moved the time: " << first.low << ".." << first.high << " against " << blended.low << ".."
        << blended.high;

    // Eight times as fast (twelve presses, no further), about a second.
    type(x, std::vector<std::string>(12, "plus"), start);
    const Span resumed = type(x, {"space"}, start);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Span stopped = type(x, {"space"}, start);
    const Span fast = times_of(still_picture(x, place, scene), scene, true, 40);
    const double latency = 0.15;
    EXPECT_GE(fast.high - blended.low, 8 * (stopped.low - resumed.high - latency));
    EXPECT_LE(fast.low - blended.high, 8 * (stopped.high - resumed.low + latency));

    // An eighth as fast (at most), 1.6 s.
    type(x, std::vector<std::string>(30, "minus"), start);
    const Span resumed_slow = type(x, {"space"}, start);
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    const Span stopped_slow = type(x, {"space"}, start);
    const Span slow = times_of(still_picture(x, place, scene), scene, true, 40);
    EXPECT_GE(slow.high - fast.low, (stopped_slow.low - resumed_slow.high - latency) / 8);
    EXPECT_LE(slow.low - fast.high, (stopped_slow.high - resumed_slow.low + latency) / 8);

    type(x, {"q"}, start);
    const auto result = playing.ended();
    ASSERT_TRUE(result) << "Q did not end the showing";
    EXPECT_EQ(result->status, 0) << result->err;
    EXPECT_EQ(result->err, "");
    EXPECT_FALSE(x.window_exists("scene.lbm - Tintwave"));
}

// Two good files with a missing one between them: the window takes the
// picture's shape, the keys go from file to file (the missing one is not
// among them), each new file starts from its time 0, F goes to full screen
// and back, Esc ends, and the missing file makes the status 1.
TEST(PlayWindowKeys, PickFilesSwitchToFullScreenAndEnd) {
    REQUIRE_TOOLS();
    xtest::XServer x(1024, 768);
    ASSERT_TRUE(x.ok());
    const std::string dir = process::temp_dir();
    const TestScene other = play_test::banded_scene(1);
    const std::vector<std::string> files = {play_test::write_scene(play_test::banded_scene(), dir, "scene.lbm"),
                                            dir + "/missing.lbm", play_test::write_scene(other, dir, "other.lbm")};
    Playing playing(x, "window", "software", files);
    const auto window = x.wait_for_window("scene.lbm - Tintwave", 20);
    ASSERT_TRUE(window);
    const xtest::Rect inside = x.window_rect(*window);
    EXPECT_EQ(inside.width, 480);  // 2 : 3 in the initial 960 x 720
    EXPECT_EQ(inside.height, 720);

    const struct {
        std::vector<std::string> keys;
        const char* shows;
    } steps[] = {
        {{"n"}, "other.lbm"}, {{"n"}, "scene.lbm"}, {{"p"}, "other.lbm"}, {{"1"}, "scene.lbm"},
        {{"Next"}, "other.lbm"}, {{"Prior"}, "scene.lbm"}, {{"2"}, "other.lbm"}, {{"3"}, "other.lbm"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.keys[0]);
        ASSERT_TRUE(x.type_keys(step.keys));
        EXPECT_TRUE(x.wait_for_window(std::string(step.shows) + " - Tintwave", 10));
    }
    // The file picked last started from its time 0.
    const auto picked = Clock::now();
    x.type_keys({"space"});
    last_key = picked;
    const xtest::Rect place = x.window_rect(*window);
    const Span t = times_of(still_picture(x, {place.x, place.y, place.width, place.height}, other), other, false, 30);
    EXPECT_LE(t.low, seconds_since(picked) + 0.1);

    const auto reaches = [&](int width, int height) {
        for (int k = 0; k < 100; ++k) {
            const xtest::Rect now = x.window_rect(*window);
            if (now.width == width && now.height == height) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    ASSERT_TRUE(x.type_keys({"f"}));
    EXPECT_TRUE(reaches(1024, 768)) << "F did not go to full screen";
    ASSERT_TRUE(x.type_keys({"f"}));
    EXPECT_TRUE(reaches(480, 720)) << "F did not go back to the window";

    ASSERT_TRUE(x.type_keys({"Escape"}));
    const auto result = playing.ended();
    ASSERT_TRUE(result) << "Esc did not end the showing";
    EXPECT_EQ(result->status, 1);
    EXPECT_EQ(result->err, files[1] + ": No such file or directory\n");
    EXPECT_FALSE(x.window_exists("other.lbm - Tintwave"));
}

class PlayWindowLine : public testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Paths, PlayWindowLine, testing::Values("software", "gpu", "full"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// While the picture stands still, + changes nothing on it but brings the
// on-screen line: white text on a box centred at the bottom of the
// picture, still there after a second and a half; after two seconds the
// picture is back exactly as it was, the line's box included.
TEST_P(PlayWindowLine, AKeysLineStaysTwoSecondsAndLeavesThePictureAsItWas) {
    REQUIRE_TOOLS();
    xtest::XServer x(1000, 600);
    ASSERT_TRUE(x.ok());
    const std::string dir = process::temp_dir();
    const TestScene scene = play_test::banded_scene();
    Playing playing(x, "fullscreen", GetParam(), {"--seconds", "40", play_test::write_scene(scene, dir, "scene.lbm")});
    ASSERT_TRUE(x.wait_for_window("scene.lbm - Tintwave", 20));
    const xtest::Rect place = {300, 0, 400, 600};
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(x.type_keys({"space"}));
    last_key = Clock::now();
    still_picture(x, place, scene);
    const xtest::Image before = x.screenshot();

    ASSERT_TRUE(x.type_keys({"plus"}));
    const auto typed = Clock::now();
    xtest::Image during;
    ASSERT_TRUE(wait_a_second([&] {
        during = x.screenshot();
        return during.rgb != before.rgb;
    })) << "no line came";
    // What changed: a box at the bottom centre of the picture, with white
    // text in it.
    int left = x.width(), right = -1, top = x.height(), bottom = -1;
    long white = 0;
    for (int y = 0; y < during.height; ++y) {
        for (int xx = 0; xx < during.width; ++xx) {
            if (during.at(xx, y) == before.at(xx, y)) continue;
            left = std::min(left, xx);
            right = std::max(right, xx);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            if (during.at(xx, y) == 0xFFFFFF) ++white;
        }
    }
    EXPECT_GT(white, 100);
    EXPECT_GE(left, place.x);
    EXPECT_LT(right, place.x + place.width);
    EXPECT_GT(top, place.y + place.height * 3 / 4);
    EXPECT_LT(bottom, place.y + place.height);
    EXPECT_LE(std::abs(left + right - 2 * (place.x + place.width / 2)), 2);

    std::this_thread::sleep_until(typed + std::chrono::milliseconds(1500));
    EXPECT_NE(x.screenshot().rgb, before.rgb) << "the line went before two seconds";
    std::this_thread::sleep_until(typed + std::chrono::milliseconds(2400));
    EXPECT_EQ(x.screenshot().rgb, before.rgb) << "the line did not go, or left its box behind";
}

// The day scene's pixels as the screen shows them once it stands still and
// the line has gone.
std::vector<uint32_t> still_day(xtest::XServer& x, const xtest::Rect& place, const play_test::DayScene& scene) {
    TestScene size;
    size.width = scene.width;
    size.height = scene.height;
    return still_picture(x, place, size);
}

int64_t seconds_of_day_utc() {
    const time_t now = std::time(nullptr);
    return static_cast<int64_t>(now % 86400);
}

// A worlds file in a window, from --time 06:00 at the day's own pace:
// Space stops it at that time; > < . , move the stopped day by hours and
// five minutes; W and Space run it at a whole day in two minutes for about
// a second; T brings back the wall clock's time (UTC here). Every still
// picture is the model's at a time of day that fits, and its cycles turn
// the colours the day mixed.
TEST(PlayWindowDay, TheTimeOfDayAndItsKeysAsTheModelSays) {
    REQUIRE_TOOLS();
    xtest::XServer x(1000, 600);
    ASSERT_TRUE(x.ok());
    const std::string dir = process::temp_dir();
    const play_test::DayScene scene;
    const std::string file = dir + "/world.json";
    const std::string text = scene.json();
    fixture::write_file(file, std::vector<uint8_t>(text.begin(), text.end()));
    std::vector<std::string> args = {"--time", "06:00", "--seconds", "80", file};
    Playing playing(x, "fullscreen", "software", args, {{"TZ", "UTC"}});
    const auto start = playing.started();
    ASSERT_TRUE(x.wait_for_window("world.json - Tintwave", 20));
    const xtest::Rect place = {0, 50, 1000, 500};  // 2 : 1, centred
    const Span paused = type(x, {"space"}, start);
    const std::vector<int64_t> first = scene.times_of_day(still_day(x, place, scene), 6 * 3600,
                                                          6 * 3600 + static_cast<int64_t>(paused.high) + 2);
    ASSERT_FALSE(first.empty()) << "not the day at 06:00";
    const int64_t at = first.front();

    const struct {
        std::vector<std::string> keys;
        int64_t moved;  // seconds from the first still picture
    } steps[] = {
        {{"greater", "greater", "comma"}, 2 * 3600 - 300},
        {{"less", "less", "less", "period", "period"}, -3600 + 300},
        // Back round midnight, into the fade of the day before.
        {{"less", "less", "less", "less", "less", "less"}, -7 * 3600 + 300},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.keys[0]);
        type(x, step.keys, start);
        const std::vector<uint32_t> seen = still_day(x, place, scene);
        EXPECT_FALSE(scene.times_of_day(seen, at + step.moved, first.back() + step.moved).empty());
    }
    // A whole day in two minutes, about a second: some twelve minutes on.
    const int64_t before = at - 7 * 3600 + 300;
    type(x, {"w"}, start);
    const Span resumed = type(x, {"space"}, start);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Span stopped = type(x, {"space"}, start);
    const double latency = 0.15;
    const auto low = static_cast<int64_t>(720 * (stopped.low - resumed.high - latency));
    const auto high = static_cast<int64_t>(720 * (stopped.high - resumed.low + latency)) + 1;
    const std::vector<uint32_t> fast = still_day(x, place, scene);
    EXPECT_FALSE(scene.times_of_day(fast, before + low, first.back() - 7 * 3600 + 300 + high).empty())
        << "not " << low << " to " << high << " s on";
    // T: the wall clock's time of day, stopped still.
    const int64_t wall_before = seconds_of_day_utc();
    type(x, {"t"}, start);
    const int64_t wall_after = seconds_of_day_utc() + 1;
    EXPECT_FALSE(scene.times_of_day(still_day(x, place, scene), wall_before, wall_after).empty());

    type(x, {"q"}, start);
    const auto result = playing.ended();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 0) << result->err;
}

TEST(PlayWindowKeys, ClosingTheWindowEndsTheShowingWithStatusZero) {
    REQUIRE_TOOLS();
    xtest::XServer x(1024, 768);
    ASSERT_TRUE(x.ok());
    const std::string dir = process::temp_dir();
    Playing playing(x, "window", "software", {play_test::write_scene(play_test::banded_scene(), dir, "scene.lbm")});
    const auto window = x.wait_for_window("scene.lbm - Tintwave", 20);
    ASSERT_TRUE(window);
    x.close_window(*window);
    const auto result = playing.ended();
    ASSERT_TRUE(result) << "closing the window did not end the showing";
    EXPECT_EQ(result->status, 0) << result->err;
    EXPECT_EQ(result->signal, 0);
    EXPECT_FALSE(x.window_exists("scene.lbm - Tintwave"));
}

}  // namespace
