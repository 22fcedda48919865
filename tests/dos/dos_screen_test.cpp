// SPDX-License-Identifier: MIT
// TINTWAVE.COM on DOSBox's screen, under a virtual X server: DOSBox's own
// screenshots of a stepped showing must show the picture in its colours in
// the right places, and one "s" must change exactly the cycled colours.
// Ctrl-C during a showing must leave the text mode behind (DOSBox's DOS
// hands it to the program as a key).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/dos/dosbox_session.h"
#include "tests/support/fixture.h"
#include "tests/support/process.h"

namespace {

using Clock = std::chrono::steady_clock;

// A virtual X server on a free display, for the length of the test.
// -noreset: by default the server resets when its last client goes and
// turns away one that connects during the reset. DOSBox's SDL opens the
// display once to see that it is there, closes it and opens it again, and
// the test's xdotool comes and goes beside it: on a loaded machine the
// reset fell on DOSBox's second open, and DOSBox ended at start-up.
class Xvfb {
public:
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 2);
            const std::string fd = std::to_string(fds[1]);
            execl(XVFB_PROGRAM, XVFB_PROGRAM, "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen",
                  "0", "1024x768x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char text[16] = {};
        ssize_t got = 0;
        while (got < static_cast<ssize_t>(sizeof text - 1)) {
            const ssize_t r = read(fds[0], text + got, 1);
            if (r <= 0 || text[got] == '\n') break;
            ++got;
        }
        close(fds[0]);
        // Built by appending rather than as ":" + std::string(...): GCC 12 at
        // -O3 inlines that operator+ into an insert at the front and warns
        // (-Wrestrict) about an overlap that cannot happen there, a known
        // false positive of that compiler.
        if (got > 0) display_.append(":").append(text, static_cast<size_t>(got));
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// A screenshot file as RGB pixels, read by Pillow.
Image decode_png(const std::string& path) {
    const auto r = process::run(
        {.argv = {SYSTEM_PYTHON, "-c",
                  "import sys\nfrom PIL import Image\n"
                  "im = Image.open(sys.argv[1]).convert('RGB')\n"
                  "sys.stdout.buffer.write(b'%d %d\\n' % im.size + im.tobytes())\n",
                  path}});
    Image image;
    const size_t eol = r.out.find('\n');
    if (r.status != 0 || eol == std::string::npos) return image;
    std::sscanf(r.out.c_str(), "%d %d", &image.width, &image.height);
    image.rgb.assign(r.out.begin() + static_cast<long>(eol) + 1, r.out.end());
    return image;
}

// Drives the DOSBox window with keys and takes its screenshots.
class Window {
public:
    Window(std::string display, std::string captures) : display_(std::move(display)), captures_(std::move(captures)) {}

    // Waits until DOSBox's window is on the screen and takes the keys. Only
    // a window shown can take the focus: DOSBox makes its window a moment
    // before it shows it, a moment that a loaded machine stretches.
    bool find(double timeout_s) {
        const auto r = xdotool({"search", "--sync", "--onlyvisible", "--class", "dosbox"}, timeout_s);
        if (r.status != 0 || r.out.empty()) {
            failure_ = "no window: xdotool search status " + std::to_string(r.status) + " " + r.err;
            return false;
        }
        id_ = r.out.substr(0, r.out.find('\n'));
        const auto focus = xdotool({"windowfocus", "--sync", id_}, 5);
        if (focus.status != 0) failure_ = "window " + id_ + " not focused: status " + std::to_string(focus.status) + " " + focus.err;
        return focus.status == 0;
    }
    // Why find() failed.
    const std::string& failure() const { return failure_; }
    void key(const std::string& keys) { xdotool({"key", keys}, 5); }

    // Ctrl-F5, DOSBox's screenshot key; the image it saved.
    Image screenshot() {
        const size_t before = count();
        key("ctrl+F5");
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (count() == before && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // written in full
        std::string newest;
        for (const auto& e : std::filesystem::directory_iterator(captures_)) {
            if (e.path().string() > newest) newest = e.path().string();
        }
        return newest.empty() ? Image{} : decode_png(newest);
    }

private:
    size_t count() const {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(captures_)) ++n;
        return n;
    }
    process::Result xdotool(std::vector<std::string> args, double timeout_s) {
        args.insert(args.begin(), XDOTOOL_PROGRAM);
        return process::run({.argv = args, .env = {{"DISPLAY", display_}}, .timeout_s = timeout_s});
    }

    std::string display_;
    std::string captures_;
    std::string id_;
    std::string failure_;
};

// What the screen must show: stored pixel (x, y) on columns 2x and 2x + 1,
// in the colour its palette entry has after `steps` forward rotations, each
// 6-bit component widened to 8 bits as DOSBox does (v << 2 | v >> 4).
Image expected_screen(const std::vector<uint8_t>& file, int steps) {
    const int cycle_start = file[50];
    uint8_t palette[256][3];
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) palette[i][c] = static_cast<uint8_t>(file[54 + 4 * i + 2 - c] >> 2);
    }
    const int n = 256 - cycle_start;
    Image image{640, 400, std::vector<uint8_t>(640 * 400 * 3)};
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            int index = file[fixture::PIXELS + static_cast<size_t>((399 - y) * 320 + x / 2)];
            if (index >= cycle_start) index = cycle_start + (index - cycle_start + steps) % n;
            for (int c = 0; c < 3; ++c) {
                const uint8_t v = palette[index][c];
                image.rgb[static_cast<size_t>((y * 640 + x) * 3 + c)] = static_cast<uint8_t>(v << 2 | v >> 4);
            }
        }
    }
    return image;
}

