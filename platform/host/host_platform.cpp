// SPDX-License-Identifier: MIT
// The viewer's platform seam on the host, Linux's and Windows': the timer,
// the keys, the process and memory services (the program's path and the
// settings file's places are host_program_path.cpp; the files are the
// system's, platform/posix/ and platform/windows/windows_files.cpp), and
// the emulated adapter, whose screen is one source of the display
// (host_display.cpp), shown in the 4:3 shape of the monitor its modes were
// made for, with the 6-bit colour table widened to 8 bits as the DAC puts
// it out.
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "base/platform.h"
#include "platform/adapter/adapter.h"
#include "platform/host/host.h"

namespace {

// Ticks added to the count once a stop is requested, so that every
// tick-paced wait is over at its next reading.
constexpr int32_t STOP_TICK_JUMP = 1000000;
// The code read_key gives at the end of redirected input: a key that is not
// "s", so a stepped showing ends and a prompt does not hang.
constexpr uint8_t END_OF_INPUT_KEY = 0x1A;
// The code read_key gives once the showing is being stopped.
constexpr uint8_t STOP_KEY = 27;

class AdapterSource : public ScreenSource {
public:
    const IndexedScreen& screen() override {
        const AdapterScreen& adapter = adapter_screen();
        if (adapter.palette_serial != screen_.palette_serial || adapter.dac != dac_) {
            dac_ = adapter.dac;
            for (int k = 0; k < 768; ++k) {
                palette_[k] = dac_to_8bit(adapter.dac[k]);
            }
        }
        screen_.width = adapter.width;
        screen_.height = adapter.height;
        screen_.pixels = adapter.vram;
        screen_.stride = adapter.width;
        screen_.palette = palette_;
        screen_.palette_serial = adapter.palette_serial;
        screen_.pixels_serial = adapter.pixels_serial;
        screen_.aspect = {4, 3};
        return screen_;
    }

private:
    IndexedScreen screen_;
    const uint8_t* dac_ = nullptr;
    uint8_t palette_[768] = {};
};

AdapterSource adapter_source;

class PresenterDisplay : public AdapterDisplay {
public:
    bool probe() override { return host_display_probe(); }
    bool begin(const AdapterScreen&) override { return host_display_begin(&adapter_source); }
    void changed(bool palette) override {
        if (palette && host_upload_observer) {
            host_upload_observer(host_now_ns());
        }
        host_service();
    }
    void end() override { host_display_end(); }
};

PresenterDisplay presenter_display;

// Attached before main runs, so the adapter always has the host's display.
const bool attached = (adapter_attach(&presenter_display), true);

}  // namespace

void (*host_upload_observer)(int64_t now_ns) = nullptr;

// ---- Timer ----

int32_t timer_ticks() {
    const int32_t ticks = static_cast<int32_t>(host_ticks_at(host_now_ns()));
    return host_stop_requested() ? ticks + STOP_TICK_JUMP : ticks;
}

void timer_pause() {
    const int64_t next_tick = host_ticks_at(host_now_ns()) + 1;
    host_sleep_until(host_tick_start_ns(next_tick), false);
}

void delay_ms(uint16_t ms) {
    // One absolute deadline for the whole delay, however often the sleep is
    // woken on the way.
    host_sleep_until(host_now_ns() + static_cast<int64_t>(ms) * 1000000, false);
}

// ---- Console input ----

int16_t key_available() {
    host_service();
    host_pump_stdin();
    return (host_key_waiting() || host_stop_requested()) ? 1 : 0;
}

int16_t read_key() {
    // At the report's prompt a terminal is read raw and without echo, and
    // put back as it was once the key (all of its bytes) has been taken.
    const bool prompt = !host_display_showing();
    if (prompt) {
        host_tty_raw_begin();
    }
    int16_t code = STOP_KEY;
    for (;;) {
        const int key = host_take_key();
        if (key >= 0) {
            code = static_cast<int16_t>(key);
            break;
        }
        if (host_stop_requested()) {
            break;
        }
        if (host_stdin_ended()) {
            code = END_OF_INPUT_KEY;
            break;
        }
        host_sleep_until(LLONG_MAX, true);
    }
    if (prompt) {
        host_tty_raw_end();
    }
    return code;
}

// ---- Process and memory ----

void platform_exit(int status) {
    // An error after the mode switch cannot happen, but the terminal must
    // never be left raw by any exit.
    host_emergency_restore();
    host_messages_end(status);
    std::exit(status);
}

void* platform_alloc(size_t size) { return std::malloc(size); }

void platform_free(void* block) { std::free(block); }
