// SPDX-License-Identifier: MIT
// The programs the tools start on Linux (the export tool's ffmpeg): found
// on PATH, started by posix_spawn with an argument vector, never through a
// shell, the read end of a pipe as its standard input and the tool's output
// file as its descriptor 3, which it opens as /dev/fd/3. Every other
// descriptor of the tool is closed on exec, so none leaks into it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/host/host.h"

extern char** environ;

namespace {

// The descriptor the program writes the file into.
constexpr int OUTPUT_FD = 3;

}  // namespace

bool host_starts_programs() { return true; }

ProgramSearch host_find_program(const char* name, std::string* path) {
    const char* search = std::getenv("PATH");
    std::string directories = search ? search : "/usr/bin:/bin";
    size_t begin = 0;
    while (begin <= directories.size()) {
        size_t end = directories.find(':', begin);
        if (end == std::string::npos) end = directories.size();
        // An empty entry is the current directory. Built in one expression:
        // assigning "." afterwards trips GCC 12's -Wrestrict false positive
        // at -O3.
        const std::string directory = end > begin ? directories.substr(begin, end - begin) : std::string(".");
        const std::string candidate = directory + "/" + name;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) {
            *path = candidate;
            return ProgramSearch::found;
        }
        begin = end + 1;
    }
    return ProgramSearch::missing;
}

std::string host_program_output_name() { return "/dev/fd/" + std::to_string(OUTPUT_FD); }

ProgramStart host_start_program(const std::string& path, const std::vector<std::string>& arguments, FILE* output,
                                StartedProgram* program) {
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0) return ProgramStart::no_pipe;
    std::vector<std::string> texts = arguments;
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fileno(output), OUTPUT_FD);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    if (spawned != 0) {
        close(input[1]);
        return ProgramStart::failed;
    }
    program->process = child;
    program->input = input[1];
    return ProgramStart::started;
}

bool host_feed_program(const StartedProgram& program, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t done = ::write(static_cast<int>(program.input), data, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

ProgramEnd host_finish_program(const StartedProgram& program) {
    close(static_cast<int>(program.input));
    int status = 0;
    while (waitpid(static_cast<pid_t>(program.process), &status, 0) < 0 && errno == EINTR) {
    }
    ProgramEnd end;
    end.exited = WIFEXITED(status);
    end.status = end.exited ? WEXITSTATUS(status) : 0;
    return end;
}
