// SPDX-License-Identifier: MIT
// A platform for in-process tests of the showing: every operation of
// base/platform.h, recorded in order, on a virtual clock, with scripted
// keys, a scripted adapter and 1 MiB of display memory behind the window.
// Only the files are real (the test's temporary directories).
#ifndef TINTWAVE_TESTS_SCRIPTED_PLATFORM_H
#define TINTWAVE_TESTS_SCRIPTED_PLATFORM_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace scripted {

// Virtual nanoseconds of one timer tick boundary: tick k starts at
// k * 65536 / 1193182 seconds.
int64_t tick_start_ns(int64_t tick);
// The tick count at a virtual time.
int64_t tick_at_ns(int64_t ns);
constexpr int64_t MS = 1000000;

constexpr size_t VRAM_SIZE = 1 << 20;

// One platform call: its name (a static string), up to three arguments, the
// virtual time at which it was made and, for bios_set_dac_block, a copy of
// the 768-byte table it loaded (in Script::palettes).
struct Call {
    const char* name;
    int32_t args[3];
    int64_t at_ns;
    int32_t palette = -1;  // index into palettes, or -1
};

struct Key {
    int64_t at_ns;  // virtual time from which key_available sees it
    int16_t code;
};

// What the adapter answers.
struct Adapter {
    uint8_t start_mode = 3;                     // bios_get_video_mode at start
    bool info_ok = true;                        // vbe_get_controller_info status 004Fh
    std::string signature = "VESA";             // first four bytes of the block
    uint16_t version = 0x0200;
    int16_t memory_banks = 16;
    std::vector<uint16_t> modes = {0x100, 0x101};  // the list, 0xFFFF added
    std::vector<uint16_t> refused_modes;           // vbe_set_mode answers 0
    bool alloc_fails = false;
};

struct Script {
    Adapter adapter;
    std::vector<Key> keys;  // taken in order
    // Virtual time each call of the named operation takes, after it is
    // recorded ("bios_set_dac_block" = the work of a frame, for instance).
    std::map<std::string, int64_t> cost_ns;
};

// Resets the platform (clock at 0, no calls, display memory cleared) and the
// core's frame pacing state, and installs the script.
void reset(const Script& script = {});

// ---- What the run did ----
const std::vector<Call>& calls();
// The calls of one operation, in order.
std::vector<Call> calls_named(const char* name);
// The colour table loaded by a bios_set_dac_block call (256 x 3 bytes).
const std::vector<uint8_t>& palette_of(const Call& call);
// Every colour table uploaded, in order.
std::vector<std::vector<uint8_t>> uploads();
const uint8_t* vram();
uint8_t current_bios_mode();
int64_t now_ns();
void advance_ns(int64_t ns);
// Keys not yet read.
size_t keys_left();

// ---- Running the program ----
struct Outcome {
    int status;        // run_program's result, or the status of platform_exit
    bool exited;       // ended through platform_exit
    std::string out;   // what it printed on standard output
};
// Statuses of a run that the test script itself cut short.
constexpr int OUT_OF_KEYS = -100;  // read_key with no key left in the script
constexpr int RUNAWAY = -101;      // far more calls than any showing needs

// Runs body with standard output captured; platform_exit inside it comes
// back here with its status.
Outcome guarded(const std::function<int()>& body);
// Runs run_program with the arguments after argument 0 (a program path in a
// directory without a settings file). Streams the run left open are closed,
// as at the end of a process.
Outcome run(const std::vector<std::string>& arguments);

}  // namespace scripted

#endif
