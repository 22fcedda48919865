// SPDX-License-Identifier: MIT
// A file read whole into memory, as the tools take their input: a regular
// file only, opened without blocking, and none larger than the readers'
// working limit (formats::MAX_WORK_BYTES, 64 MiB). Each program says what
// went wrong in its own words. The rule is the same on every system; each
// opens and reads the file its own way (whole_file_system.h).
#ifndef TINTWAVE_CLI_WHOLE_FILE_H
#define TINTWAVE_CLI_WHOLE_FILE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cli {

enum class FileRead {
    read,         // the whole file is in bytes
    not_opened,   // error holds the open's errno
    not_regular,  // a directory, a FIFO, a device
    too_large,    // over the limit: bytes holds only its first head bytes
    failed,       // a read failed: error holds its errno
    ended_early,  // the file was shorter than its size said
};

struct WholeFile {
    FileRead result = FileRead::not_opened;
    std::vector<uint8_t> bytes;
    int error = 0;
};

// Reads the file name whole. Of a file over the limit only the first head
// bytes are read (enough to tell its kind), none by default.
WholeFile read_whole_file(const char* name, size_t head = 0);

}  // namespace cli

#endif
