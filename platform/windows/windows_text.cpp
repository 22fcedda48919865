// SPDX-License-Identifier: MIT
// Windows' text: the system speaks UTF-16, the programs UTF-8.
#include <windows.h>

#include "platform/windows/windows_host.h"

std::wstring windows_wide(const char* utf8) {
    if (!utf8 || !*utf8) {
        return std::wstring();
    }
    // The -1 makes the count take in the closing null, so "abc" gives 4. A failed call gives 0,
    // and the one-element buffer below then shrinks to an empty string.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), length);
    wide.resize(wide.size() - 1);
    return wide;
}

std::string windows_utf8(const wchar_t* wide) {
    if (!wide || !*wide) {
        return std::string();
    }
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length > 0 ? length : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), length, nullptr, nullptr);
    // Drops the null that the conversion wrote at the end; the buffer holds at least one element,
    // so the subtraction cannot wrap.
    utf8.resize(utf8.size() - 1);
    return utf8;
}
