// SPDX-License-Identifier: MIT
// The programs the tools start, on Windows: none. The export tool's video
// goes through ffmpeg writing into a file it inherits by a descriptor's
// name, which Windows has no way to give; so no program is looked for or
// started here, and the tool says so.
#include "platform/host/host.h"

bool host_starts_programs() { return false; }

ProgramSearch host_find_program(const char*, std::string*) { return ProgramSearch::not_here; }

std::string host_program_output_name() { return {}; }

ProgramStart host_start_program(const std::string&, const std::vector<std::string>&, FILE*, StartedProgram*) {
    return ProgramStart::failed;
}

bool host_feed_program(const StartedProgram&, const uint8_t*, size_t) { return false; }

ProgramEnd host_finish_program(const StartedProgram&) { return {false, 0}; }
