// SPDX-License-Identifier: MIT
// Windows' side of the tools' whole-file read (cli/whole_file.cpp), by the
// file's UTF-8 name: the file opened by the programs' one rule for it
// (windows_open_regular), its size, and its reads. The error of a file that
// did not open is the C library's number for it, so the player's words for
// it are those of Linux.
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "cli/whole_file_system.h"
#include "platform/windows/windows_host.h"

namespace cli {

namespace {

int errno_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
        case ERROR_INVALID_DRIVE:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        default:
            return EIO;
    }
}

HANDLE handle_of(const OpenFile& open) { return reinterpret_cast<HANDLE>(open.handle); }

}  // namespace

bool open_whole_file(const char* name, OpenFile* open, WholeFile* file) {
    const std::wstring wide = windows_wide(name);
    if (wide.empty()) {
        file->result = FileRead::not_opened;
        file->error = ENOENT;
        return false;
    }
    bool not_regular = false;
    unsigned long error = 0;
    const HANDLE handle = static_cast<HANDLE>(windows_open_regular(wide, &not_regular, &error));
    if (!handle) {
        file->result = not_regular ? FileRead::not_regular : FileRead::not_opened;
        file->error = not_regular ? 0 : errno_of(error);
        return false;
    }
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(handle, &size)) {
        CloseHandle(handle);
        file->result = FileRead::not_regular;
        return false;
    }
    open->handle = reinterpret_cast<intptr_t>(handle);
    open->size = static_cast<uint64_t>(size.QuadPart);
    return true;
}

int64_t read_file_part(const OpenFile& open, uint8_t* to, size_t count, int* error) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
    if (!ReadFile(handle_of(open), to, want, &got, nullptr) || got == 0) {
        if (got == 0 && GetLastError() != ERROR_SUCCESS && GetLastError() != ERROR_HANDLE_EOF) {
            *error = EIO;
            return -1;
        }
        return 0;
    }
    return got;
}

void close_whole_file(const OpenFile& open) { CloseHandle(handle_of(open)); }

}  // namespace cli
