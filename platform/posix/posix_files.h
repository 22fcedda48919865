// SPDX-License-Identifier: MIT
// The one rule by which the programs open a file to read on a POSIX system:
// the viewer's files (open_regular_file) and the tools' whole-file reads
// (cli/whole_file.h) both open through it.
#ifndef TINTWAVE_POSIX_POSIX_FILES_H
#define TINTWAVE_POSIX_POSIX_FILES_H

// Opens name to read, without blocking, so a FIFO cannot hold the program
// up, and checks on the open descriptor that it is a regular file, so the
// check and the open agree. The descriptor, still non-blocking; or -1, with
// errno set by the open, or with not_regular set for a file that opened but
// is not a regular one.
int open_regular_descriptor(const char* name, bool* not_regular);

#endif
