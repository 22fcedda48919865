// SPDX-License-Identifier: MIT
// Finding the VESA BIOS, and the adapter report of -d.
#include "base/platform.h"
#include "base/run.h"
#include "display/display.h"

namespace {

uint16_t word_at(const uint8_t* block, int16_t offset) {
    return static_cast<uint16_t>(block[offset] | (block[offset + 1] << 8));
}

void print_adapter(const uint8_t* block) {
    const uint16_t version = word_at(block, 4);
    printf("VESA %d.%d BIOS detected\n", version >> 8, version & 0x0F);
    printf("Memory size: %d banks of 64k\n", static_cast<int16_t>(word_at(block, 18)));
    printf("Supported VESA modes:\t");
    uint16_t offset = word_at(block, 14);
    const uint16_t segment = word_at(block, 16);
    // The list ends at 0xFFFF; a list without that end stops at the end of
    // its segment, since a far pointer cannot reach past it.
    for (;;) {
        const uint16_t mode = far_peek_word(segment, offset);
        if (mode == 0xFFFF) {
            break;
        }
        printf("0x%04x\t", mode);
        if (offset >= 0xFFFE) {
            break;
        }
        offset = static_cast<uint16_t>(offset + 2);
    }
    printf("\n");
}

}  // namespace

int16_t detect_vesa(int16_t debug) {
    uint8_t* block = static_cast<uint8_t*>(platform_alloc(VBE_INFO_SIZE));
    if (!block) {
        printf("Cannot alloc memory\n");
        exit_run(1);
    }
    if (!vbe_get_controller_info(block) || block[0] != 'V' || block[1] != 'E' ||
        block[2] != 'S' || block[3] != 'A') {
        platform_free(block);
        return 0;
    }
    if (debug) {
        print_adapter(block);
    }
    platform_free(block);
    return 1;
}
