// SPDX-License-Identifier: MIT
// POSIX's side of the tools' whole-file read (cli/whole_file.cpp): the
// file opened by the programs' one rule for it (posix_files.h), its size
// from the open descriptor, and reads that go on through a signal.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/whole_file_system.h"
#include "platform/posix/posix_files.h"

namespace cli {

bool open_whole_file(const char* name, OpenFile* open, WholeFile* file) {
    bool not_regular = false;
    const int fd = open_regular_descriptor(name, &not_regular);
    if (fd < 0) {
        file->result = not_regular ? FileRead::not_regular : FileRead::not_opened;
        file->error = not_regular ? 0 : errno;
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        file->result = FileRead::failed;
        file->error = errno;
        close(fd);
        return false;
    }
    open->handle = fd;
    open->size = static_cast<uint64_t>(info.st_size);
    return true;
}

int64_t read_file_part(const OpenFile& open, uint8_t* to, size_t count, int* error) {
    for (;;) {
        const ssize_t got = read(static_cast<int>(open.handle), to, count);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) *error = errno;
        return got;
    }
}

void close_whole_file(const OpenFile& open) { close(static_cast<int>(open.handle)); }

}  // namespace cli
