// SPDX-License-Identifier: MIT
// The program's window under a private X server: what it shows, where, in
// which colours; how keys and the window's close button end or step a
// showing; and that an interrupted showing leaves its terminal as it was.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <thread>

#include "tests/support/fixture.h"
#include "tests/support/process.h"
#include "tests/support/picture_check.h"
#include "tests/support/x_server.h"

namespace {

const char TITLE[] = "Tintwave";
constexpr int CYCLE_START = 200;

struct Screen {
    int width, height;
};
constexpr Screen WIDE = {1000, 600};     // wider than 4:3: bars left and right
constexpr Screen ROOMY = {1024, 768};    // room for the 960 x 720 window
constexpr Screen UHD = {3840, 2160};

// The ways of drawing the window (TINTWAVE_RENDER): each must give the same
// pixels. Under Xvfb the graphics-processor way runs on Mesa's software GL,
// on a few threads.
const std::vector<std::string> RENDER_PATHS = {"software", "gpu"};

std::map<std::string, std::string> render_env(const std::string& render) {
    return {{"TINTWAVE_RENDER", render}, {"LP_NUM_THREADS", "2"}};
}

// A showing of the fixture picture, running while the test looks at it.
class Showing {
public:
    Showing(xtest::XServer& x, const std::string& display, std::vector<std::string> options,
            const std::string& render = "software")
        : x_(x) {
        dir_ = process::temp_dir();
        fixture::write_file(dir_ + "/p.bmp", fixture::picture({.cycle_start = CYCLE_START}));
        std::vector<std::string> argv = {process::tintwave_path()};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(dir_ + "/p.bmp");
        std::map<std::string, std::string> env = render_env(render);
        env["DISPLAY"] = x.name();
        env["TINTWAVE_DISPLAY"] = display;
        process::Command command = {.argv = argv,
                                    .env = env,
                                    .unset_env = {"WAYLAND_DISPLAY"},
                                    .timeout_s = 20};
        result_ = std::async(std::launch::async, [command] { return process::run(command); });
    }
    // Waits for the end of the showing, or says it did not end in time.
    std::optional<process::Result> ended(double timeout_s = 5) {
        if (result_.wait_for(std::chrono::duration<double>(timeout_s)) != std::future_status::ready) {
            return std::nullopt;
        }
        return result_.get();
    }
    // A test that gave up early closes the window, so as not to wait for
    // the program's time limit.
    ~Showing() {
        if (!result_.valid()) return;
        for (int k = 0; k < 50 && result_.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready;
             ++k) {
            if (auto window = x_.wait_for_window(TITLE, 0)) x_.close_window(*window);
        }
        result_.wait();
    }

private:
    xtest::XServer& x_;
    std::string dir_;
    std::future<process::Result> result_;
};

#define REQUIRE_XVFB()                                              \
    if (!xtest::xvfb_installed()) GTEST_SKIP() << "Xvfb is not installed"

void expect_ended_cleanly(Showing& showing, xtest::XServer& x) {
    const auto result = showing.ended();
    ASSERT_TRUE(result) << "the showing did not end";
    EXPECT_EQ(result->status, 0) << result->out << result->err;
    EXPECT_EQ(result->signal, 0);
    EXPECT_EQ(result->out, "");
    EXPECT_FALSE(x.window_exists(TITLE));
}

// ---- What the window shows ----

struct PictureCase {
    const char* name;
    const char* display;
    std::vector<std::string> options;
    Screen screen;
    int mode_height;
    xtest::Rect place;  // where the picture goes inside the window
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class WindowPicture : public testing::TestWithParam<std::tuple<PictureCase, std::string>> {};

TEST_P(WindowPicture, ShowsThePictureIn4To3WithExactColoursAndBlackBars) {
    REQUIRE_XVFB();
    const auto& [c, render] = GetParam();
    xtest::XServer x(c.screen.width, c.screen.height);
    ASSERT_TRUE(x.ok());
    std::vector<std::string> options = {"-k"};  // the colours stay still
    options.insert(options.end(), c.options.begin(), c.options.end());
    Showing showing(x, c.display, options, render);
    const auto window = x.wait_for_window(TITLE, 20);
    ASSERT_TRUE(window);
    const xtest::Rect inside = x.window_rect(*window);
    EXPECT_EQ(inside.width, c.place.x * 2 + c.place.width);
    EXPECT_EQ(inside.height, c.place.y * 2 + c.place.height);
    const auto check = xtest::wait_for_picture([&] { return x.screenshot(inside); }, c.place, c.mode_height,
                                               xtest::shown_colours(CYCLE_START, 0));
    EXPECT_EQ(check.mismatches, 0) << check.first;
    x.close_window(*window);
    expect_ended_cleanly(showing, x);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, WindowPicture,
    testing::Combine(
        testing::Values(PictureCase{"Fullscreen640x400", "fullscreen", {}, WIDE, 400, {100, 0, 800, 600}},
                        PictureCase{"Fullscreen640x480", "fullscreen", {"-b"}, WIDE, 480, {100, 0, 800, 600}},
                        PictureCase{"Fullscreen3840x2160", "fullscreen", {}, UHD, 400, {480, 0, 2880, 2160}},
                        PictureCase{"Window640x400", "window", {}, ROOMY, 400, {0, 0, 960, 720}},
                        PictureCase{"Window640x480", "window", {"-b"}, ROOMY, 480, {0, 0, 960, 720}}),
        testing::ValuesIn(RENDER_PATHS)),
    [](const testing::TestParamInfo<std::tuple<PictureCase, std::string>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
    });

class WindowRendered : public testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Paths, WindowRendered, testing::ValuesIn(RENDER_PATHS),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST_P(WindowRendered, AResizedWindowIsDrawnAgainInItsNewShape) {
    REQUIRE_XVFB();
    xtest::XServer x(ROOMY.width, ROOMY.height);
    ASSERT_TRUE(x.ok());
    Showing showing(x, "window", {"-k"}, GetParam());
    const auto window = x.wait_for_window(TITLE, 20);
    ASSERT_TRUE(window);
    const auto colours = xtest::shown_colours(CYCLE_START, 0);
    auto check = xtest::wait_for_picture([&] { return x.screenshot(x.window_rect(*window)); },
                                         {0, 0, 960, 720}, 400, colours);
    ASSERT_EQ(check.mismatches, 0) << check.first;
    // Nothing changes on the adapter's screen in step mode: only the resize
    // itself can bring the picture back, now with bars above and below.
    x.resize_window(*window, 600, 600);
    check = xtest::wait_for_picture([&] { return x.screenshot(x.window_rect(*window)); },
                                    {0, 75, 600, 450}, 400, colours);
    EXPECT_EQ(check.mismatches, 0) << check.first;
    x.close_window(*window);
    expect_ended_cleanly(showing, x);
}

// ---- Keys and the close button ----

TEST_P(WindowRendered, StepKeyTurnsOnlyTheCycledColoursModifiersGiveNothingAndCapitalSEnds) {
    REQUIRE_XVFB();
    xtest::XServer x(WIDE.width, WIDE.height);
    ASSERT_TRUE(x.ok());
    Showing showing(x, "fullscreen", {"-k"}, GetParam());
    ASSERT_TRUE(x.wait_for_window(TITLE, 20));
    const xtest::Rect place = {100, 0, 800, 600};
    auto shot = [&] { return x.screenshot(); };
    auto check = xtest::wait_for_picture(shot, place, 400, xtest::shown_colours(CYCLE_START, 0));
    ASSERT_EQ(check.mismatches, 0) << check.first;
    const xtest::Image before = x.screenshot();
    // A modifier would end the showing if it gave a key; only "s" steps.
    ASSERT_TRUE(x.type_keys({"Shift_L", "Control_L", "Alt_L", "s"}));
    check = xtest::wait_for_picture(shot, place, 400, xtest::shown_colours(CYCLE_START, 1));
    EXPECT_EQ(check.mismatches, 0) << check.first;
    // Changed are exactly the pixels of cycled colours (the fixture's
    // neighbouring cycled entries all differ).
    const xtest::Image after = x.screenshot();
    const auto colours = xtest::shown_colours(CYCLE_START, 0);
    long changed_uncycled = 0, unchanged_cycled = 0;
    for (int y = 0; y < after.height; ++y) {
        for (int x_ = 0; x_ < after.width; ++x_) {
            const uint32_t was = before.at(x_, y);
            bool cycled = false;
            for (int i = CYCLE_START; i < 256 && !cycled; ++i) cycled = was == colours[i];
            if (was == 0) continue;  // the bars
            if (cycled && after.at(x_, y) == was) ++unchanged_cycled;
            if (!cycled && after.at(x_, y) != was) ++changed_uncycled;
        }
    }
    EXPECT_EQ(changed_uncycled, 0);
    EXPECT_EQ(unchanged_cycled, 0);
    ASSERT_TRUE(x.type_keys({"S"}));
    expect_ended_cleanly(showing, x);
}

struct EndingCase {
    const char* name;
    std::vector<std::string> options;
    const char* key;  // null: the window's close button
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class WindowEnding : public testing::TestWithParam<EndingCase> {};

TEST_P(WindowEnding, EndsTheShowingThroughTheModeRestoreWithStatusZero) {
    REQUIRE_XVFB();
    const EndingCase& c = GetParam();
    xtest::XServer x(ROOMY.width, ROOMY.height);
    ASSERT_TRUE(x.ok());
    Showing showing(x, "window", c.options);
    const auto window = x.wait_for_window(TITLE, 20);
    ASSERT_TRUE(window);
    if (c.key) {
        ASSERT_TRUE(x.type_keys({c.key}));
    } else {
        x.close_window(*window);
    }
    expect_ended_cleanly(showing, x);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, WindowEnding,
    testing::Values(EndingCase{"StepModeUpKey", {"-k"}, "Up"}, EndingCase{"StepModeEnter", {"-k"}, "Return"},
                    EndingCase{"StepModeEsc", {"-k"}, "Escape"}, EndingCase{"StepModeCtrlC", {"-k"}, "ctrl+c"},
                    EndingCase{"PlayAnyKey", {}, "a"}, EndingCase{"PlayFunctionKey", {}, "F1"},
                    EndingCase{"PlayCloseButton", {}, nullptr},
                    EndingCase{"StepModeCloseButton", {"-k"}, nullptr}),
    [](const testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

// ---- Ctrl-Z ----

// Waits until the process has stopped (true) or has gone on (false after
// SIGCONT: WCONTINUED), for up to 5 s.
bool wait_for_state(pid_t pid, bool stopped) {
    for (int k = 0; k < 250; ++k) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG | WUNTRACED | WCONTINUED);
        if (done == pid && (stopped ? WIFSTOPPED(status) : WIFCONTINUED(status))) return true;
        if (done == pid && (WIFEXITED(status) || WIFSIGNALED(status))) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST_P(WindowRendered, CtrlZGivesTheScreenBackWhileStoppedAndTakesItAgainWithTheSamePicture) {
    REQUIRE_XVFB();
    xtest::XServer x(WIDE.width, WIDE.height);
    ASSERT_TRUE(x.ok());
    const std::string dir = process::temp_dir();
    const std::string picture = dir + "/p.bmp";
    fixture::write_file(picture, fixture::picture({.cycle_start = CYCLE_START}));
    std::string binary = process::tintwave_path();
    std::string keys = "-k";
    std::string file = picture;
    std::map<std::string, std::string> env = render_env(GetParam());
    env["DISPLAY"] = x.name();
    env["TINTWAVE_DISPLAY"] = "fullscreen";
    process::Environment environment(env);
    char* argv[] = {binary.data(), keys.data(), file.data(), nullptr};
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A job of its own, as a shell starts it: a stop signal stops it.
        setpgid(0, 0);
        const int nothing = open("/dev/null", O_RDWR);
        dup2(nothing, 0);
        dup2(nothing, 1);
        execve(argv[0], argv, environment.envp());
        _exit(127);
    }
    const xtest::Rect place = {100, 0, 800, 600};
    const auto colours = xtest::shown_colours(CYCLE_START, 0);
    auto shot = [&] { return x.screenshot(); };
    EXPECT_TRUE(x.wait_for_window(TITLE, 20));
    EXPECT_EQ(xtest::wait_for_picture(shot, place, 400, colours).mismatches, 0);

    kill(pid, SIGTSTP);
    EXPECT_TRUE(wait_for_state(pid, true)) << "the program did not stop";
    EXPECT_FALSE(x.window_viewable(TITLE)) << "the window stayed on the screen";

    kill(pid, SIGCONT);
    EXPECT_TRUE(wait_for_state(pid, false)) << "the program did not go on";
    const auto window = x.wait_for_window(TITLE, 20);
    EXPECT_TRUE(window) << "the window did not come back";
    const auto check = xtest::wait_for_picture(shot, place, 400, colours);
    EXPECT_EQ(check.mismatches, 0) << check.first;

    if (window) x.close_window(*window);
    int status = 0;
    pid_t done = 0;
    for (int k = 0; k < 250 && (done = waitpid(pid, &status, WNOHANG)) == 0; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (done != pid) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// ---- Without a display ----

TEST(WindowUnavailable, NoDisplayMeansNoVesaSupport) {
    const std::string dir = process::temp_dir();
    fixture::write_file(dir + "/p.bmp", fixture::picture());
    // The default falls back to the terminal only when standard output is
    // one; here it is a pipe.
    for (const char* display : {"window", "fullscreen"}) {
        const auto result = process::run({.argv = {process::tintwave_path(), dir + "/p.bmp"},
                                          .env = {{"TINTWAVE_DISPLAY", display}},
                                          .unset_env = {"DISPLAY", "WAYLAND_DISPLAY"},
                                          .timeout_s = 10});
        EXPECT_EQ(result.status, 1) << display;
        EXPECT_EQ(result.out, "No VESA support found!\n") << display;
    }
}

// ---- The terminal it was started from ----

bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST(WindowTerminal, CtrlCInTheTerminalEndsTheShowingByTheSignalAndLeavesTheTerminalAsItWas) {
    REQUIRE_XVFB();
    xtest::XServer x(ROOMY.width, ROOMY.height);
    ASSERT_TRUE(x.ok());
    const std::string dir = process::temp_dir();
    fixture::write_file(dir + "/p.bmp", fixture::picture({.cycle_start = CYCLE_START}));
    // An ordinary cooked terminal, as a fresh pseudo-terminal starts.
    int probe_master = -1, probe_slave = -1;
    ASSERT_EQ(openpty(&probe_master, &probe_slave, nullptr, nullptr, nullptr), 0);
    termios initial;
    ASSERT_EQ(tcgetattr(probe_slave, &initial), 0);
    close(probe_master);
    close(probe_slave);
    ASSERT_TRUE(initial.c_lflag & ISIG);

    std::string binary = process::tintwave_path();
    std::string picture = dir + "/p.bmp";
    const std::map<std::string, std::string> env = {{"DISPLAY", x.name()}, {"TINTWAVE_DISPLAY", "window"}};
    process::Environment environment(env);
    char* argv[] = {binary.data(), picture.data(), nullptr};
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, &initial, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execve(argv[0], argv, environment.envp());
        _exit(127);
    }
    // The terminal's output is drained without waiting on it, so that the
    // deadline below holds even if the program goes on running.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    const bool window_shown = x.wait_for_window(TITLE, 20).has_value();
    const char ctrl_c = 0x03;
    EXPECT_EQ(write(master, &ctrl_c, 1), 1);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        char drain[256];
        while (read(master, drain, sizeof drain) > 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(window_shown);
    EXPECT_EQ(done, pid) << "the showing did not end";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
    termios after;
    ASSERT_EQ(tcgetattr(master, &after), 0);
    EXPECT_TRUE(same_settings(initial, after));
    EXPECT_FALSE(x.window_exists(TITLE));
    close(master);
}

}  // namespace
