// SPDX-License-Identifier: MIT
#include "platform/adapter/adapter.h"

#include <cstddef>
#include <cstring>

#include "base/platform.h"

namespace {

// Emulates the video BIOS, the VESA BIOS and display memory in static arrays, and reports to the
// attached display. The controller-information request has to come first: it probes the display,
// and vbe_set_mode refuses until that has succeeded. A nonzero vbe_mode marks a running showing
// and gates the calls to changed and end. Pixel writes only raise a serial number, while vram and
// dac are reached through the pointers in screen.
constexpr uint8_t TEXT_MODE = 3;
constexpr uint16_t VBE_VERSION = 0x0200;
constexpr uint16_t MEMORY_BANKS = 16;
constexpr size_t VRAM_SIZE = static_cast<size_t>(MEMORY_BANKS) * 65536;
constexpr int SCREEN_WIDTH = 640;

// A small piece of emulated real-mode memory at C000:0000 (the adapter's
// ROM), holding what the controller information points into.
constexpr uint16_t ROM_SEGMENT = 0xC000;
constexpr uint16_t OEM_NAME_OFFSET = 0x0040;
constexpr uint16_t MODE_LIST_OFFSET = 0x0080;
const char OEM_NAME[] = "Tintwave emulated VBE adapter";
const uint16_t MODE_LIST[] = {0x100, 0x101, 0xFFFF};

uint8_t bios_mode = TEXT_MODE;
uint16_t vbe_mode = 0;
uint16_t window_position = 0;
uint8_t vram[VRAM_SIZE];
uint8_t dac[256 * 3];

AdapterDisplay* display = nullptr;
bool probed = false;
bool present = false;
AdapterScreen screen = {};

// Keeps begin and end paired: vbe_mode is nonzero only after begin accepted, so a repeated call
// does nothing.
void leave_showing() {
    if (vbe_mode == 0) {
        return;
    }
    display->end();
    vbe_mode = 0;
}

}  // namespace

// Forgetting the probe result makes the next controller-information request ask the new display.
void adapter_attach(AdapterDisplay* attached) {
    display = attached;
    probed = false;
    present = false;
}

bool adapter_showing() { return vbe_mode != 0; }

const AdapterScreen& adapter_screen() { return screen; }

// ---- Seam operations ----

uint8_t bios_get_video_mode() { return bios_mode; }

void bios_set_video_mode(uint8_t mode) {
    leave_showing();
    bios_mode = mode;
}

void bios_set_dac_block(uint16_t first, uint16_t count, const uint8_t* table) {
    // Entries past 255 are dropped: first 250 with count 10 stores six.
    for (uint32_t k = 0; k < count && first + k < 256; ++k) {
        for (int c = 0; c < 3; ++c) {
            dac[(first + k) * 3 + c] = table[k * 3 + c] & 0x3F;
        }
    }
    ++screen.palette_serial;
    if (vbe_mode != 0) {
        display->changed(true);
    }
}

int16_t vbe_get_controller_info(uint8_t* block) {
    if (!probed) {
        probed = true;
        present = display != nullptr && display->probe();
    }
    if (!present) {
        return 0;  // no way to show a screen here: no VESA BIOS
    }
    std::memset(block, 0, 256);
    std::memcpy(block, "VESA", 4);
    block[4] = VBE_VERSION & 0xFF;
    block[5] = VBE_VERSION >> 8;
    block[6] = OEM_NAME_OFFSET & 0xFF;
    // Far pointers go offset first, then segment, low byte first: C000:0040 becomes 40 00 00 C0.
    block[7] = OEM_NAME_OFFSET >> 8;
    block[8] = ROM_SEGMENT & 0xFF;
    block[9] = ROM_SEGMENT >> 8;
    block[14] = MODE_LIST_OFFSET & 0xFF;
    block[15] = MODE_LIST_OFFSET >> 8;
    block[16] = ROM_SEGMENT & 0xFF;
    block[17] = ROM_SEGMENT >> 8;
    block[18] = MEMORY_BANKS & 0xFF;
    block[19] = MEMORY_BANKS >> 8;
    return 1;
}

int16_t vbe_set_mode(uint16_t mode) {
    if (!present || (mode != 0x100 && mode != 0x101)) {
        return 0;
    }
    // The old showing ends before its memory is cleared; if begin then refuses, vbe_mode stays 0.
    leave_showing();
    std::memset(vram, 0, sizeof vram);
    screen.width = SCREEN_WIDTH;
    screen.height = mode == 0x101 ? 480 : 400;
    screen.vram = vram;
    screen.dac = dac;
    ++screen.pixels_serial;
    window_position = 0;
    if (!display->begin(screen)) {
        return 0;
    }
    vbe_mode = mode;
    return 1;
}

void vbe_set_window(uint16_t position) {
    window_position = position;
    if (vbe_mode != 0) {
        display->changed(false);
    }
}

void vbe_set_dac_width(uint8_t) {
    // The DAC is fixed at 6 bits, as on most adapters of the time.
}

void vram_write(uint16_t offset, uint8_t value) {
    // The position counts 64 KiB banks: 2 with offset 16 gives 131088. From position 16 on, writes
    // are dropped.
    const size_t address = static_cast<size_t>(window_position) * 65536 + offset;
    if (address < VRAM_SIZE) {
        vram[address] = value;
        ++screen.pixels_serial;
    }
}

uint16_t far_peek_word(uint16_t segment, uint16_t offset) {
    if (segment != ROM_SEGMENT) {
        return 0xFFFF;
    }
    // Offsets 0x80, 0x82 and 0x84 give the two modes and the end mark; odd ones fall through to
    // 0xFFFF.
    if (offset >= MODE_LIST_OFFSET && offset < MODE_LIST_OFFSET + sizeof MODE_LIST &&
        (offset - MODE_LIST_OFFSET) % 2 == 0) {
        return MODE_LIST[(offset - MODE_LIST_OFFSET) / 2];
    }
    if (offset >= OEM_NAME_OFFSET && offset < OEM_NAME_OFFSET + sizeof OEM_NAME - 1) {
        const size_t k = offset - OEM_NAME_OFFSET;
        // The last character is paired with the string's terminating zero, which ends the name for
        // a reader.
        const uint8_t high = k + 1 < sizeof OEM_NAME ? static_cast<uint8_t>(OEM_NAME[k + 1]) : 0;
        return static_cast<uint16_t>(static_cast<uint8_t>(OEM_NAME[k]) | (high << 8));
    }
    return 0xFFFF;
}
