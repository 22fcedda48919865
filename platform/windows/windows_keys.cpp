// SPDX-License-Identifier: MIT
// Windows' standard input as keys into the host's queue. A console's key
// presses come as their characters (cursor and function keys as 0 and a PC
// scan code); redirected input gives its bytes as they come, one per key
// check, as DOS reads redirected input. Standard input is read by a thread
// of its own, so that no wait blocks on it; the thread wakes the waits.
#include <windows.h>

#include "platform/host/host.h"
#include "platform/host/host_system.h"
#include "platform/windows/windows_host.h"

namespace {

// What the reader thread has read and the main thread not yet taken.
CRITICAL_SECTION input_lock;
uint8_t input[4096];
unsigned input_size = 0;
bool input_ended = false;
bool input_console = false;
bool input_started = false;

void give(const uint8_t* bytes, unsigned count, bool ended) {
    EnterCriticalSection(&input_lock);
    for (unsigned k = 0; k < count && input_size < sizeof input; ++k) {
        input[input_size++] = bytes[k];
    }
    input_ended = input_ended || ended;
    LeaveCriticalSection(&input_lock);
    windows_wake();
}

// One console key press as codes: its character, or 0 and a scan code.
unsigned console_codes(const KEY_EVENT_RECORD& key, uint8_t* codes) {
    const bool shift = (key.dwControlKeyState & SHIFT_PRESSED) != 0;
    const wchar_t character = key.uChar.UnicodeChar;
    if (const uint8_t scan = windows_scan_code(key.wVirtualKeyCode, shift);
        scan != 0 && (character == 0 || key.wVirtualKeyCode == VK_TAB)) {
        codes[0] = 0;
        codes[1] = scan;
        return 2;
    }
    if (character == 0) {
        return 0;  // a modifier alone
    }
    codes[0] = character < 0x100 ? static_cast<uint8_t>(character) : static_cast<uint8_t>('?');
    return 1;
}

DWORD WINAPI read_input(void* handle_pointer) {
    const HANDLE handle = static_cast<HANDLE>(handle_pointer);
    if (input_console) {
        for (;;) {
            INPUT_RECORD record;
            DWORD count = 0;
            if (!ReadConsoleInputW(handle, &record, 1, &count)) {
                give(nullptr, 0, true);
                return 0;
            }
            if (count == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
                uint8_t codes[2];
                const unsigned length = console_codes(record.Event.KeyEvent, codes);
                for (WORD repeat = 0; length > 0 && repeat < record.Event.KeyEvent.wRepeatCount; ++repeat) {
                    give(codes, length, false);
                }
            }
        }
    }
    for (;;) {
        uint8_t bytes[256];
        DWORD count = 0;
        if (!ReadFile(handle, bytes, sizeof bytes, &count, nullptr) || count == 0) {
            give(nullptr, 0, true);
            return 0;
        }
        give(bytes, count, false);
    }
}

}  // namespace

uint8_t windows_scan_code(unsigned virtual_key, bool shift) {
    switch (virtual_key) {
        case VK_UP: return 0x48;
        case VK_DOWN: return 0x50;
        case VK_LEFT: return 0x4B;
        case VK_RIGHT: return 0x4D;
        case VK_HOME: return 0x47;
        case VK_END: return 0x4F;
        case VK_PRIOR: return 0x49;
        case VK_NEXT: return 0x51;
        case VK_INSERT: return 0x52;
        case VK_DELETE: return 0x53;
        case VK_CLEAR: return 0x4C;  // the keypad's middle key
        case VK_F11: return 0x85;
        case VK_F12: return 0x86;
        case VK_TAB: return shift ? 0x0F : 0;
        default: break;
    }
    if (virtual_key >= VK_F1 && virtual_key <= VK_F10) {
        return static_cast<uint8_t>(0x3B + (virtual_key - VK_F1));
    }
    return 0;
}

void windows_start_input() {
    if (input_started) {
        return;
    }
    input_started = true;
    InitializeCriticalSection(&input_lock);
    const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    input_console = windows_std_is_console(STD_INPUT_HANDLE);
    if (input_console) {
        // Asked of the console now, and answered before the reader thread
        // runs: Wine's console, standing on a Unix terminal, sets that
        // terminal raw and echo-free only once its input is first asked
        // for, and until then the terminal echoes a key over the showing.
        DWORD waiting = 0;
        GetNumberOfConsoleInputEvents(handle, &waiting);
    }
    const HANDLE thread = handle && handle != INVALID_HANDLE_VALUE
                              ? CreateThread(nullptr, 0, read_input, handle, 0, nullptr)
                              : nullptr;
    if (thread) {
        CloseHandle(thread);
    } else {
        input_ended = true;
    }
}

bool host_stdin_is_tty() {
    windows_start_input();
    return input_console;
}

void host_pump_stdin() {
    if (!host_stdin_keys_wanted()) {
        return;
    }
    windows_start_input();
    EnterCriticalSection(&input_lock);
    // A console gives whole key presses; redirected input one byte per key
    // check.
    const unsigned count = input_console ? input_size : (input_size > 0 ? 1 : 0);
    for (unsigned k = 0; k < count; ++k) {
        host_push_key(input[k]);
    }
    for (unsigned k = count; k < input_size; ++k) {
        input[k - count] = input[k];
    }
    input_size -= count;
    LeaveCriticalSection(&input_lock);
}

bool host_stdin_ended() {
    if (!host_stdin_keys_wanted() || !input_started) {
        return false;
    }
    EnterCriticalSection(&input_lock);
    const bool ended = input_ended && input_size == 0;
    LeaveCriticalSection(&input_lock);
    return ended;
}

// A console is read key by key in any mode; there is no terminal to set,
// but its input is taken from here on, before the showing draws.
void host_tty_raw_begin() { windows_start_input(); }

void host_tty_raw_end() {}
