// SPDX-License-Identifier: MIT
// The built program showing on the emulated adapter with no display: keys
// from standard input (a pipe, and a terminal), the reports, and the ends of
// a showing. Times are only ever checked from below: a showing cannot end
// before its frames have been waited out, however busy the machine.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "tests/support/fixture.h"
#include "tests/support/process.h"

namespace {

// The tests start the built program as a child process and judge its output, exit status and
// running time. The two pipe tests go through show(), which hands a fresh picture and the keys to
// process::run() and times the run. The terminal test forks by itself, because its child needs a
// pseudo-terminal as controlling terminal where process::run() gives pipes. There read_until() and
// wait_for() share the master side: one collects output up to a text, the other polls for the
// child's end while it keeps reading.
const char ADAPTER_LINES[] =
    "VESA 2.0 BIOS detected\n"
    "Memory size: 16 banks of 64k\n"
    "Supported VESA modes:\t0x0100\t0x0101\t\n";
const char PROMPT[] = "Press <key> to continue, <key> again after viewing\n";
// One frame at the default pace: two timer ticks.
constexpr double FRAME_S = 2 * 65536.0 / 1193182.0;

std::string picture(uint8_t cycle_start) {
    const std::string path = process::temp_dir() + "/p.bmp";
    fixture::write_file(path, fixture::picture({.cycle_start = cycle_start}));
    return path;
}

struct Timed {
    process::Result result;
    double seconds;
};

Timed show(std::vector<std::string> options, const std::string& stdin_data, uint8_t cycle_start = 250) {
    // The picture goes last, after the options. It is written before the clock starts, so the time
    // covers only the child's run with its start-up and exit; that can lengthen the measured time
    // but never shorten it.
    std::vector<std::string> argv = {process::tintwave_path()};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(picture(cycle_start));
    const auto start = std::chrono::steady_clock::now();
    auto result = process::run({.argv = argv, .env = {{"TINTWAVE_DISPLAY", "none"}}, .stdin_data = stdin_data});
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {result, took.count()};
}

TEST(Program, ReportsAndKeysFromStandardInput) {
    // Every case uses the default cycle_start of 250, so the report must say 256 - 250 = 6 colors.
    // Where -i is given, the first key answers the prompt: in "xsq" the x is spent there, and s
    // and q are left for the stepping.
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::string stdin_data;
        std::string out;
    } cases[] = {
        {"prompt key, then a key ends the showing", {"-i"}, "xy",
         "Number of colors in animation: 6\nAnimation speed: 100 msec/frame\n" + std::string(PROMPT)},
        {"prompt at the end of input", {"-i", "-1"}, "",
         "Number of colors in animation: 6\nAnimation speed: 100 msec/frame\n" + std::string(PROMPT)},
        {"adapter of the host", {"-d", "-1"}, "", ADAPTER_LINES},
        {"adapter lines before the step report", {"-d", "-i", "-k"}, "xsq",
         std::string(ADAPTER_LINES) + "Number of colors in animation: 6\n"
                                      "Animation will step each time the key 's' is pressed\n" + PROMPT},
    };
    for (const auto& c : cases) {
        const Timed run = show(c.options, c.stdin_data);
        EXPECT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        EXPECT_FALSE(run.result.timed_out) << c.name;
        EXPECT_EQ(run.result.out, c.out) << c.name;
    }
}

TEST(Program, EndOfInputIsNoKeyForTheShowingButEndsAStep) {
    // With cycle_start 246 the range holds 256 - 246 = 10 colours, and the run must last at least
    // (9 - 0.5) frames, about 0.93 s. If the end of input counted as a key, that showing would
    // stop far sooner. The step cases need 2.5 frames, about 0.27 s.
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::string stdin_data;
        uint8_t cycle_start;
        int frames;  // at least this many frame waits before the end
    } cases[] = {
        {"one cycle runs to its end", {"-1"}, "", 246, 9},
        {"stepping ends at the x", {"-k"}, "ssx", 200, 3},
        {"stepping ends at the end of input", {"-k"}, "ss", 200, 3},
    };
    for (const auto& c : cases) {
        const Timed run = show(c.options, c.stdin_data, c.cycle_start);
        EXPECT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        EXPECT_FALSE(run.result.timed_out) << c.name;
        // The first wait may be up to one tick short.
        EXPECT_GE(run.seconds, (c.frames - 0.5) * FRAME_S) << c.name;
    }
}

