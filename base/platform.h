// SPDX-License-Identifier: MIT
// The platform seam: the video BIOS, VESA BIOS, console, timer and process
// services the program relies on. Everything above this header is portable;
// each platform (the emulated adapter of the host build, the real PC of the
// DOS build, the scripted platform of the tests) implements it once.
#ifndef TINTWAVE_BASE_PLATFORM_H
#define TINTWAVE_BASE_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

#include "base/stdio_port.h"

// ---- Video BIOS (INT 10h) ----

// Get Current Video Mode (0Fh): the mode number byte.
uint8_t bios_get_video_mode();
// Set Video Mode (00h) with a byte from bios_get_video_mode, unchanged.
void bios_set_video_mode(uint8_t mode);
// Set Block of DAC Registers (1012h): count entries of red, green, blue,
// each 0..63, starting at register first.
void bios_set_dac_block(uint16_t first, uint16_t count, const uint8_t* table);

// ---- VESA BIOS Extensions (INT 10h, 4Fh) ----

// Return VBE Controller Information (00h) into a 256-byte block; 1 on
// status 004Fh, else 0.
int16_t vbe_get_controller_info(uint8_t* block);
// Set VBE Mode (02h), bit 15 clear so display memory is cleared; 1 on
// status 004Fh, else 0.
int16_t vbe_set_mode(uint16_t mode);
// Display Window Control (05h), set window A to a position in 64 KiB units.
void vbe_set_window(uint16_t position);
// Set DAC Palette Format (08h): bits per primary colour.
void vbe_set_dac_width(uint8_t bits);

// One byte into window A (segment A000h) at the given offset in the window.
void vram_write(uint16_t offset, uint8_t value);
// The 16-bit word at segment:offset of the real-mode address space, for
// far pointers the BIOS hands out (the VBE mode list).
uint16_t far_peek_word(uint16_t segment, uint16_t offset);

// ---- Console input (INT 21h) ----

// Check Standard Input Status (0Bh): nonzero while a key waits.
int16_t key_available();
// Direct Console Input Without Echo (07h): waits for one key and returns its
// character code; an extended key gives 0, then its scan code on the next call.
int16_t read_key();

// ---- Timer ----

// The PC timer: its input clock, and the count of it that makes one tick.
const int32_t TIMER_CLOCK_HZ = 1193182;
const int32_t TIMER_TICK_DIVISOR = 65536;

// Timer ticks (1193182 / 65536 per second) since program start; never goes
// backwards.
int32_t timer_ticks();
// The pause between two readings of timer_ticks while a frame is waited out
// by ticks. Returns soon after the next tick boundary at the latest.
void timer_pause();
// Wait ms milliseconds, with a resolution well under a millisecond.
void delay_ms(uint16_t ms);

// ---- Process and files ----

// Ends the process with the status; every open stream is flushed and closed.
[[noreturn]] void platform_exit(int status);
// The full path of the program file, as the system gives it; argument 0 is
// the fallback.
const char* platform_program_path(const char* argument0);
// The settings file's further places, tried in order k = 0, 1, ... when
// there is none beside the program: a path, or null past the last place.
// A platform with none returns null for 0.
const char* platform_settings_place(int16_t k);
// The one heap block of the run (the adapter information); null when no
// memory is left.
void* platform_alloc(size_t size);
void platform_free(void* block);
// Opens an existing regular file for binary reading; null for anything else
// (missing, unreadable, a directory, a device or a pipe). Never blocks.
FILE* open_regular_file(const char* name);
// Creates a new file for binary writing, failing if the name is taken by
// anything at all (a dangling symbolic link included). On failure *taken
// tells whether the name was taken.
FILE* create_new_file(const char* name, int16_t* taken);

#endif
