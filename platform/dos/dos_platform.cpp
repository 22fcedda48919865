// SPDX-License-Identifier: MIT
// The platform services on a real PC under DOS: the video BIOS and VESA
// BIOS through INT 10h, console input through INT 21h, the BIOS clock and
// the programmable interval timer, files and the end of the process.
#include "animation/animation.h"
#include "base/platform.h"
#include "platform/dos/dos.h"

extern "C" {
// The mode found at start, for the break handler.
uint8_t tw_saved_mode = 3;
// Ctrl-C and Ctrl-Break while the picture is shown: the saved mode is set
// again before the program ends, so no key press leaves the screen in
// graphics. DOS calls it through INT 23h with interrupts enabled.
void tw_break_handler();
}

asm(".text\n"
    "tw_break_handler:\n"
    "  movb %cs:tw_saved_mode, %al\n"
    "  movb $0, %ah\n"
    "  int $0x10\n"
    "  movw $0x4c01, %ax\n"
    "  int $0x21\n");

namespace {

// The INT 23h vector the program found, while the showing's handler is in.
bool break_handler_installed = false;
uint16_t old_break_offset = 0;
uint16_t old_break_segment = 0;

void install_break_handler() {
    if (break_handler_installed) return;
    uint16_t segment;
    uint16_t offset;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %%ax\n\tpopw %%es"
                 : "=a"(segment), "=b"(offset)
                 : "a"(0x3523)
                 : "memory");
    old_break_segment = segment;
    old_break_offset = offset;
    DosRegs r = {0x2523, 0, 0, near_offset(reinterpret_cast<const void*>(&tw_break_handler)), 0, 0};
    dos_int<0x21>(r);
    break_handler_installed = true;
}

void remove_break_handler() {
    if (!break_handler_installed) return;
    asm volatile("pushw %%ds\n\tmovw %w2, %%ds\n\tint $0x21\n\tpopw %%ds"
                 :
                 : "a"(0x2523), "d"(static_cast<uint32_t>(old_break_offset)), "r"(old_break_segment)
                 : "memory");
    break_handler_installed = false;
}

}  // namespace

// ---- Video BIOS ----

uint8_t bios_get_video_mode() {
    DosRegs r = {0x0F00, 0, 0, 0, 0, 0};
    dos_int<0x10>(r);
    tw_saved_mode = static_cast<uint8_t>(r.ax);
    return tw_saved_mode;
}

void bios_set_video_mode(uint8_t mode) {
    DosRegs r = {mode, 0, 0, 0, 0, 0};
    dos_int<0x10>(r);
    // Back in the text phase: Ctrl-C gets DOS's own handling again.
    remove_break_handler();
}

void bios_set_dac_block(uint16_t first, uint16_t count, const uint8_t* table) {
    DosRegs r = {0x1012, first, count, near_offset(table), 0, 0};
    dos_int<0x10>(r);
}

// ---- VESA BIOS ----

int16_t vbe_get_controller_info(uint8_t* block) {
    DosRegs r = {0x4F00, 0, 0, 0, 0, near_offset(block)};
    dos_int<0x10>(r);
    return (r.ax & 0xFFFF) == 0x004F ? 1 : 0;
}

int16_t vbe_set_mode(uint16_t mode) {
    DosRegs r = {0x4F02, mode, 0, 0, 0, 0};
    dos_int<0x10>(r);
    if ((r.ax & 0xFFFF) != 0x004F) return 0;
    install_break_handler();
    return 1;
}

void vbe_set_window(uint16_t position) {
    DosRegs r = {0x4F05, 0, 0, position, 0, 0};
    dos_int<0x10>(r);
}

void vbe_set_dac_width(uint8_t bits) {
    DosRegs r = {0x4F08, static_cast<uint32_t>(bits) << 8, 0, 0, 0, 0};
    dos_int<0x10>(r);
}

void vram_write(uint16_t offset, uint8_t value) {
    asm volatile("movw %w0, %%fs\n\tmovb %b1, %%fs:(%k2)"
                 :
                 : "r"(0xA000), "q"(value), "r"(static_cast<uint32_t>(offset))
                 : "memory");
}

uint16_t far_peek_word(uint16_t segment, uint16_t offset) {
    // Byte by byte, so a word at offset FFFFh wraps within the segment
    // instead of faulting.
    const uint8_t low = far_peek_byte(segment, offset);
    const uint8_t high = far_peek_byte(segment, static_cast<uint16_t>(offset + 1));
    return static_cast<uint16_t>(low | (high << 8));
}

// ---- Console input ----

int16_t key_available() {
    DosRegs r = {0x0B00, 0, 0, 0, 0, 0};
    dos_int<0x21>(r);
    return (r.ax & 0xFF) ? 1 : 0;
}

int16_t read_key() {
    DosRegs r = {0x0700, 0, 0, 0, 0, 0};
    dos_int<0x21>(r);
    return static_cast<int16_t>(r.ax & 0xFF);
}

// ---- Timer ----

