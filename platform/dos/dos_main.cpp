// SPDX-License-Identifier: MIT
// Start-up of the DOS .COM program: the entry point, the argument vector
// from the program segment prefix, and the program's own path from the
// environment block.
#include "app/app.h"
#include "base/platform.h"
#include "platform/dos/dos.h"

extern "C" {
[[noreturn]] void tw_dos_main();
extern char __bss_start[];
extern char __bss_end[];
typedef void (*Constructor)();
extern Constructor __init_array_start[];
extern Constructor __init_array_end[];
}

// DOS enters at offset 100h with CS = DS = ES = SS = the program segment
// and SP at the top of it. The compiler's 16-bit code addresses the stack
// through ESP, so its upper half is cleared; the bss is cleared before any
// C++ code runs.
asm(".section .start,\"ax\",@progbits\n"
    ".globl _start\n"
    "_start:\n"
    "  cld\n"
    "  movzwl %sp, %esp\n"
    "  movw $__bss_start, %di\n"
    "  movw $__bss_end, %cx\n"
    "  subw %di, %cx\n"
    "  xorb %al, %al\n"
    "  rep stosb\n"
    "  calll tw_dos_main\n"
    "  .text\n");

namespace {

const int MAX_ARGS = 66;  // a command tail of 127 characters holds 64 at most
const int PATH_MAX = 128;

char tail[128];
char program_path[PATH_MAX];
char* args[MAX_ARGS + 1];

// The path DOS 3 and later store after the environment strings: the double
// NUL, a word count, then the path. Empty when there is none.
void read_program_path() {
    const uint16_t segment = *reinterpret_cast<volatile uint16_t*>(0x2C);
    program_path[0] = '\0';
    if (segment == 0) return;
    uint16_t at = 0;
    // The strings end with an empty one; the block is at most 32 KiB.
    while (at < 0x8000 && (far_peek_byte(segment, at) || far_peek_byte(segment, static_cast<uint16_t>(at + 1)))) {
        ++at;
    }
    if (at >= 0x8000) return;
    at = static_cast<uint16_t>(at + 2);
    if (far_peek_word(segment, at) == 0) return;
    at = static_cast<uint16_t>(at + 2);
    int n = 0;
    while (n < PATH_MAX - 1) {
        const char c = static_cast<char>(far_peek_byte(segment, static_cast<uint16_t>(at + n)));
        if (!c) break;
        program_path[n++] = c;
    }
    program_path[n] = '\0';
}

// The command tail at offset 80h (its length) and 81h (the text), split at
// blanks and tabs.
int split_tail() {
    const volatile uint8_t* psp = reinterpret_cast<const volatile uint8_t*>(0);
    int length = psp[0x80];
    if (length > 126) length = 126;
    for (int i = 0; i < length; ++i) {
        tail[i] = static_cast<char>(psp[0x81 + i]);
    }
    tail[length] = '\0';
    int argc = 1;
    args[0] = program_path;
    int i = 0;
    while (i < length && argc < MAX_ARGS) {
        while (i < length && (tail[i] == ' ' || tail[i] == '\t' || tail[i] == '\r')) tail[i++] = '\0';
        if (i >= length) break;
        args[argc++] = tail + i;
        while (i < length && tail[i] != ' ' && tail[i] != '\t' && tail[i] != '\r') ++i;
    }
    args[argc] = nullptr;
    return argc;
}

}  // namespace

const char* platform_program_path(const char* argument0) {
    return program_path[0] ? program_path : argument0;
}

void tw_dos_main() {
    for (Constructor* c = __init_array_start; c != __init_array_end; ++c) (*c)();
    platform_start();
    read_program_path();
    const int argc = split_tail();
    platform_exit(run_program(argc, args));
}
