// SPDX-License-Identifier: MIT
// The files of a run on a POSIX system: the host's real file system, and the
// browser's in-memory one, which answers the same calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/platform.h"
#include "platform/posix/posix_files.h"

namespace {

// A C stream over the descriptor; null when it cannot be made, the
// descriptor then closed.
FILE* stream_of(int fd, const char* mode) {
    FILE* stream = fdopen(fd, mode);
    if (!stream) {
        close(fd);
    }
    return stream;
}

}  // namespace

int open_regular_descriptor(const char* name, bool* not_regular) {
    *not_regular = false;
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        *not_regular = true;
        return -1;
    }
    return fd;
}

FILE* open_regular_file(const char* name) {
    bool not_regular = false;
    const int fd = open_regular_descriptor(name, &not_regular);
    if (fd < 0) {
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    return stream_of(fd, "rb");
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
    FILE* stream = stream_of(fd, "wb");
    if (!stream) {
        unlink(name);
    }
    return stream;
}
