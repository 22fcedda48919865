// SPDX-License-Identifier: MIT
// Linux's calls on the programs' files and standard streams beyond the C
// library's: syncing a file to the disk, its size as the system holds it,
// whether a stream is a terminal, and standard output sent to standard
// error for a while. (Opening and creating files is POSIX's, in
// platform/posix/.)
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/host/host.h"

namespace {

// Standard output's own descriptor while it goes to standard error, or -1.
int saved_output = -1;

}  // namespace

bool host_sync_file(FILE* stream) { return std::fflush(stream) == 0 && fsync(fileno(stream)) == 0; }

bool host_file_size(FILE* stream, int64_t* size) {
    struct stat info = {};
    if (fstat(fileno(stream), &info) != 0) return false;
    *size = static_cast<int64_t>(info.st_size);
    return true;
}

bool host_is_terminal(FILE* stream) { return isatty(fileno(stream)) == 1; }

void host_output_to_errors_begin() {
    std::fflush(stdout);
    saved_output = dup(STDOUT_FILENO);
    if (saved_output >= 0) dup2(STDERR_FILENO, STDOUT_FILENO);
}

void host_output_to_errors_end() {
    std::fflush(stdout);
    if (saved_output >= 0) {
        dup2(saved_output, STDOUT_FILENO);
        close(saved_output);
        saved_output = -1;
    }
}
