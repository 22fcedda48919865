// SPDX-License-Identifier: MIT
// The export tool's peak memory for a whole day of a world (the sample world
// by default), a day of 60, 120 and 240 s, as GIF and as MP4, from 00:00
// with the plan of seed 20820. The peak is the process's own: the high-water
// mark of its resident memory, all threads, as getrusage's ru_maxrss gives
// it to the process itself, read from /proc/PID/status at the moment it
// exits (stopped there under ptrace). Beside it, what wait4's getrusage
// gives for the process and the processes it waited for: ffmpeg too, for
// MP4. The export's wall time last.
// Run: build/bench_export_memory [WORLD]   (about five minutes)
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Run {
    bool ok = false;
    long own_kib = -1;     // the export tool's peak
    long waited_kib = -1;  // with what it waited for
    double seconds = 0;
};

std::string beside_this_program(const std::string& name) {
    std::vector<char> path(4096);
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    std::string self = length > 0 ? std::string(path.data(), static_cast<size_t>(length)) : std::string("./x");
    return self.substr(0, self.rfind('/') + 1) + name;
}

long high_water_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

Run run(const std::vector<std::string>& arguments) {
    Run result;
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const auto began = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return result;
    ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           reinterpret_cast<void*>(static_cast<long>(PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL)));
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    rusage usage = {};
    for (;;) {
        if (wait4(pid, &status, 0, &usage) != pid) return result;
        if (WIFEXITED(status) || WIFSIGNALED(status)) break;
        long deliver = 0;
        const int event = status >> 16;
        if (event == PTRACE_EVENT_EXIT) {
            // Its threads are going, its memory is still there.
            result.own_kib = high_water_kib(pid);
        } else if (event == 0 && WSTOPSIG(status) != SIGTRAP) {
            deliver = WSTOPSIG(status);  // a signal of its own, passed on
        }
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(deliver));
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    result.waited_kib = usage.ru_maxrss;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string exporter = beside_this_program("tintwave-export");
    const std::string world = argc > 1 ? argv[1] : beside_this_program("samples/valley.json");
    char directory[] = "/tmp/tintwave-export-memory-XXXXXX";
    if (!mkdtemp(directory)) {
        std::perror("mkdtemp");
        return 1;
    }
    std::printf("%s, a whole day from 00:00, seed 20820\n\n", world.c_str());
    std::printf("| --day-length | format | peak of tintwave-export | with what it waited for | wall time |\n");
    std::printf("|---|---|---|---|---|\n");
    int failed = 0;
    for (const char* format : {"gif", "mp4"}) {
        for (const int length : {60, 120, 240}) {
            const std::string output = std::string(directory) + "/day." + format;
            std::remove(output.c_str());
            const Run result = run({exporter, "--quiet", "--time", "00:00", "--seed", "20820", "--day-length",
                                    std::to_string(length), world, output});
            std::remove(output.c_str());
            if (!result.ok) {
                std::printf("| %d | %s | failed | | |\n", length, format);
                ++failed;
                continue;
            }
            std::printf("| %d | %s | %.1f MiB | %.1f MiB | %.1f s |\n", length, format, result.own_kib / 1024.0,
                        result.waited_kib / 1024.0, result.seconds);
            std::fflush(stdout);
        }
    }
    rmdir(directory);
    return failed ? 1 : 0;
}
