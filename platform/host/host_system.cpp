// Process, memory and file services of the host build.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/platform.h"
#include "platform/host/host.h"

void platform_exit(int status) {
    // An error after the mode switch cannot happen, but the terminal must
    // never be left raw by any exit.
    host_emergency_restore();
    std::exit(status);
}

namespace {
const char* supplied_program_path = nullptr;
}

void host_use_program_path(const char* path) { supplied_program_path = path; }

const char* platform_program_path(const char* argument0) {
    if (supplied_program_path) {
        return supplied_program_path;
    }
    static char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return argument0;
    }
    path[length] = '\0';
    return path;
}

void* platform_alloc(size_t size) { return std::malloc(size); }

void platform_free(void* block) { std::free(block); }

FILE* open_regular_file(const char* name) {
    // Opened without blocking, so a FIFO cannot hold the program up, and
    // checked on the open descriptor, so the check and the open agree.
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* stream = fdopen(fd, "rb");
    if (!stream) {
        close(fd);
    }
    return stream;
}

FILE* create_new_file(const char* name, int16_t* taken) {
    *taken = 0;
    // O_EXCL refuses any existing name, a dangling symbolic link included,
    // and never truncates.
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *taken = errno == EEXIST ? 1 : 0;
        return nullptr;
    }
    FILE* stream = fdopen(fd, "wb");
    if (!stream) {
        close(fd);
        unlink(name);
    }
    return stream;
}
