// SPDX-License-Identifier: MIT
// Mode switch, colour table and the picture in display memory.
#include "base/int16.h"
#include "base/platform.h"
#include "base/run.h"
#include "display/display.h"
#include "picture/picture.h"

void set_display_mode(uint16_t video_mode) {
    if (!vbe_set_mode(video_mode)) {
        printf("Video mode 0x%04x not supported\n", video_mode);
        exit_run(1);
    }
    vbe_set_dac_width(DAC_BITS);
}

void upload_palette(const DacPalette* palette) {
    bios_set_dac_block(0, 256, &palette->entries[0][0]);
}

namespace {

// Writes count screen bytes from position on in the current window, each
// stored pixel twice. A byte that cannot be read is drawn as 255.
void write_pixels(FILE* stream, uint16_t position, uint16_t count) {
    for (uint16_t j = 0; j < count; j = static_cast<uint16_t>(j + 2)) {
        const uint8_t value = static_cast<uint8_t>(fgetc(stream));
        vram_write(static_cast<uint16_t>(position + j), value);
        vram_write(static_cast<uint16_t>(position + j + 1), value);
    }
}

}  // namespace

void draw_picture(FILE* stream) {
    for (int16_t r = 0; r < IMAGE_HEIGHT; ++r) {
        const int32_t offset = static_cast<int32_t>(IMAGE_HEIGHT - 1 - r) * SCREEN_ROW_BYTES;
        const uint16_t window = static_cast<uint16_t>(offset / BANK_SIZE);
        const uint16_t in_window = static_cast<uint16_t>(offset % BANK_SIZE);
        vbe_set_window(window);
        const int16_t end = wrap16((offset + SCREEN_ROW_BYTES) % BANK_SIZE);
        if (end >= 0 && end < SCREEN_ROW_BYTES) {
            // The row crosses into the next window.
            write_pixels(stream, in_window, static_cast<uint16_t>(SCREEN_ROW_BYTES - end));
            vbe_set_window(static_cast<uint16_t>(window + 1));
            write_pixels(stream, 0, static_cast<uint16_t>(end));
        } else {
            write_pixels(stream, in_window, SCREEN_ROW_BYTES);
        }
    }
}

void restore_video_mode(uint8_t saved_video_mode) { bios_set_video_mode(saved_video_mode); }
