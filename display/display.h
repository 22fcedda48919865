// SPDX-License-Identifier: MIT
// The display: adapter detection, the mode switch, the colour-table upload
// and picture output.
#ifndef TINTWAVE_DISPLAY_DISPLAY_H
#define TINTWAVE_DISPLAY_DISPLAY_H

#include <stdint.h>

#include "base/run.h"

const int32_t SCREEN_ROW_BYTES = 640;
const int32_t BANK_SIZE = 65536;
const uint8_t DAC_BITS = 6;

// The adapter information block the VESA BIOS fills.
const int16_t VBE_INFO_SIZE = 256;

// 1 when a VESA BIOS answers; with debug, prints its version, memory and
// modes. Ends the run when the information block cannot be allocated.
int16_t detect_vesa(int16_t debug);

// Switches to the VBE mode and a 6-bit DAC; a refused mode ends the run.
void set_display_mode(uint16_t video_mode);
// Loads colour-table entries 0..255 into the adapter.
void upload_palette(const DacPalette* palette);
// Streams the 400 stored rows from the picture stream into display memory,
// bottom row first, each pixel twice side by side.
void draw_picture(FILE* stream);
// Sets the video mode found at start again.
void restore_video_mode(uint8_t saved_video_mode);

#endif
