// SPDX-License-Identifier: MIT
// Internals of the DOS build: software interrupts, far memory and the
// start-up hooks of the runtime. Nothing here is seen above the platform
// seam.
#ifndef TINTWAVE_DOS_DOS_H
#define TINTWAVE_DOS_DOS_H

#include <stdint.h>

// The general registers of one software interrupt, in and out.
struct DosRegs {
    uint32_t ax, bx, cx, dx, si, di;
};

// INT n with the registers in regs; the result registers replace them.
// Returns the carry flag, which DOS sets on failure. DS = ES = SS in a .COM
// program, so a near address is also the offset for DS:DX or ES:DI.
template <int N>
inline bool dos_int(DosRegs& regs) {
    bool carry;
    asm volatile("int %[n]"
                 : "+a"(regs.ax), "+b"(regs.bx), "+c"(regs.cx), "+d"(regs.dx),
                   "+S"(regs.si), "+D"(regs.di), "=@ccc"(carry)
                 : [n] "i"(N)
                 : "memory", "cc");
    return carry;
}

// The near address of a buffer, as the 16-bit offset DOS and the BIOS take.
inline uint32_t near_offset(const void* p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)) & 0xFFFF;
}

// One byte at segment:offset, through FS.
inline uint8_t far_peek_byte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %0"
                 : "=q"(value)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset))
                 : "memory");
    return value;
}

#include "tw_stdio.h"

// The runtime's streams (dos_runtime.cpp): a stream for a handle DOS opened
// (null when every stream is in use; the handle is closed then), the handle
// of a stream, and the closing of every stream at the end.
FILE* runtime_stream(uint16_t handle);
uint16_t runtime_handle(FILE* stream);
void runtime_close_all();

// Platform start (dos_platform.cpp): the timer count at start.
void platform_start();

#endif
