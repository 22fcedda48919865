// SPDX-License-Identifier: MIT
// A file read whole on Windows (cli/whole_file.h), by its UTF-8 name: a disk
// file only (not a directory, a device or a pipe), none larger than the
// readers' working limit. The error of a file that did not open is the C
// library's number for it, so the player's words for it are those of Linux.
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "cli/whole_file.h"
#include "formats/source_image.h"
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

}  // namespace

WholeFile read_whole_file(const char* name, size_t head) {
    WholeFile file;
    const std::wstring wide = windows_wide(name);
    const DWORD attributes = wide.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        file.result = FileRead::not_regular;
        return file;
    }
    const HANDLE handle = wide.empty() ? INVALID_HANDLE_VALUE
                                       : CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        file.result = FileRead::not_opened;
        file.error = wide.empty() ? ENOENT : errno_of(GetLastError());
        return file;
    }
    LARGE_INTEGER size = {};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
        CloseHandle(handle);
        file.result = FileRead::not_regular;
        return file;
    }
    const uint64_t bytes = static_cast<uint64_t>(size.QuadPart);
    const bool too_large = bytes > formats::MAX_WORK_BYTES;
    file.bytes.resize(too_large ? std::min<uint64_t>(head, bytes) : bytes);
    size_t done = 0;
    while (done < file.bytes.size()) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(file.bytes.size() - done, 1u << 30));
        if (!ReadFile(handle, file.bytes.data() + done, want, &got, nullptr) || got == 0) {
            const bool failed = got == 0 && GetLastError() != ERROR_SUCCESS && GetLastError() != ERROR_HANDLE_EOF;
            file.result = failed ? FileRead::failed : FileRead::ended_early;
            file.error = failed ? EIO : 0;
            CloseHandle(handle);
            return file;
        }
        done += got;
    }
    CloseHandle(handle);
    file.result = too_large ? FileRead::too_large : FileRead::read;
    return file;
}

}  // namespace cli
