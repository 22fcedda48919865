// SPDX-License-Identifier: MIT
// A program of the project in a real terminal: a tmux server of the test's
// own runs it in a pane, and the test types keys, sends signals, resizes the
// pane and reads what it shows, colours included.
#ifndef TINTWAVE_TESTS_TERMINAL_TMUX_PANE_H
#define TINTWAVE_TESTS_TERMINAL_TMUX_PANE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/support/process.h"
#include "tests/terminal/quadrants.h"
#include "tests/terminal/terminal_model.h"

namespace tmux_pane {

using terminal_model::Screen;

constexpr int COLS = 100;
constexpr int ROWS = 40;
inline const char TEXT_BEFORE[] = "text printed before the showing";

inline std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool wait_until(const std::function<bool()>& done, double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A tmux server of the test's own with one pane that runs a program (the
// viewer on a picture, by default) between two records of the terminal's
// settings. The pane's shell
// writes, into the directory:
//   stty.before, stty.after   the settings before and after the run
//   pid                       the program's process id
//   status                    the shell's $? of the program (128 + signal)
//   leftover                  what the program left unread of the keys
// With job control the shell runs the program as a job of its own; when the
// job stops, the shell records the settings in stty.stopped, waits for a
// line and brings the job back with fg.
//
// The terminal the pane presents to the program: its terminfo entry (TERM),
// whether it announces 24-bit colour in COLORTERM, and the TINTWAVE_COLORS
// the program is started with (empty: none). By default a terminal with
// 24-bit colour.
struct PaneTerminal {
    std::string term = "tmux-256color";
    bool colorterm = true;
    std::string tintwave_colors;
};

// A program of the project and what the pane gives it: its arguments (after
// the program), and files written into the directory first.
struct PaneRun {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
};

class Pane {
public:
    // The viewer with the options, on a picture p.bmp.
    explicit Pane(const std::vector<std::string>& options, std::vector<uint8_t> picture = quadrants::file(),
                  bool job_control = false, const PaneTerminal& terminal = {})
        : Pane(viewer_run(options, std::move(picture)), job_control, terminal) {}

    Pane(const PaneRun& run, bool job_control, const PaneTerminal& terminal)
        : dir_(process::temp_dir()), socket_("tintwave-" + std::to_string(getpid()) + "-" + std::to_string(++count_)) {
        for (const auto& [name, bytes] : run.files) fixture::write_file(dir_ + "/" + name, bytes);
        std::ofstream config(dir_ + "/tmux.conf");
        config << "set -g default-terminal '" << terminal.term << "'\n";
        if (terminal.colorterm) config << "set-environment -g COLORTERM truecolor\n";
        config.close();
        config_ = dir_ + "/tmux.conf";
        std::string args;
        for (const auto& arg : run.args) args += " '" + arg + "'";
        const std::string colours =
            terminal.tintwave_colors.empty() ? "" : " TINTWAVE_COLORS=" + terminal.tintwave_colors;
        // The shell catches SIGINT, so it outlives a Ctrl-C to record the
        // program's status; the program starts with the default action.
        std::ofstream script(dir_ + "/run.sh");
        script << "cd '" << dir_ << "'\n"
               << (job_control ? "set -m\n" : "")
               << "trap : INT\n"
               << "stty -g > stty.before\n"
               << "printf '%s\\n' '" << TEXT_BEFORE << "'\n"
               << "sh -c 'echo $$ > pid; exec env TINTWAVE_DISPLAY=terminal" << colours << " \"$@\"' sh '"
               << run.program << "'" << args << "\n"
               << "status=$?\n"
               << "if [ $status = 148 ]; then stty -g > stty.stopped; read line; fg; status=$?; fi\n"
               << "echo $status > status.new\n"
               << "stty -g > stty.after\n"
               << "stty -icanon min 0 time 2; dd bs=64 count=1 > leftover 2>/dev/null; stty \"$(cat stty.after)\"\n"
               << "mv status.new status\n"
               << "printf 'text after the showing\\n'\n"
               << "exec sleep 60\n";
        script.close();
        tmux({"new-session", "-d", "-x", std::to_string(COLS), "-y", std::to_string(ROWS), "/bin/sh " + dir_ + "/run.sh"});
    }
    ~Pane() { tmux({"kill-server"}); }

    process::Result tmux(std::vector<std::string> args) const {
        args.insert(args.begin(), {TINTWAVE_TMUX, "-L", socket_, "-f", config_});
        return process::run({.argv = args, .unset_env = {"TMUX", "COLORTERM", "TINTWAVE_COLORS"}, .timeout_s = 10});
    }
    std::string query(const std::string& format) const {
        std::string out = tmux({"display-message", "-p", format}).out;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    // What the pane shows now: its size and its cells from one turn of the
    // server, so that a resize cannot fall between them; one client a
    // reading keeps a wait's readings close together on a loaded machine.
    Screen screen() const {
        const std::string out =
            tmux({"display-message", "-p", "#{pane_width} #{pane_height}", ";", "capture-pane", "-e", "-p", "-N"}).out;
        const size_t size_end = out.find('\n');
        int cols = 0, rows = 0;
        if (size_end == std::string::npos || std::sscanf(out.c_str(), "%d %d", &cols, &rows) != 2) return Screen(0, 0);
        return terminal_model::parse_capture(out.substr(size_end + 1), cols, rows);
    }
    std::string text() const { return tmux({"capture-pane", "-p"}).out; }
    void keys(const std::vector<std::string>& keys) const {
        std::vector<std::string> args = {"send-keys"};
        args.insert(args.end(), keys.begin(), keys.end());
        tmux(args);
    }
    std::string file(const std::string& name) const { return read_text(dir_ + "/" + name); }
    bool has(const std::string& name) const { return std::filesystem::exists(dir_ + "/" + name); }
    pid_t pid() const { return static_cast<pid_t>(std::stol(file("pid"))); }

    // Whether every cell has a colour of its own: over the cleared screen,
    // a first frame drawn to its end. A frame reaches tmux in pieces, and a
    // reading may come between them.
    static bool drawn_in_full(const Screen& shown) {
        return !shown.cells.empty() && std::all_of(shown.cells.begin(), shown.cells.end(), [](const auto& cell) {
            return cell.bg != terminal_model::DEFAULT_COLOUR;
        });
    }

    // Waits until the pane shows a whole picture whose top-left block is as
    // the file gives it, and returns it.
    Screen picture() const {
        Screen shown(0, 0);
        const bool shows = wait_until([&] {
            shown = screen();
            const auto box = terminal_model::picture_box(shown);
            return drawn_in_full(shown) && box.width > 0 && at(shown, 0.25, 0.25) == quadrants::RED;
        });
        EXPECT_TRUE(shows) << text();
        return shown;
    }
    // The colour at a fraction of the picture's box across and down; the
    // default colour where there is no picture.
    static int64_t at(const Screen& shown, double across, double down) {
        const auto box = terminal_model::picture_box(shown);
        if (box.width == 0) return terminal_model::DEFAULT_COLOUR;
        return shown.at(box.left + static_cast<int>(across * box.width), box.top + static_cast<int>(down * box.height)).top();
    }

    // Waits for the end of the run; the shell's status of it.
    int status() const {
        EXPECT_TRUE(wait_until([&] { return has("status"); })) << text();
        return has("status") ? std::stoi(file("status")) : -1;
    }
    // After the run: settings, screen and cursor as they were before it.
    void expect_terminal_restored() const {
        EXPECT_EQ(file("stty.after"), file("stty.before"));
        EXPECT_TRUE(wait_until([&] { return text().find("text after the showing") != std::string::npos; }));
        EXPECT_EQ(query("#{alternate_on}"), "0");
        EXPECT_EQ(query("#{cursor_flag}"), "1");
        const std::string shown = text();
        EXPECT_NE(shown.find(TEXT_BEFORE), std::string::npos) << shown;
        // The shell's text after the run has the terminal's own colours.
        std::istringstream lines(tmux({"capture-pane", "-e", "-p"}).out);
        std::string line;
        while (std::getline(lines, line) && line.find("text after the showing") == std::string::npos) {
        }
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    }

    const std::string& dir() const { return dir_; }

private:
    static PaneRun viewer_run(std::vector<std::string> options, std::vector<uint8_t> picture) {
        options.push_back("p.bmp");
        return {process::tintwave_path(), std::move(options), {{"p.bmp", std::move(picture)}}};
    }

    static inline int count_ = 0;
    std::string dir_;
    std::string socket_;
    std::string config_;
};

}  // namespace tmux_pane

#endif
