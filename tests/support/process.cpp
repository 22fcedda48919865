// SPDX-License-Identifier: MIT
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Runs a command in a child process with its standard streams on pipes, and collects its output
// and how it ended, under a time limit. run() builds the argument and environment arrays before
// fork(), so the child only has to redirect, apply its settings and execute; the parent feeds
// input and drains both outputs in one poll loop, then reaps the child. Directories from
// temp_dir() are recorded in one static object that removes them at normal exit.
extern char** environ;

namespace process {

namespace {

struct TempDirs {
    std::vector<std::string> dirs;
    ~TempDirs() {
        for (const auto& d : dirs) {
            // With an error_code, a failed removal is not thrown as a filesystem error, which
            // would end the program if it left this destructor.
            std::error_code ignored;
            std::filesystem::remove_all(d, ignored);
        }
    }
};
TempDirs temp_dirs;

}  // namespace

std::string tintwave_path() { return TINTWAVE_BINARY; }

std::string temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tintwave-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so afterwards pattern holds the real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    temp_dirs.dirs.push_back(pattern);
    return pattern;
}

Result run(const Command& command) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    // Close-on-exec keeps the original pipe ends out of the executed program; the copies dup2
    // makes on 0, 1 and 2 do not inherit the flag and stay open.
    if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC)) {
        throw std::runtime_error("pipe failed");
    }
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq) env[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
    }
    for (const auto& name : command.unset_env) env.erase(name);
    for (const auto& [k, v] : command.env) env[k] = v;
    std::vector<std::string> env_strings;
    for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
    std::vector<char*> envp, argv;
    // These pointers refer into env_strings, which must stay unchanged until execve has used them;
    // the same holds for args below.
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = command.argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        if (!command.cwd.empty() && chdir(command.cwd.c_str()) != 0) _exit(126);
        if (command.file_size_limit >= 0) {
            rlimit limit = {static_cast<rlim_t>(command.file_size_limit),
                            static_cast<rlim_t>(command.file_size_limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // An ignored signal stays ignored across execve, and the parent ignores SIGPIPE after its
        // first run(), so the default is restored for the child here.
        signal(SIGPIPE, SIG_DFL);
        execve(argv[0], argv.data(), envp.data());
        // _exit skips static destructors. A plain exit would run the child's copy of temp_dirs and
        // delete directories the parent still uses.
        _exit(127);
    }
    // The parent must drop its copies of the child's ends: while it held a write end of an output
    // pipe, read would not report end of file and the loop would wait for the deadline.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // A child that closes its input early then makes write fail instead of killing the test
    // program, and the loop below just closes in_fd.
    signal(SIGPIPE, SIG_IGN);

    Result result;
    size_t written = 0;
    int in_fd = in_pipe[1];
    if (command.stdin_data.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(command.timeout_s * 1000));
    int out_fd = out_pipe[0], err_fd = err_pipe[0];
    while (out_fd >= 0 || err_fd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
        if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
        if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            kill(pid, SIGKILL);
            result.timed_out = true;
            break;
        }
        poll(fds, n, static_cast<int>(left));
        for (int k = 0; k < n; ++k) {
            // A hangup also sets revents, so a closed output reaches read, which returns 0 and
            // retires that descriptor.
            if (!fds[k].revents) continue;
            if (fds[k].fd == in_fd) {
                const ssize_t w = write(in_fd, command.stdin_data.data() + written,
                                        command.stdin_data.size() - written);
                if (w > 0) written += static_cast<size_t>(w);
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
    if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // status keeps its -1 here; a child killed at the deadline gives signal 9.
        result.signal = WTERMSIG(status);
    }
    return result;
}

}  // namespace process

namespace process {

double cpu_seconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself hold spaces or a ')', so the last one
    // marks its end. An unreadable file gives empty text and the result 0.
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
    // Ticks become seconds: with 100 ticks a second, 150 user and 50 system ticks give 2.0.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace process
