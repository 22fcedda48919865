// SPDX-License-Identifier: MIT
// The parts of the platform seam a fuzzer never looks at: a text-mode
// adapter without VESA, keys that say Esc, a clock that stands still, and
// plain heap blocks. Each fuzzer adds the display memory, the exit and the
// files its checks need.
#include <stdlib.h>

#include "base/platform.h"

uint8_t bios_get_video_mode() { return 3; }
void bios_set_video_mode(uint8_t) {}
void bios_set_dac_block(uint16_t, uint16_t, const uint8_t*) {}
int16_t vbe_get_controller_info(uint8_t*) { return 0; }
void vbe_set_dac_width(uint8_t) {}
uint16_t far_peek_word(uint16_t, uint16_t) { return 0xFFFF; }
int16_t key_available() { return 1; }
int16_t read_key() { return 27; }
int32_t timer_ticks() { return 0; }
void timer_pause() {}
void delay_ms(uint16_t) {}
const char* platform_program_path(const char* argument0) { return argument0; }
const char* platform_settings_place(int16_t) { return nullptr; }
void* platform_alloc(size_t size) { return malloc(size); }
void platform_free(void* block) { free(block); }
