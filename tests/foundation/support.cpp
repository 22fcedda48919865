// SPDX-License-Identifier: MIT
#include "tests/foundation/support.h"

#include <algorithm>
#include <filesystem>

namespace foundation {

// Tests compare this with the program's whole output, so spacing, tabs and spelling must match it
// exactly.
const char* const USAGE_TEXT =
    "Usage:   Tintwave [options] file\n"
    "Options:\n"
    "\t -b: display in 640x480 mode i.s.o. default 640x400\n"
    "\t -c number: force animation cycle length\n"
    "\t -f: 5 times faster animation\n"
    "\t -i: interactive: displays animation parameters\n"
    "\t -k: step though animation per key press, <s> to step\n"
    "\t -l: force looping animation\n"
    "\t -n: force non-looping animation\n"
    "\t -r: reverse animation; backwards play\n"
    "\t -s: 5 times slower animation\n"
    "\t -w file: write file with parameters from -c, -l, -n and -r options\n"
    "\t -1: display animation just once and quit\n"
    "\n"
    "Version: 0.94alpha\n";

const char* const PRESS_KEY_LINE = "Press <key> to continue, <key> again after viewing\n";

// The program's path becomes argv[0], followed by the case's arguments. A run that hangs is given
// up after 20 seconds.
process::Result run(const Run& run) {
    std::vector<std::string> argv = {run.program};
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    // Made once and shared by all runs of the test process. Being empty, it keeps the settings of
    // whoever runs the tests from changing the results.
    static const std::string no_settings = process::temp_dir();
    std::map<std::string, std::string> env = {{"TINTWAVE_DISPLAY", run.display}, {"XDG_CONFIG_HOME", no_settings}};
    // Applied last so that a caller's values win, as when a test supplies its own XDG_CONFIG_HOME.
    for (const auto& [name, value] : run.env) env[name] = value;
    return process::run({.argv = argv,
                         .env = env,
                         .stdin_data = run.stdin_data,
                         .cwd = run.cwd,
                         .file_size_limit = run.file_size_limit,
                         .timeout_s = 20});
}

std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order, and callers compare the result with a sorted list.
    std::sort(names.begin(), names.end());
    return names;
}

// Throws if the directory already holds a copy, so call it once per directory.
std::string program_copy(const std::string& dir) {
    const std::string path = dir + "/tintwave";
    std::filesystem::copy_file(process::tintwave_path(), path);
    return path;
}

}  // namespace foundation
