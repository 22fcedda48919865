// SPDX-License-Identifier: MIT
// Running the built program (or any command) from a test: arguments,
// environment, standard input, working directory; captures the output.
#ifndef TINTWAVE_TESTS_PROCESS_H
#define TINTWAVE_TESTS_PROCESS_H

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace process {

struct Result {
    int status = -1;       // exit status, or -1 when ended by a signal
    int signal = 0;        // the signal that ended it, or 0
    bool timed_out = false;
    std::string out;       // standard output
    std::string err;       // standard error
};

struct Command {
    std::vector<std::string> argv;             // argv[0] is the program path
    std::map<std::string, std::string> env;    // added to (or replacing in) the test's environment
    std::vector<std::string> unset_env;        // removed from it
    std::string stdin_data;                    // written to standard input, then closed
    std::string cwd;                           // empty: the test's own
    long file_size_limit = -1;                 // RLIMIT_FSIZE in bytes, or -1
    double timeout_s = 30;                     // killed (SIGKILL) after this
};

Result run(const Command& command);

// The built host program.
std::string tintwave_path();
// A fresh empty directory, removed again when the test program ends.
std::string temp_dir();

// A process's processor time so far, user and system, from its own
// accounting in /proc/PID/stat (in clock ticks, 10 ms here).
double cpu_seconds(pid_t pid);

}  // namespace process

#endif