namespace {

const int32_t TICKS_PER_DAY = 1573040;
uint32_t start_count = 0;
uint32_t last_count = 0;
int32_t days = 0;
int32_t last_ticks = 0;

// Read System Clock Counter: the count, and whether midnight has passed
// since the last reading.
uint32_t read_clock(bool* midnight) {
    DosRegs r = {0x0000, 0, 0, 0, 0, 0};
    dos_int<0x1A>(r);
    *midnight = (r.ax & 0xFF) != 0;
    return ((r.cx & 0xFFFF) << 16) | (r.dx & 0xFFFF);
}

// Counter units of the PIT's channel 0 per input clock: 2 in mode 3 (square
// wave, where the BIOS usually leaves it), 1 in the other modes.
uint16_t pit_step = 0;

uint16_t read_pit() {
    uint8_t low;
    uint8_t high;
    asm volatile("pushfl\n\tcli\n\tmovb $0, %%al\n\toutb %%al, $0x43\n\t"
                 "inb $0x40, %%al\n\tmovb %%al, %0\n\tinb $0x40, %%al\n\tmovb %%al, %1\n\tpopfl"
                 : "=q"(low), "=q"(high)
                 :
                 : "eax", "memory");
    return static_cast<uint16_t>(low | (high << 8));
}

uint16_t find_pit_step() {
    uint8_t status;
    // Read-back command: the status byte of channel 0, whose bits 1..3 are
    // the counting mode.
    asm volatile("pushfl\n\tcli\n\tmovb $0xE2, %%al\n\toutb %%al, $0x43\n\t"
                 "inb $0x40, %%al\n\tpopfl"
                 : "=a"(status)
                 :
                 : "memory");
    const uint8_t mode = static_cast<uint8_t>((status >> 1) & 3);
    return mode == 3 ? 2 : 1;
}

}  // namespace

void platform_start() {
    bool midnight;
    start_count = read_clock(&midnight);
    last_count = start_count;
    pit_step = find_pit_step();
}

int32_t timer_ticks() {
    bool midnight;
    const uint32_t count = read_clock(&midnight);
    // DOS may take the midnight flag first; a count that fell tells too.
    if (midnight || count < last_count) ++days;
    last_count = count;
    int32_t ticks = static_cast<int32_t>(count - start_count) + days * TICKS_PER_DAY;
    if (ticks < last_ticks) ticks = last_ticks;
    last_ticks = ticks;
    return ticks;
}

void timer_pause() {
    // An empty count the compiler may not remove.
    volatile int16_t count = 0;
    while (count < POLL_SPIN_COUNT) {
        count = static_cast<int16_t>(count + 1);
    }
}

void delay_ms(uint16_t ms) {
    // 1193182 input clocks a second: 1193.182 a millisecond.
    const uint32_t clocks = static_cast<uint32_t>(ms) * 1193u + static_cast<uint32_t>(ms) * 182u / 1000u;
    const uint32_t needed = clocks * pit_step;
    uint32_t elapsed = 0;
    uint16_t previous = read_pit();
    while (elapsed < needed) {
        const uint16_t now = read_pit();
        elapsed += static_cast<uint16_t>(previous - now);  // the count falls
        previous = now;
    }
}

// ---- Process and files ----

void platform_exit(int status) {
    remove_break_handler();
    runtime_close_all();
    DosRegs r = {static_cast<uint32_t>(0x4C00 | (status & 0xFF)), 0, 0, 0, 0, 0};
    dos_int<0x21>(r);
    for (;;) {
    }
}

namespace {
// The one heap block of the run lives here; what is freed last-in is
// given back.
uint8_t arena[512];
uint16_t arena_used = 0;
}  // namespace

// DOS has the settings file beside the program only.
const char* platform_settings_place(int16_t) { return nullptr; }

void* platform_alloc(size_t size) {
    const size_t rounded = (size + 1) & ~static_cast<size_t>(1);
    if (rounded > sizeof arena - arena_used) return nullptr;
    void* block = arena + arena_used;
    arena_used = static_cast<uint16_t>(arena_used + rounded);
    return block;
}

void platform_free(void* block) {
    uint8_t* p = static_cast<uint8_t*>(block);
    if (p >= arena && p < arena + arena_used) arena_used = static_cast<uint16_t>(p - arena);
}

namespace {

// IOCTL Get Device Information: true for a device (CON, NUL, ...) or when
// DOS cannot tell.
bool is_device(uint16_t handle) {
    DosRegs r = {0x4400, handle, 0, 0, 0, 0};
    return dos_int<0x21>(r) || (r.dx & 0x80) != 0;
}

void close_handle(uint16_t handle) {
    DosRegs r = {0x3E00, handle, 0, 0, 0, 0};
    dos_int<0x21>(r);
}

}  // namespace

FILE* open_regular_file(const char* name) {
    FILE* stream = fopen(name, "rb");
    if (stream && is_device(runtime_handle(stream))) {
        fclose(stream);
        return nullptr;
    }
    return stream;
}

FILE* create_new_file(const char* name, int16_t* taken) {
    *taken = 0;
    DosRegs r = {0x5B00, 0, 0, near_offset(name), 0, 0};
    if (dos_int<0x21>(r)) {
        // 50h: the file exists. Other refusals (access denied for a
        // directory or a read-only file) mean taken when the name has
        // attributes.
        DosRegs a = {0x4300, 0, 0, near_offset(name), 0, 0};
        *taken = (r.ax & 0xFFFF) == 0x50 || !dos_int<0x21>(a) ? 1 : 0;
        return nullptr;
    }
    const uint16_t handle = static_cast<uint16_t>(r.ax);
    if (is_device(handle)) {
        close_handle(handle);
        *taken = 1;  // a device name is never a new file
        return nullptr;
    }
    FILE* stream = runtime_stream(handle);
    if (!stream) remove(name);
    return stream;
}
