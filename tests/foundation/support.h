// SPDX-License-Identifier: MIT
// Running the built program the way a person does from the prompt, and
// looking at what it leaves behind.
#ifndef TINTWAVE_TESTS_FOUNDATION_SUPPORT_H
#define TINTWAVE_TESTS_FOUNDATION_SUPPORT_H

#include <map>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace foundation {

// The usage text, exactly as printed without arguments.
extern const char* const USAGE_TEXT;
// The last line of the -i report.
extern const char* const PRESS_KEY_LINE;

struct Run {
    std::vector<std::string> args;       // after argv[0]
    std::string display = "none";        // TINTWAVE_DISPLAY
    std::string stdin_data;              // every run gets its input explicitly
    std::string cwd;                     // empty: the test's own
    long file_size_limit = -1;
    std::string program = process::tintwave_path();
    // More of the environment; XDG_CONFIG_HOME is an empty folder unless
    // given, so a settings file of the person running the tests is not read.
    std::map<std::string, std::string> env;
};

process::Result run(const Run& run);

// The names in dir, sorted.
std::vector<std::string> listing(const std::string& dir);

// A directory holding a copy of the built program named "tintwave", so a
// settings file can lie beside it. Returns the program's path.
std::string program_copy(const std::string& dir);

}  // namespace foundation

#endif
