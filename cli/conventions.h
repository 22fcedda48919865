// SPDX-License-Identifier: MIT
// The words every tool of the project (tintwave-play, tintwave-convert,
// tintwave-export) says the same way: its version, and an option it does
// not know. The viewer keeps its own usage and words.
#ifndef TINTWAVE_CLI_CONVENTIONS_H
#define TINTWAVE_CLI_CONVENTIONS_H

#include <string>

namespace cli {

// "NAME VERSION", the one version of base/run.h: what --version prints on
// standard output.
std::string version_line(const char* program);

// "NAME: unknown option OPTION (see --help)", for standard error.
std::string unknown_option_line(const char* program, const std::string& option);

}  // namespace cli

#endif
