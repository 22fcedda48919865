// SPDX-License-Identifier: MIT
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Gives tests child processes with a controlled environment, collected output and a time limit, as
// well as temporary directories and a process's CPU time. run() builds an Environment, forks, and
// then feeds standard input and drains both outputs in one poll loop until the outputs close or
// the time is up. Environment and clear_environment() drop the same listed names and point HOME at
// one shared directory, the first for a child and the second for the test process itself. All
// directories come from temp_dir(), which records them for removal when the process exits
// normally.
extern char** environ;

namespace process {

namespace {

// Made at first use, so that a test's own static set-up may call temp_dir().
struct TempDirs {
    std::vector<std::string> dirs;
    // The error_code form of remove_all is used so that a failed removal does not throw out of a
    // destructor. A forked child must leave through execve or _exit, or this would run there too
    // and delete directories the parent still uses.
    ~TempDirs() {
        for (const auto& d : dirs) {
            std::error_code ignored;
            std::filesystem::remove_all(d, ignored);
        }
    }
};
TempDirs& temp_dirs() {
    static TempDirs dirs;
    return dirs;
}

// The names of cleared_environment.txt, one a line after its comments; one
// ending in '*' stands for every name that begins so.
const std::vector<std::string>& cleared_names() {
    // The list is read once, at first use. If the file cannot be read the exception leaves the
    // variable unset, and the next call tries again.
    static const std::vector<std::string> names = [] {
        std::ifstream file(CLEARED_ENVIRONMENT);
        if (!file) throw std::runtime_error(std::string("cannot read ") + CLEARED_ENVIRONMENT);
        std::vector<std::string> read;
        std::string line;
        while (std::getline(file, line)) {
            while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
            if (!line.empty() && line[0] != '#') read.push_back(line);
        }
        return read;
    }();
    return names;
}

bool cleared(const std::string& name) {
    for (const std::string& entry : cleared_names()) {
        // back() needs a non-empty entry, which the reader ensures by skipping empty lines. For an
        // entry such as "AB*" the first two characters are compared, so "ABC" and "AB" match and
        // "A" does not.
        if (entry.back() == '*' ? name.compare(0, entry.size() - 1, entry, 0, entry.size() - 1) == 0
                                : name == entry) {
            return true;
        }
    }
    return false;
}

const std::string& empty_home() {
    // One directory serves the whole test process, so what one child writes to its HOME is there
    // for the next.
    static const std::string home = temp_dir();
    return home;
}

}  // namespace

// Later steps override earlier ones: the inherited variables without the cleared names, then HOME,
// then the removals in unset, then env. So unset can remove even HOME, and a name given in both
// unset and env ends up set.
Environment::Environment(const std::map<std::string, std::string>& env, const std::vector<std::string>& unset) {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (!eq) continue;
        std::string name(*e, static_cast<size_t>(eq - *e));
        if (!cleared(name)) all[name] = eq + 1;
    }
    all["HOME"] = empty_home();
    for (const auto& name : unset) all.erase(name);
    for (const auto& [name, value] : env) all[name] = value;
    for (const auto& [name, value] : all) entries_.push_back(name + "=" + value);
    // Pointers are taken only once all entries are stored, because a growing vector moves its
    // strings and would leave earlier pointers dangling.
    for (auto& entry : entries_) pointers_.push_back(entry.data());
    pointers_.push_back(nullptr);
}

void clear_environment() {
    // The names are copied first and removed afterwards, since unsetenv changes the very array
    // this loop walks.
    std::vector<std::string> names;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq && cleared(std::string(*e, static_cast<size_t>(eq - *e)))) names.emplace_back(*e, static_cast<size_t>(eq - *e));
    }
    for (const std::string& name : names) unsetenv(name.c_str());
    setenv("HOME", empty_home().c_str(), 1);
}

std::string tintwave_path() { return TINTWAVE_BINARY; }

std::string temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tintwave-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so from here on pattern holds the path of the
    // new directory.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    temp_dirs().dirs.push_back(pattern);
    return pattern;
}

