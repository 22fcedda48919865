// SPDX-License-Identifier: MIT
// tintwave.exe's window under Wine, on the test run's X server: stepped with
// -k, each frame is the Linux build's frame of the same step, in a window
// and full screen (with its black bars); closing the window ends the
// showing, and so does Ctrl-C (Wine's console event for SIGINT), with
// Windows' status for it.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "platform/screen/screen.h"
#include "tests/support/fixture.h"
#include "tests/support/process.h"
#include "tests/support/picture_check.h"
#include "tests/support/x_server.h"
#include "tests/windows/wine.h"

namespace {

// Runs the Windows and Linux builds as child processes on one X server and judges them by
// screenshots, window state and exit results. A Showing starts a build in the background while the
// test waits for its window, sends keys or a close request, and then collects the result.
// stepped_frames puts one build through a fixed series of steps; the parameterized test calls it
// for each build in turn and compares the shots pixel by pixel. The window is found by its title,
// so two showings must not overlap.
const char TITLE[] = "Tintwave";
// Of this only the low byte, 0x3A or 58, is compared.
constexpr int WINDOWS_CTRL_C_STATUS = static_cast<int>(0xC000013AU);
// The fixture picture and the expected colours must start from the same value, or every shot would
// mismatch.
constexpr int CYCLE_START = 200;

// One of the two builds showing the fixture picture while the test looks.
class Showing {
public:
    Showing(xtest::XServer& x, bool windows, const std::string& display, const std::vector<std::string>& options,
            const std::string& picture)
        : x_(x) {
        std::vector<std::string> argv = {windows ? wine::viewer_path() : process::tintwave_path()};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(picture);
        // Both builds get the same environment, so only the program differs. The DISPLAY given
        // here wins under Wine too, since wine::run adds its own only when none is set.
        process::Command command = {.argv = argv,
                                    .env = {{"DISPLAY", x.name()},
                                            {"TINTWAVE_DISPLAY", display},
                                            {"TINTWAVE_RENDER", "software"}},
                                    .unset_env = {"WAYLAND_DISPLAY", "TINTWAVE_MESSAGES"},
                                    .timeout_s = 60};
        // The lambda copies command, because the local is gone once the constructor returns while
        // the program still runs.
        result_ = std::async(std::launch::async, [command, windows] {
            return windows ? wine::run(command) : process::run(command);
        });
    }
    // Returns nothing if the program is still running after timeout_s, and may then be called
    // again. Once it has given a result it must not be called again, as get() leaves the future
    // invalid.
    std::optional<process::Result> ended(double timeout_s = 10) {
        if (result_.wait_for(std::chrono::duration<double>(timeout_s)) != std::future_status::ready) {
            return std::nullopt;
        }
        return result_.get();
    }
    ~Showing() {
        // An invalid future means ended() already took the result, so there is no program left to
        // stop.
        if (!result_.valid()) return;
        // Reached when a test leaves early. The window may not be up yet, so the close request is
        // repeated about every 100 ms, for 100 rounds or some 10 seconds; after that the command's
        // own timeout has to end the wait.
        for (int k = 0; k < 100 && result_.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready;
             ++k) {
            if (auto window = x_.wait_for_window(TITLE, 0)) x_.close_window(*window);
        }
        result_.wait();
    }

private:
    // Borrowed, and still used by the destructor, so the server object must be declared before the
    // Showing.
    xtest::XServer& x_;
    std::future<process::Result> result_;
};

struct FrameCase {
    const char* name;
    const char* display;
    std::vector<std::string> options;
    int mode_height;
    // A sample picture of the build, compared with the Linux build's frames
    // alone; none: the fixture picture, whose frames are also checked
    // against the colours its steps give.
    const char* sample = nullptr;
};

// Where the picture goes inside the window: all of the 960 x 720 window, or
// the 4:3 middle of the whole screen.
xtest::Rect place_of(const FrameCase& c, const xtest::XServer& x) {
    if (std::string(c.display) == "window") return {0, 0, 960, 720};
    const ScreenPlace at = fit_picture(x.width(), x.height(), ScreenAspect{4, 3});
    return {at.x, at.y, at.width, at.height};
}

// GoogleTest finds this by argument type and prints the case's name instead of its raw bytes.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

// The screen as it stands once two shots a moment apart agree.
xtest::Image settled(xtest::XServer& x, const xtest::Rect& inside) {
    xtest::Image last = x.screenshot(inside);
    // Gives up after 50 rounds, at least 5 seconds, and returns the latest shot even if the screen
    // is still changing; the comparison then decides.
    for (int k = 0; k < 50; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        xtest::Image now = x.screenshot(inside);
        if (now.rgb == last.rgb) return now;
        last = std::move(now);
    }
    return last;
}

// The frames after 0, 1, 3 and 7 steps, and how the window sat.
struct Frames {
    xtest::Rect inside{};
    // Relative to the top left corner of the shots, not to the screen.
    xtest::Rect place{};
    std::vector<xtest::Image> shots;
    // Empty if the window never came or the program did not end in time.
    std::optional<process::Result> result;
};

// Totals since the start, not increments: the keys sent between shots are 1, 2 and then 4.
const int STEPS[] = {0, 1, 3, 7};

Frames stepped_frames(bool windows, const FrameCase& c, const std::string& picture) {
    Frames frames;
    xtest::XServer x(wine::display());
    EXPECT_TRUE(x.ok());
    if (!x.ok()) return frames;
    frames.place = place_of(c, x);
    std::vector<std::string> options = {"-k"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    Showing showing(x, windows, c.display, options, picture);
    const auto window = x.wait_for_window(TITLE, 30);
    EXPECT_TRUE(window) << "no window";
    if (!window) return frames;
    frames.inside = x.window_rect(*window);
    // A window of the initial size, or the whole screen.
    const bool fullscreen = std::string(c.display) == "fullscreen";
    EXPECT_EQ(frames.inside.width, fullscreen ? x.width() : 960);
    EXPECT_EQ(frames.inside.height, fullscreen ? x.height() : 720);
    int done = 0;
    for (int steps : STEPS) {
        if (steps > done) {
            EXPECT_TRUE(x.type_keys(std::vector<std::string>(static_cast<size_t>(steps - done), "s")));
            done = steps;
        }
        if (c.sample) {
            // Shown with no frame wait, so the steps are on the screen at once.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        } else {
            const auto check = xtest::wait_for_picture([&] { return x.screenshot(frames.inside); }, frames.place,
                                                       c.mode_height, xtest::shown_colours(CYCLE_START, steps));
            EXPECT_EQ(check.mismatches, 0) << (windows ? "Windows" : "Linux") << " after " << steps << " steps: "
                                           << check.first;
        }
        frames.shots.push_back(settled(x, frames.inside));
    }
    // Any key but s ends a stepped showing.
    EXPECT_TRUE(x.type_keys({"q"}));
    frames.result = showing.ended(15);
    EXPECT_FALSE(x.window_exists(TITLE)) << "the window stayed";
    return frames;
}

// Whether the window pixel's centre falls within a hair of a boundary
// between two screen pixels, where two sharp scalings may each take either
// (the rule the window tests judge the Linux build by).
bool on_boundary(const xtest::Rect& place, int mode_height, int x, int y) {
    // Pixels outside the picture, such as the black bars, get no tolerance and must match exactly.
    // Past this check the positions are positive, so the cast in near rounds down as the fraction
    // needs.
    if (x < place.x || y < place.y || x >= place.x + place.width || y >= place.y + place.height) return false;
    const auto near = [](double position) {
        const double fraction = position - static_cast<long>(position);
        return fraction < 0.02 || fraction > 0.98;
    };
    // A 960 pixel wide place shows 640 columns, so x = 1 lands on 1.5 * 640 / 960 = 1.0, a
    // boundary, while x = 0 lands on 0.33 and must match. With 480 rows in 720 the same holds for
    // y.
    return near((x - place.x + 0.5) * 640.0 / place.width) || near((y - place.y + 0.5) * mode_height / place.height);
}

class WindowsFrames : public testing::TestWithParam<FrameCase> {};

TEST_P(WindowsFrames, EachSteppedFrameIsTheLinuxBuildsFrame) {
    const FrameCase& c = GetParam();
    const std::string dir = process::temp_dir();
    std::string picture = dir + "/p.bmp";
    if (c.sample) {
        picture = std::string(SAMPLES_DIR) + "/" + c.sample;
    } else {
        fixture::write_file(picture, fixture::picture({.cycle_start = CYCLE_START}));
    }
    const Frames windows = stepped_frames(true, c, picture);
    const Frames linux = stepped_frames(false, c, picture);
    ASSERT_TRUE(windows.result) << "the Windows showing did not end";
    ASSERT_TRUE(linux.result) << "the Linux showing did not end";
    EXPECT_EQ(windows.result->status, linux.result->status);
    EXPECT_EQ(windows.result->out, linux.result->out);
    EXPECT_EQ(windows.inside.width, linux.inside.width);
    EXPECT_EQ(windows.inside.height, linux.inside.height);
    ASSERT_EQ(windows.shots.size(), linux.shots.size());
    ASSERT_FALSE(windows.shots.empty());
    // The steps show: the last frame is not the first.
    EXPECT_NE(windows.shots.front().rgb, windows.shots.back().rgb);
    for (size_t k = 0; k < windows.shots.size(); ++k) {
        const xtest::Image& a = windows.shots[k];
        const xtest::Image& b = linux.shots[k];
        ASSERT_EQ(a.rgb.size(), b.rgb.size());
        long different = 0;
        size_t first = 0;
        for (size_t p = 0; p < a.rgb.size(); ++p) {
            const int px = static_cast<int>(p % static_cast<size_t>(a.width));
            const int py = static_cast<int>(p / static_cast<size_t>(a.width));
            if (a.rgb[p] != b.rgb[p] && !on_boundary(windows.place, c.mode_height, px, py) && different++ == 0) {
                first = p;
            }
        }
        EXPECT_EQ(different, 0) << "after " << STEPS[k] << " steps, of " << a.rgb.size() << " pixels; the first at ("
                                << first % static_cast<size_t>(a.width) << ", " << first / static_cast<size_t>(a.width)
                                << "): " << std::hex << a.rgb[first] << " against the Linux build's " << b.rgb[first];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Displays, WindowsFrames,
    testing::Values(FrameCase{"Window640x400", "window", {}, 400}, FrameCase{"Window640x480", "window", {"-b"}, 480},
                    FrameCase{"FullScreen640x400", "fullscreen", {}, 400},
                    FrameCase{"LakeWindow", "window", {"-f", "-f", "-f"}, 400, "lake.bmp"},
                    FrameCase{"AuroraFullScreen640x480", "fullscreen", {"-b", "-f", "-f", "-f"}, 480, "aurora.bmp"}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

TEST(WindowsWindow, ClosingTheWindowEndsTheShowingWithStatusZero) {
    xtest::XServer x(wine::display());
    ASSERT_TRUE(x.ok());
    const std::string dir = process::temp_dir();
    fixture::write_file(dir + "/p.bmp", fixture::picture());
    Showing showing(x, true, "window", {}, dir + "/p.bmp");
    const auto window = x.wait_for_window(TITLE, 30);
    ASSERT_TRUE(window);
    x.close_window(*window);
    // Waits for the program itself to end, so the status and the window check below see its final
    // state.
    const auto result = showing.ended(15);
    ASSERT_TRUE(result) << "closing the window did not end the showing";
    EXPECT_EQ(result->status, 0) << result->err;
    EXPECT_EQ(result->out, "");
    EXPECT_FALSE(x.window_exists(TITLE));
}

}  // namespace

namespace {

// The process of the Windows program whose command line names picture.
pid_t windows_process_of(const std::string& picture) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Process directories have all-digit names; entries such as "self" or "cpuinfo" are
        // skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream file(entry.path() / "cmdline");
        // The arguments are separated by NUL bytes, so the file is read whole rather than as text
        // up to the first one. A process that has gone in the meantime reads as empty and does not
        // match.
        const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (line.find("tintwave.exe") != std::string::npos && line.find(picture) != std::string::npos &&
            line.rfind("/", 0) == 0) {
            return static_cast<pid_t>(std::stol(name));
        }
    }
    return -1;
}

TEST(WindowsWindow, CtrlCEndsTheShowingAndTheWindowGoes) {
    xtest::XServer x(wine::display());
    ASSERT_TRUE(x.ok());
    const std::string dir = process::temp_dir();
    const std::string picture = dir + "/ctrl-c.bmp";
    fixture::write_file(picture, fixture::picture());
    Showing showing(x, true, "window", {}, picture);
    // The window shows that the program is up, so its process can be looked for.
    ASSERT_TRUE(x.wait_for_window(TITLE, 30));
    const pid_t pid = windows_process_of(picture);
    // Must come before kill: a pid of -1 would send the signal to every process the user may
    // signal.
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGINT), 0);
    const auto result = showing.ended(15);
    ASSERT_TRUE(result) << "Ctrl-C did not end the showing";
    // 0xC000013A, of which a Linux parent sees the low byte.
    EXPECT_EQ(result->status, WINDOWS_CTRL_C_STATUS & 0xFF);
    EXPECT_EQ(result->out, "");
    EXPECT_FALSE(x.window_exists(TITLE));
}

}  // namespace

