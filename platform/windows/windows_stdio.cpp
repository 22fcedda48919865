// SPDX-License-Identifier: MIT
// fmemopen for reading on Windows: the bytes go to a temporary file that the
// system deletes when the stream is closed, and the stream reads it from
// its start.
#include <windows.h>

#include <fcntl.h>

#include <cstdint>
#include <cstring>

#include "platform/windows/windows_host.h"
#include "platform/windows/windows_stdio.h"

extern "C" FILE* fmemopen(void* buffer, size_t size, const char* mode) {
    if (!buffer || !mode || std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+')) {
        return nullptr;
    }
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"tw", 0, name) == 0) {
        return nullptr;
    }
    const HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DeleteFileW(name);
        return nullptr;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (size_t done = 0; done < size;) {
        DWORD wrote = 0;
        const DWORD want = static_cast<DWORD>(size - done < (1u << 30) ? size - done : (1u << 30));
        if (!WriteFile(handle, bytes + done, want, &wrote, nullptr) || wrote == 0) {
            CloseHandle(handle);
            return nullptr;
        }
        done += wrote;
    }
    if (SetFilePointer(handle, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
        CloseHandle(handle);
        return nullptr;
    }
    return windows_stream(handle, _O_RDONLY | _O_BINARY, "rb");
}
