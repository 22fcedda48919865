// SPDX-License-Identifier: MIT
// What the whole-file read (whole_file.cpp) asks of each system: to open a
// file to read and give its size, to read a part of it, and to close it.
// POSIX's is platform/posix/posix_whole_file.cpp, Windows'
// platform/windows/windows_whole_file.cpp. Not for the programs, which see
// whole_file.h.
#ifndef TINTWAVE_CLI_WHOLE_FILE_SYSTEM_H
#define TINTWAVE_CLI_WHOLE_FILE_SYSTEM_H

#include <cstddef>
#include <cstdint>

#include "cli/whole_file.h"

namespace cli {

// A file open to be read: the system's handle of it, and its size.
struct OpenFile {
    intptr_t handle = -1;
    uint64_t size = 0;
};

// Opens name to read, by the system's one rule for it: a regular file
// only, opened without blocking. False when it cannot, with file->result
// and file->error saying why (errno terms).
bool open_whole_file(const char* name, OpenFile* open, WholeFile* file);
// Reads at most count bytes into to: how many it read, 0 at the end of the
// file, or -1 when the read failed, with *error its errno.
int64_t read_file_part(const OpenFile& open, uint8_t* to, size_t count, int* error);
void close_whole_file(const OpenFile& open);

}  // namespace cli

#endif
