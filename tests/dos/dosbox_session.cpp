// SPDX-License-Identifier: MIT
#include "tests/dos/dosbox_session.h"

#include <filesystem>
#include <fstream>
#include <sstream>


namespace dosbox {

namespace {

// A file that cannot be opened gives an empty string rather than an error; status() relies on this
// to tell that a case never recorded its end.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Pads to two digits, so 7 gives "07" and 12 gives "12". add(), output() and status() must all
// build file names through this, or they would look for different files.
std::string number(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

}  // namespace

// Two separate directories: dir_ becomes drive C:, while home_ keeps the configuration and HOME
// out of what the DOS programs see.
Session::Session() : dir_(process::temp_dir()), home_(process::temp_dir()) {
    std::filesystem::copy_file(TINTWAVE_COM, dir_ + "/TINTWAVE.COM");
    std::filesystem::copy_file(VMODE_COM, dir_ + "/VMODE.COM");
    std::filesystem::create_directory(captures());
}

void Session::put(const std::string& name, const std::vector<unsigned char>& bytes) const {
    const std::filesystem::path path = dir_ + "/" + name;
    // Lets a name such as "SUB/A.BMP" work without its folder being made first.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Session::put(const std::string& name, const std::string& text) const {
    put(name, std::vector<unsigned char>(text.begin(), text.end()));
}

// Case 3 with keys becomes "command < K03.TXT > O03.TXT", followed by lines that leave its status
// in S03.TXT. The labels carry the case number as well, since all cases share one batch file.
int Session::add(const std::string& command, const std::string& keys) {
    const int n = cases_++;
    const std::string id = number(n);
    std::string line = command;
    if (!keys.empty()) {
        put("K" + id + ".TXT", keys);
        line += " < K" + id + ".TXT";
    }
    add_line(line + " > O" + id + ".TXT");
    // The status, from the highest level down: "if errorlevel n" holds for
    // n and every status above it.
    for (int level = 4; level >= 1; --level) {
        add_line("if errorlevel " + std::to_string(level) + " goto S" + id + "L" + std::to_string(level));
    }
    // When no test above jumped, control falls into the level 0 block. Each block must jump to the
    // end label, or the later blocks would overwrite the status with 4.
    for (int level = 0; level <= 4; ++level) {
        add_line(":S" + id + "L" + std::to_string(level));
        add_line("echo " + std::to_string(level) + ">S" + id + ".TXT");
        add_line("goto S" + id + "E");
    }
    add_line(":S" + id + "E");
    return n;
}

process::Result Session::run(double timeout_s, const std::string& display, const std::string& machine) const {
    put("RUN.BAT", batch_);
    std::string conf =
        "[sdl]\r\noutput=surface\r\n"
        "[dosbox]\r\nmachine=" + machine + "\r\nmemsize=4\r\ncaptures=" + captures() + "\r\n"
        "[render]\r\nframeskip=0\r\naspect=false\r\nscaler=none\r\n"
        "[cpu]\r\ncore=normal\r\ncycles=fixed 100000\r\n"
        "[mixer]\r\nnosound=true\r\n[speaker]\r\npcspeaker=false\r\n"
        "[autoexec]\r\nmount c " + dir_ + "\r\nc:\r\ncall RUN.BAT\r\nexit\r\n";
    const std::string conf_path = home_ + "/tintwave.conf";
    std::ofstream(conf_path, std::ios::binary) << conf;
    // The timeout program kills DOSBox first; the limit of process::run is 5 seconds longer and
    // only a backstop. Fractions of a second are dropped for the inner limit, so 2.5 becomes 2.
    process::Command command{
        .argv = {TIMEOUT_PROGRAM, "-s", "KILL", std::to_string(static_cast<int>(timeout_s)), DOSBOX_PROGRAM,
                 "-conf", conf_path, "-noconsole"},
        .cwd = dir_,
        .timeout_s = timeout_s + 5,
    };
    if (display.empty()) {
        command.env = {{"SDL_VIDEODRIVER", "dummy"}};
        command.unset_env = {"DISPLAY"};
    } else {
        command.env = {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", display}};
    }
    // Must follow the branches above, which replace the whole map.
    command.env["HOME"] = home_;
    return process::run(command);
}

std::string Session::output(int n) const { return read_text(dir_ + "/O" + number(n) + ".TXT"); }

int Session::status(int n) const {
    const std::string text = read_text(dir_ + "/S" + number(n) + ".TXT");
    return text.empty() ? -1 : text[0] - '0';
}

std::string unix_text(const std::string& dos_text) {
    std::string text;
    for (size_t i = 0; i < dos_text.size(); ++i) {
        // Only a CR directly before LF is dropped: "a\r\nb\rc" becomes "a\nb\rc".
        if (dos_text[i] == '\r' && i + 1 < dos_text.size() && dos_text[i + 1] == '\n') continue;
        text += dos_text[i];
    }
    return text;
}

}  // namespace dosbox