bool same(const Image& a, const Image& b) {
    return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

// Takes screenshots until one shows `want` (the picture may still be on its
// way to the screen); the last one taken.
Image wait_for(Window& window, const Image& want, double timeout_s) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<long>(timeout_s * 1000));
    Image shot;
    do {
        shot = window.screenshot();
        if (same(shot, want)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (Clock::now() < deadline);
    return shot;
}

TEST(DosScreen, SteppedShowingInDosBoxScreenshots) {
    Xvfb x;
    ASSERT_FALSE(x.display().empty()) << "no virtual X server";
    dosbox::Session session;
    const auto picture = fixture::picture({.cycle_start = 200, .loop_mode = 0, .seed = 5});
    session.put("P.BMP", picture);
    const int stepped = session.add("TINTWAVE.COM -k P.BMP");
    const int after_stepped = session.add("VMODE.COM");
    const int broken = session.add("TINTWAVE.COM P.BMP");
    const int after_broken = session.add("VMODE.COM");

    const Image first = expected_screen(picture, 0);
    const Image second = expected_screen(picture, 1);
    Image shown_first, shown_second, shown_playing;
    bool found = false;
    std::string not_found;
    const auto drive = [&] {
        Window window(x.display(), session.captures());
        found = window.find(60);  // DOSBox starts slowly on a loaded machine
        if (!found) {
            not_found = window.failure();
            return;
        }
        shown_first = wait_for(window, first, 20);
        window.key("s");
        shown_second = wait_for(window, second, 10);
        window.key("q");
        // The normal showing: once it is on the screen (graphics, and no
        // longer the stepped showing's last picture), Ctrl-C.
        const auto deadline = Clock::now() + std::chrono::seconds(15);
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            shown_playing = window.screenshot();
        } while ((shown_playing.width != 640 || same(shown_playing, second)) && Clock::now() < deadline);
        window.key("ctrl+c");
    };
    std::thread driver(drive);
    const process::Result result = session.run(150, x.display());
    driver.join();

    ASSERT_TRUE(found) << not_found << " (DOSBox: status " << result.status << ", signal " << result.signal
                       << ")\n" << result.out << result.err;
    EXPECT_TRUE(same(shown_first, first)) << "first picture: " << shown_first.width << "x" << shown_first.height;
    EXPECT_TRUE(same(shown_second, second)) << "after one s";
    // Between the two screenshots only pixels of cycled colours changed.
    size_t still_changed = 0, cycled_changed = 0;
    if (shown_first.rgb.size() == first.rgb.size() && shown_second.rgb.size() == first.rgb.size()) {
        for (int y = 0; y < 400; ++y) {
            for (int col = 0; col < 640; ++col) {
                const long at = (y * 640 + col) * 3;
                const bool differs = !std::equal(shown_first.rgb.begin() + at, shown_first.rgb.begin() + at + 3,
                                                 shown_second.rgb.begin() + at);
                const int index = picture[fixture::PIXELS + static_cast<size_t>((399 - y) * 320 + col / 2)];
                (index < 200 ? still_changed : cycled_changed) += differs;
            }
        }
    }
    EXPECT_EQ(still_changed, 0u);
    EXPECT_GT(cycled_changed, 0u);
    EXPECT_EQ(session.status(stepped), 0);
    EXPECT_EQ(session.status(after_stepped), 3);
    EXPECT_EQ(shown_playing.width, 640) << "the normal showing never came up";
    EXPECT_NE(session.status(broken), -1);
    EXPECT_EQ(session.status(after_broken), 3) << "Ctrl-C left the graphics mode";
}

}  // namespace
