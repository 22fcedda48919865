// SPDX-License-Identifier: MIT
// The files of a run on Windows, by their UTF-8 names: the one rule by which
// the programs open a file to read (the viewer's files and the tools'
// whole-file reads), the viewer's seam's open and create, the C streams
// over the system's handles, and the C library's remove given UTF-8 names;
// and the host's calls on open files and the standard streams (syncing,
// size, whether a stream is a console, standard output sent to standard
// error).
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "base/platform.h"
#include "platform/host/host.h"
#include "platform/windows/windows_host.h"

namespace {

// The system's handle of the file under a C stream, or null.
HANDLE handle_of(FILE* stream) {
    const intptr_t handle = _get_osfhandle(_fileno(stream));
    return handle == -1 ? nullptr : reinterpret_cast<HANDLE>(handle);
}

// Standard output's own descriptor while it goes to standard error, or -1.
int saved_output = -1;

}  // namespace

void* windows_open_regular(const std::wstring& name, bool* not_regular, unsigned long* error) {
    *not_regular = false;
    *error = ERROR_SUCCESS;
    // A directory does not open without backup semantics, so it is told
    // apart first; a device (CON, NUL, a pipe) opens but is not a disk
    // file, and is refused.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *not_regular = true;
        return nullptr;
    }
    const HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return nullptr;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        *not_regular = true;
        return nullptr;
    }
    return handle;
}

FILE* windows_stream(void* handle, int flags, const char* mode) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
    if (fd < 0) {
        CloseHandle(static_cast<HANDLE>(handle));
        return nullptr;
    }
    FILE* stream = _fdopen(fd, mode);
    if (!stream) {
        _close(fd);
    }
    return stream;
}

FILE* open_regular_file(const char* name) {
    const std::wstring wide = windows_wide(name);
    if (wide.empty()) {
        return nullptr;
    }
    bool not_regular = false;
    unsigned long error = 0;
    void* handle = windows_open_regular(wide, &not_regular, &error);
    return handle ? windows_stream(handle, _O_RDONLY | _O_BINARY, "rb") : nullptr;
}

FILE* create_new_file(const char* name, int16_t* taken) {
    *taken = 0;
    const std::wstring wide = windows_wide(name);
    if (wide.empty()) {
        return nullptr;
    }
    // CREATE_NEW refuses any existing name and never truncates. The copy may
    // be removed while it is still open (an interrupted run).
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        *taken = (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
                  GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES)
                     ? 1
                     : 0;
        return nullptr;
    }
    // A device name (NUL, CON) opens the device: its name is taken.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        *taken = 1;
        return nullptr;
    }
    FILE* stream = windows_stream(handle, _O_WRONLY | _O_BINARY, "wb");
    if (!stream) {
        DeleteFileW(wide.c_str());
    }
    return stream;
}

// The run removes files by their UTF-8 names with the C library's remove,
// which on Windows reads a name in the system's code page: the link sends
// those calls here (-Wl,--wrap=remove).
extern "C" int __wrap_remove(const char* name) { return DeleteFileW(windows_wide(name).c_str()) ? 0 : -1; }

bool host_sync_file(FILE* stream) {
    if (std::fflush(stream) != 0) return false;
    const HANDLE handle = handle_of(stream);
    if (!handle || !FlushFileBuffers(handle)) {
        errno = EIO;
        return false;
    }
    return true;
}

bool host_file_size(FILE* stream, int64_t* size) {
    const HANDLE handle = handle_of(stream);
    LARGE_INTEGER bytes = {};
    if (!handle || !GetFileSizeEx(handle, &bytes)) return false;
    *size = static_cast<int64_t>(bytes.QuadPart);
    return true;
}

// A console, not merely a character device: NUL is one of those too.
bool host_is_terminal(FILE* stream) {
    const HANDLE handle = handle_of(stream);
    DWORD mode = 0;
    return handle && GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

void host_output_to_errors_begin() {
    std::fflush(stdout);
    saved_output = _dup(_fileno(stdout));
    if (saved_output >= 0) _dup2(_fileno(stderr), _fileno(stdout));
}

void host_output_to_errors_end() {
    std::fflush(stdout);
    if (saved_output >= 0) {
        _dup2(saved_output, _fileno(stdout));
        _close(saved_output);
        saved_output = -1;
    }
}