Result run(const Command& command) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    // With O_CLOEXEC the child's extra pipe ends vanish at execve, while the copies made by dup2
    // stay open. Otherwise the child would hold the write end of its own standard input and never
    // see it end.
    if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC)) {
        throw std::runtime_error("pipe failed");
    }
    Environment environment(command.env, command.unset_env);
    std::vector<char*> argv;
    std::vector<std::string> args = command.argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        // Status 126 tells a failed chdir from 127, a failed execve. The directory changes first,
        // so a relative argv[0] is looked up from cwd, and PATH is not searched.
        if (!command.cwd.empty() && chdir(command.cwd.c_str()) != 0) _exit(126);
        if (command.file_size_limit >= 0) {
            rlimit limit = {static_cast<rlim_t>(command.file_size_limit),
                            static_cast<rlim_t>(command.file_size_limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // An ignored signal stays ignored across execve, and the parent ignores SIGPIPE from its
        // first run on, so each child has to be given the default back.
        signal(SIGPIPE, SIG_DFL);
        execve(argv[0], argv.data(), environment.envp());
        _exit(127);
    }
    // The parent must give up the child's ends, since a read reports the end of output only when
    // no write end is left open.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // A child may stop reading early; writing to it must then fail with an error instead of
    // killing the test process.
    signal(SIGPIPE, SIG_IGN);

    Result result;
    size_t written = 0;
    int in_fd = in_pipe[1];
    // With nothing to send, the pipe is closed at once, so the child finds the end of input on its
    // first read.
    if (command.stdin_data.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(command.timeout_s * 1000));
    int out_fd = out_pipe[0], err_fd = err_pipe[0];
    // The loop waits for the end of both outputs, not for the input to be used up; a child may
    // finish without reading it all.
    while (out_fd >= 0 || err_fd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
        if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
        if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        // The break skips the remaining output, but what was collected so far stays in the result
        // and the killed child is still reaped below.
        if (left <= 0) {
            kill(pid, SIGKILL);
            result.timed_out = true;
            break;
        }
        poll(fds, n, static_cast<int>(left));
        for (int k = 0; k < n; ++k) {
            // Any event counts, not only POLLIN: a closed pipe may report just a hang-up, and the
            // read below must run to see the end and retire the descriptor.
            if (!fds[k].revents) continue;
            if (fds[k].fd == in_fd) {
                const ssize_t w = write(in_fd, command.stdin_data.data() + written,
                                        command.stdin_data.size() - written);
                if (w > 0) written += static_cast<size_t>(w);
                // An error here drops the rest of the input, as when the child has closed its end.
                // Closing after the last byte is what shows the child the end of input.
                if (w <= 0 || written == command.stdin_data.size()) {
                    close(in_fd);
                    in_fd = -1;
                }
                continue;
            }
            char buffer[4096];
            const ssize_t r = read(fds[k].fd, buffer, sizeof buffer);
            std::string& sink = fds[k].fd == out_fd ? result.out : result.err;
            if (r > 0) {
                sink.append(buffer, static_cast<size_t>(r));
            } else {
                close(fds[k].fd);
                (fds[k].fd == out_fd ? out_fd : err_fd) = -1;
            }
        }
    }
    for (int fd : {in_fd, out_fd, err_fd}) {
        if (fd >= 0) close(fd);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Just one of the two fields is filled in: the exit status, or the signal that ended the
    // child, SIGKILL after a timeout that stopped it.
    if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

}  // namespace process

namespace process {

double cpu_seconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The name in parentheses may itself hold spaces and parentheses, so the fields are counted
    // from the last ')'. A process that is gone leaves the text empty and gives 0.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // After the name: state is field 3; utime and stime are fields 14, 15.
    for (int k = 3; k <= 15 && fields >> field; ++k) {
        if (k == 14) utime = std::stoull(field);
        if (k == 15) stime = std::stoull(field);
    }
    // Both times are in clock ticks: at 100 ticks a second, 150 of user and 50 of system time make
    // 2.0 seconds.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace process
