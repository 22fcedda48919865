// SPDX-License-Identifier: MIT
// Running the built program (or any command) from a test: arguments,
// environment, standard input, working directory; captures the output.
// Every program starts without what a person may have set for their own use
// (see Environment), so a test passes whatever that is.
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
    std::map<std::string, std::string> env;    // added to (or replacing in) the environment
    std::vector<std::string> unset_env;        // removed from it (before env is added)
    std::string stdin_data;                    // written to standard input, then closed
    std::string cwd;                           // empty: the test's own
    long file_size_limit = -1;                 // RLIMIT_FSIZE in bytes, or -1
    double timeout_s = 30;                     // killed (SIGKILL) after this
};

// The environment a program of a test starts in: the test's own without the
// names of tests/support/cleared_environment.txt (the display, the terminal,
// TINTWAVE_*, SDL's settings, ... as a person may have set them), with HOME
// an empty folder of the test program's own (the settings file is not
// looked for in the person's home); then `unset` removed and `env` set.
// run() starts its command in it; a test that forks by itself passes
// envp() to execve, made before the fork.
class Environment {
public:
    explicit Environment(const std::map<std::string, std::string>& env = {},
                         const std::vector<std::string>& unset = {});
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    char** envp() { return pointers_.data(); }

private:
    std::vector<std::string> entries_;
    std::vector<char*> pointers_;
};

// The same for the test's own process, for a test that runs the platform
// in process (a window, the settings file): the names cleared and HOME the
// empty folder. Call it before the platform first reads them; env and
// unset as above come after it.
void clear_environment();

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