namespace {

// The title of the console window Wine's start would make for a program:
// its path on drive Z:.
std::string windows_path_title(const std::string& program) {
    std::string path = "Z:" + program;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

// Started as from Explorer, "Open with" or the Start menu (here by start,
// which gives a console program a console of its own and a windowed one
// none): the viewer, a console program, hides its console; the player, a
// windowed program, has none to flash up. A failed run's last line comes up
// in a message box, and the run ends once the box is closed, with its
// status.
TEST(WindowsWindow, AFailedRunStartedWithoutAPromptSaysSoInAMessageBox) {
    xtest::XServer x(wine::display());
    ASSERT_TRUE(x.ok());
    const struct {
        std::string program;
        const char* missing;
        bool console;  // whether start makes it a console (then hidden)
    } cases[] = {{wine::viewer_path(), "missing-picture.bmp", true}, {wine::player_path(), "missing.lbm", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string dir = process::temp_dir();
        auto run = std::async(std::launch::async, [&] {
            return wine::run({.argv = {"start", "/wait", "/unix", c.program, c.missing}, .cwd = dir, .timeout_s = 60});
        });
        const auto box = x.wait_for_window(TITLE, 30);
        ASSERT_TRUE(box) << "no message box";
        const xtest::Rect inside = x.window_rect(*box);
        EXPECT_LT(inside.width, 700) << "a message box, not the picture's window";
        const std::string console = windows_path_title(c.program);
        EXPECT_FALSE(x.window_viewable(console)) << "the console is shown";
        if (!c.console) {
            EXPECT_FALSE(x.window_exists(console)) << "a console was made";
        }
        // The box stays until it is closed.
        EXPECT_EQ(run.wait_for(std::chrono::seconds(1)), std::future_status::timeout);
        x.close_window(*box);
        ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "closing the box did not end it";
        const process::Result result = run.get();
        EXPECT_EQ(result.status, 1);
        EXPECT_FALSE(x.window_exists(TITLE));
    }
}

// The PE header's subsystem: the player is a windowed program, the viewer
// a console program, as its text mode needs one.
TEST(WindowsWindow, ThePlayerIsAWindowedProgramAndTheViewerAConsoleProgram) {
    const struct {
        std::string program;
        int subsystem;  // IMAGE_SUBSYSTEM_WINDOWS_GUI 2, _CUI 3
    } cases[] = {{wine::player_path(), 2}, {wine::viewer_path(), 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const std::vector<uint8_t> image = fixture::read_file(c.program);
        ASSERT_GT(image.size(), 0x40u);
        const size_t nt = image[0x3C] | image[0x3D] << 8 | image[0x3E] << 16 | static_cast<size_t>(image[0x3F]) << 24;
        // "PE\0\0", the file header (20 bytes), then the optional header,
        // whose subsystem is at 68.
        ASSERT_LT(nt + 24 + 70, image.size());
        EXPECT_EQ(std::string(image.begin() + static_cast<long>(nt), image.begin() + static_cast<long>(nt) + 4),
                  std::string("PE\0\0", 4));
        EXPECT_EQ(image[nt + 24 + 68] | image[nt + 24 + 69] << 8, c.subsystem);
    }
}

}  // namespace
