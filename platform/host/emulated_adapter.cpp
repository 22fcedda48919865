// The emulated VESA adapter of the host build: a VBE 2.0 BIOS with 1 MiB of
// display memory, modes 0x100 and 0x101, a 64 KiB window A and a 6-bit DAC,
// starting in BIOS text mode 3. Its screen is shown by a presenter, at most
// once per display refresh and never in the way of the animation's schedule.
#include <algorithm>
#include <cstring>

#include "base/platform.h"
#include "platform/host/host.h"
#include "platform/host/presenter.h"

namespace {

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

Presenter* presenter = nullptr;
bool presenter_probed = false;
HostScreen screen = {};
// The serials last presented, the time of that present, and whether the
// presenter asked for a redraw.
uint64_t shown_palette = 0;
uint64_t shown_pixels = 0;
bool damaged = false;
int64_t last_present_ns = 0;

bool showing() { return vbe_mode != 0 && presenter != nullptr; }

bool screen_changed() {
    return damaged || screen.palette_serial != shown_palette || screen.pixels_serial != shown_pixels;
}

// Marked as shown before presenting, so a damage reported during the
// present (an expose read off the display, or a presenter that put part of
// the work off) asks for the next one.
void present_now(int64_t now) {
    shown_palette = screen.palette_serial;
    shown_pixels = screen.pixels_serial;
    damaged = false;
    last_present_ns = now;
    presenter->present(screen);
}

void leave_showing() {
    if (!showing()) {
        return;
    }
    presenter->end();
    vbe_mode = 0;
    host_set_stdin_keys(true);
    if (presenter->keys_from_stdin()) {
        host_tty_raw_end();
    }
}

}  // namespace

void (*host_upload_observer)(int64_t now_ns) = nullptr;

// ---- Seam operations ----

uint8_t bios_get_video_mode() { return bios_mode; }

void bios_set_video_mode(uint8_t mode) {
    leave_showing();
    bios_mode = mode;
}

void bios_set_dac_block(uint16_t first, uint16_t count, const uint8_t* table) {
    for (uint32_t k = 0; k < count && first + k < 256; ++k) {
        for (int c = 0; c < 3; ++c) {
            dac[(first + k) * 3 + c] = table[k * 3 + c] & 0x3F;
        }
    }
    ++screen.palette_serial;
    if (host_upload_observer) {
        host_upload_observer(host_now_ns());
    }
    host_service();
}

int16_t vbe_get_controller_info(uint8_t* block) {
    if (!presenter_probed) {
        presenter_probed = true;
        presenter = host_choose_presenter();
    }
    if (!presenter) {
        return 0;  // no way to show a screen here: no VESA BIOS
    }
    std::memset(block, 0, 256);
    std::memcpy(block, "VESA", 4);
    block[4] = VBE_VERSION & 0xFF;
    block[5] = VBE_VERSION >> 8;
    block[6] = OEM_NAME_OFFSET & 0xFF;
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
    if (!presenter || (mode != 0x100 && mode != 0x101)) {
        return 0;
    }
    leave_showing();
    std::memset(vram, 0, sizeof vram);
    screen.width = SCREEN_WIDTH;
    screen.height = mode == 0x101 ? 480 : 400;
    screen.vram = vram;
    screen.dac = dac;
    ++screen.pixels_serial;
    window_position = 0;
    if (!presenter->begin(screen)) {
        return 0;
    }
    vbe_mode = mode;
    host_set_stdin_keys(presenter->keys_from_stdin());
    if (presenter->keys_from_stdin()) {
        host_tty_raw_begin();
    }
    damaged = true;
    return 1;
}

void vbe_set_window(uint16_t position) {
    window_position = position;
    host_service();
}

void vbe_set_dac_width(uint8_t) {
    // The DAC is fixed at 6 bits, as on most adapters of the time.
}

void vram_write(uint16_t offset, uint8_t value) {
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
    if (offset >= MODE_LIST_OFFSET && offset < MODE_LIST_OFFSET + sizeof MODE_LIST &&
        (offset - MODE_LIST_OFFSET) % 2 == 0) {
        return MODE_LIST[(offset - MODE_LIST_OFFSET) / 2];
    }
    if (offset >= OEM_NAME_OFFSET && offset < OEM_NAME_OFFSET + sizeof OEM_NAME - 1) {
        const size_t k = offset - OEM_NAME_OFFSET;
        const uint8_t high = k + 1 < sizeof OEM_NAME ? static_cast<uint8_t>(OEM_NAME[k + 1]) : 0;
        return static_cast<uint16_t>(static_cast<uint8_t>(OEM_NAME[k]) | (high << 8));
    }
    return 0xFFFF;
}

// ---- What the waits and the presenters see ----

bool host_adapter_showing() { return showing(); }

const HostScreen& host_screen() { return screen; }

void host_screen_damaged() { damaged = true; }

void host_adapter_service() {
    if (!showing()) {
        return;
    }
    presenter->poll_events();
    if (!screen_changed() || host_stop_requested()) {
        return;
    }
    const int64_t now = host_now_ns();
    if (now - last_present_ns >= presenter->refresh_ns()) {
        present_now(now);
    }
}

int64_t host_adapter_next_present_ns() {
    if (!showing() || !screen_changed() || host_stop_requested()) {
        return 0;
    }
    return std::max<int64_t>(1, last_present_ns + presenter->refresh_ns());
}

int host_adapter_event_fd() { return showing() ? presenter->event_fd() : -1; }

bool host_adapter_polled() {
    return showing() && presenter->has_events() && presenter->event_fd() < 0;
}

void host_adapter_emergency_end() {
    if (presenter && vbe_mode != 0) {
        presenter->emergency_end();
    }
}

void host_adapter_suspend() {
    if (showing() && presenter->keys_from_stdin()) {
        presenter->end();
    } else if (showing()) {
        presenter->suspend();
    }
}

void host_adapter_resume() {
    if (showing() && presenter->keys_from_stdin()) {
        presenter->begin(screen);
        damaged = true;
    } else if (showing()) {
        presenter->resume();
    }
}
