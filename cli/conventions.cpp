// SPDX-License-Identifier: MIT
#include "cli/conventions.h"

#include "base/run.h"

namespace cli {

// Both lines come back without a newline, so the caller that prints them has to end the line.
std::string version_line(const char* program) { return std::string(program) + " " + PROGRAM_VERSION; }

std::string unknown_option_line(const char* program, const std::string& option) {
    return std::string(program) + ": unknown option " + option + " (see --help)";
}

}  // namespace cli