// ---- On a terminal ----

std::string read_until(int fd, const std::string& wanted, double timeout_s) {
    // Whatever was read is returned even when wanted never came, so the caller has to search the
    // result itself.
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    while (seen.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p = {fd, POLLIN, 0};
        // The wait is cut into slices of 50 ms so that the deadline is looked at again while the
        // child is silent; the call may overrun it by about one slice.
        if (poll(&p, 1, 50) > 0) {
            char buffer[256];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            seen.append(buffer, static_cast<size_t>(n));
        }
    }
    return seen;
}

// Waits up to timeout_s for the child; true when it has ended.
bool wait_for(pid_t child, int* status, double timeout_s, int drain_fd) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    while (std::chrono::steady_clock::now() < deadline) {
        // WNOHANG returns at once while the child runs. A true result means the child has been
        // reaped and status is filled in; after false it is still the caller's to kill and reap.
        if (waitpid(child, status, WNOHANG) == child) return true;
        // The searched text is not expected in the output, so this reads whatever arrives until
        // the short time is up. It keeps the child from blocking on a full terminal buffer and
        // also paces the loop.
        read_until(drain_fd, "\x01never\x01", 0.02);
    }
    return false;
}

bool same_settings(const termios& a, const termios& b) {
    // The fields are compared one by one because a memcmp of the whole structure could also take
    // in padding bytes.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The up arrow reaches the program as three bytes, ESC [ A. The prompt must consume the whole key:
// a code left over would be read by the showing as a key and end it at once. So the child must
// still run half a second later, and then end on a plain x.
TEST(Program, CursorKeyAtThePromptOfATerminalIsTakenWhole) {
    std::string path = picture(200);
    // The parent keeps its own slave descriptor open to the end, as it reads the settings through
    // it both before the child starts and after it is gone.
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before;
    ASSERT_EQ(tcgetattr(slave, &before), 0);

    // execve takes pointers to writable strings, so the arguments are local strings that outlive
    // the call. They and the environment are built before the fork, which leaves little but system
    // calls to the child.
    std::string binary = process::tintwave_path();
    std::string report = "-i";
    const std::map<std::string, std::string> env = {{"TINTWAVE_DISPLAY", "none"}};
    process::Environment environment(env);
    char* argv[] = {binary.data(), report.data(), path.data(), nullptr};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(master);
        // A process can take a controlling terminal only as leader of a session that has none yet,
        // so setsid must come before TIOCSCTTY.
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        if (slave > 2) close(slave);
        execve(argv[0], argv, environment.envp());
        // Reached only when execve failed. _exit skips the destructors of static objects, which in
        // this copy of the test process would delete the parent's temporary directories.
        _exit(127);
    }
    // The key is sent only once the end of the prompt has been seen, so it cannot arrive before
    // the program asks for it.
    const std::string shown = read_until(master, "again after viewing", 10);
    ASSERT_NE(shown.find("Press <key> to continue, <key> again after viewing"), std::string::npos) << shown;
    ASSERT_EQ(write(master, "\x1b[A", 3), 3);

    int status = 0;
    const bool ended_early = wait_for(child, &status, 0.5, master);
    EXPECT_FALSE(ended_early) << "the second code of the cursor key ended the showing";
    if (!ended_early) {
        ASSERT_EQ(write(master, "x", 1), 1);
        if (!wait_for(child, &status, 10, master)) {
            // The child has to be killed and reaped before the test gives up, or it would outlive
            // the test.
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the showing did not end on a key";
        }
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    termios after;
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(same_settings(before, after)) << "the terminal was not put back";
    close(master);
    close(slave);
}

}  // namespace
