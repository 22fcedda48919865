// SPDX-License-Identifier: MIT
#include "cli/whole_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "formats/source_image.h"
#include "platform/posix/posix_files.h"

namespace cli {

// Opens a regular file, takes its size from fstat and reads until the buffer of that size is full.
// The outcome goes into result and error rather than to the user, and every return after a
// successful open closes the descriptor first.
WholeFile read_whole_file(const char* name, size_t head) {
    WholeFile file;
    bool not_regular = false;
    const int fd = open_regular_descriptor(name, &not_regular);
    if (fd < 0) {
        file.result = not_regular ? FileRead::not_regular : FileRead::not_opened;
        file.error = not_regular ? 0 : errno;
        return file;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        file.result = FileRead::failed;
        file.error = errno;
        close(fd);
        return file;
    }
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    const bool too_large = size > formats::MAX_WORK_BYTES;
    // The default head of 0 leaves the buffer empty, so the loop below never runs for an oversized
    // file.
    file.bytes.resize(too_large ? std::min<uint64_t>(head, size) : size);
    size_t done = 0;
    while (done < file.bytes.size()) {
        const ssize_t got = read(fd, file.bytes.data() + done, file.bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        // A read of 0 means the file shrank after fstat; errno says nothing then, so error stays
        // 0.
        if (got <= 0) {
            file.result = got < 0 ? FileRead::failed : FileRead::ended_early;
            file.error = got < 0 ? errno : 0;
            close(fd);
            return file;
        }
        done += static_cast<size_t>(got);
    }
    close(fd);
    file.result = too_large ? FileRead::too_large : FileRead::read;
    return file;
}

}  // namespace cli
