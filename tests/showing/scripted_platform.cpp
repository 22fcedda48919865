// SPDX-License-Identifier: MIT
#include "tests/showing/scripted_platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "animation/animation.h"
#include "app/app.h"
#include "base/platform.h"
#include "tests/support/process.h"

namespace scripted {

namespace {

// Stands in for the platform functions the program calls, so that a run needs no adapter, keyboard
// or real clock. Each scripted operation goes through record, which logs it and moves the virtual
// clock on by its scripted cost; the answers come from the script that reset installed. guarded
// captures standard output and gives cut_short a place to jump back to, and run builds the
// argument list and closes leftover streams. The state is global, so runs share it until the next
// reset.
enum Op {
    GET_MODE, SET_MODE, DAC_BLOCK, CONTROLLER_INFO, VBE_SET_MODE, SET_WINDOW, DAC_WIDTH,
    VRAM_WRITE, FAR_PEEK, KEY_AVAILABLE, READ_KEY, TIMER_TICKS, TIMER_PAUSE, DELAY_MS,
    EXIT, PROGRAM_PATH, ALLOC, FREE, OPEN_FILE, CREATE_FILE, OP_COUNT
};
// Indexed by Op, so both lists must keep the same order. The names are also the keys of
// Script::cost_ns and what calls_named compares with; a cost under a name missing here is silently
// ignored.
const char* const OP_NAMES[OP_COUNT] = {
    "bios_get_video_mode", "bios_set_video_mode", "bios_set_dac_block",
    "vbe_get_controller_info", "vbe_set_mode", "vbe_set_window", "vbe_set_dac_width",
    "vram_write", "far_peek_word", "key_available", "read_key", "timer_ticks",
    "timer_pause", "delay_ms", "platform_exit", "platform_program_path", "platform_alloc",
    "platform_free", "open_regular_file", "create_new_file"};

// Where the mode list lives in the emulated real-mode memory: an address no
// implementation would guess.
constexpr uint16_t LIST_SEGMENT = 0xC123;
// Entry k of the mode list is at LIST_OFFSET + 2 * k.
constexpr uint16_t LIST_OFFSET = 0x0106;
// No showing of the tests comes near this many calls.
constexpr size_t MAX_CALLS = 4000000;

Script script;
// A working copy of the script's keys, used up from the front; they must be listed in time order,
// as only the first is looked at.
std::deque<Key> keys;
int64_t cost[OP_COUNT];
std::vector<Call> log;
// Tables in upload order; Call::palette is an index into this list, so entries may only be
// appended during a run.
std::vector<std::vector<uint8_t>> palettes;
std::vector<uint8_t> display(VRAM_SIZE);
// Counts steps of 64 KiB, not bytes.
uint16_t window = 0;
uint8_t bios_mode = 3;
int64_t clock_ns = 0;

// The innermost guarded call now running, or null outside one.
jmp_buf* active_jump = nullptr;
int exit_status = 0;

// Jumps back into guarded, which reports the status as an exit. With no guarded call there is
// nowhere to go, so it aborts with a message.
[[noreturn]] void cut_short(int status) {
    exit_status = status;
    if (!active_jump) {
        std::fprintf(stderr, "scripted platform: run cut short (%d) outside scripted::guarded\n", status);
        std::abort();
    }
    std::longjmp(*active_jump, 1);
}

// The call is logged with the time at which it starts, and its cost is added afterwards: with a
// cost of 5 ms, two calls in a row from 0 are logged at 0 and 5 ms. The limit turns an endless
// loop into a RUNAWAY status.
void record(Op op, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t palette = -1) {
    if (log.size() >= MAX_CALLS) {
        cut_short(RUNAWAY);
    }
    log.push_back({OP_NAMES[op], {a, b, c}, clock_ns, palette});
    clock_ns += cost[op];
}


// Streams of the run, kept so that those still open when it ends can be
// closed as a process end would close them.
struct TrackedFile {
    int fd;
    // Set by file_close, so that close_files does not close the stream a second time.
    bool closed;
    FILE* stream;
};
std::vector<TrackedFile*> files;

ssize_t file_read(void* cookie, char* buffer, size_t size) {
    return read(static_cast<TrackedFile*>(cookie)->fd, buffer, size);
}
ssize_t file_write(void* cookie, const char* buffer, size_t size) {
    return write(static_cast<TrackedFile*>(cookie)->fd, buffer, size);
}
// A cookie stream expects the new position back through offset, not as the return value.
int file_seek(void* cookie, off64_t* offset, int whence) {
    const off_t result = lseek(static_cast<TrackedFile*>(cookie)->fd, *offset, whence);
    if (result < 0) {
        return -1;
    }
    *offset = result;
    return 0;
}
// Leaves the TrackedFile alive, because files still points to it; close_files deletes it.
int file_close(void* cookie) {
    auto* file = static_cast<TrackedFile*>(cookie);
    file->closed = true;
    return close(file->fd);
}

// Takes over the descriptor: the stream closes it later, or it is closed here if no stream can be
// made.
FILE* track(int fd, const char* mode) {
    auto* file = new TrackedFile{fd, false, nullptr};
    file->stream = fopencookie(file, mode, {file_read, file_write, file_seek, file_close});
    if (!file->stream) {
        close(fd);
        delete file;
        return nullptr;
    }
    files.push_back(file);
    return file->stream;
}

void close_files() {
    for (TrackedFile* file : files) {
        if (!file->closed) {
            // Closing writes out buffered data and calls file_close, which still uses the
            // TrackedFile, so the delete has to follow.
            std::fclose(file->stream);
        }
        delete file;
    }
    files.clear();
}

std::string program_path() {
    static const std::string path = process::temp_dir() + "/tintwave";
    return path;
}

}  // namespace

// Rounds down: one second is 18.2 ticks and gives 18. The product would overflow 64 bits after
// about 7730 virtual seconds, hence the wider type.
int64_t tick_at_ns(int64_t ns) {
    return static_cast<int64_t>(static_cast<__int128>(ns) * 1193182 / (static_cast<__int128>(65536) * 1000000000));
}

// Rounds up, so that tick_at_ns of the result gives the same tick again. Tick 1 starts at 54925402
// ns; one nanosecond earlier is still tick 0.
int64_t tick_start_ns(int64_t tick) {
    const __int128 scaled = static_cast<__int128>(tick) * 65536 * 1000000000;
    return static_cast<int64_t>((scaled + 1193182 - 1) / 1193182);
}

void reset(const Script& next) {
    script = next;
    keys.assign(script.keys.begin(), script.keys.end());
    for (int op = 0; op < OP_COUNT; ++op) {
        const auto found = script.cost_ns.find(OP_NAMES[op]);
        cost[op] = found == script.cost_ns.end() ? 0 : found->second;
    }
    log.clear();
    palettes.clear();
    std::fill(display.begin(), display.end(), 0);
    window = 0;
    bios_mode = script.adapter.start_mode;
    clock_ns = 0;
    close_files();
    // These belong to the program itself and would otherwise carry over from one run to the next
    // in the same process.
    first_wait = 1;
    last_frame_tick = 0;
    set_pending_output(nullptr, nullptr);
}

const std::vector<Call>& calls() { return log; }

std::vector<Call> calls_named(const char* name) {
    std::vector<Call> found;
    for (const Call& call : log) {
        if (std::strcmp(call.name, name) == 0) {
            found.push_back(call);
        }
    }
    return found;
}

// A call without a table has index -1, which becomes a huge size_t and makes at throw.
const std::vector<uint8_t>& palette_of(const Call& call) { return palettes.at(static_cast<size_t>(call.palette)); }

std::vector<std::vector<uint8_t>> uploads() { return palettes; }

// Points at the live buffer, which the next reset or accepted mode switch clears; copy it to
// compare two runs.
const uint8_t* vram() { return display.data(); }

uint8_t current_bios_mode() { return bios_mode; }

int64_t now_ns() { return clock_ns; }

void advance_ns(int64_t ns) { clock_ns += ns; }

size_t keys_left() { return keys.size(); }

Outcome guarded(const std::function<int()>& body) {
    // Text buffered before the run must reach the real output, not the capture.
    std::fflush(stdout);
    FILE* capture = std::tmpfile();
    const int saved_stdout = dup(STDOUT_FILENO);
    dup2(fileno(capture), STDOUT_FILENO);

    jmp_buf jump;
    // Kept so that a guarded call inside another hands the jump target back.
    jmp_buf* const outer = active_jump;
    active_jump = &jump;
    Outcome outcome = {0, false, ""};
    // Zero on the direct path; cut_short comes back here with 1, its status waiting in
    // exit_status.
    if (setjmp(jump) == 0) {
        outcome.status = body();
    } else {
        outcome.status = exit_status;
        outcome.exited = true;
    }
    active_jump = outer;

    // Has to come before the descriptor is put back, or text still buffered would miss the
    // capture.
    std::fflush(stdout);
    dup2(saved_stdout, STDOUT_FILENO);
    close(saved_stdout);
    std::rewind(capture);
    int c;
    while ((c = std::fgetc(capture)) != EOF) {
        outcome.out += static_cast<char>(c);
    }
    std::fclose(capture);
    return outcome;
}

Outcome run(const std::vector<std::string>& arguments) {
    std::vector<std::string> strings = {program_path()};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into strings, which must not change from here on.
    for (std::string& s : strings) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    Outcome outcome = guarded([&] { return run_program(static_cast<int>(strings.size()), argv.data()); });
    close_files();
    return outcome;
}

}  // namespace scripted

using scripted::record;

// ---- The platform seam ----

uint8_t bios_get_video_mode() {
    record(scripted::GET_MODE, scripted::bios_mode);
    return scripted::bios_mode;
}

void bios_set_video_mode(uint8_t mode) {
    record(scripted::SET_MODE, mode);
    scripted::bios_mode = mode;
}

void bios_set_dac_block(uint16_t first, uint16_t count, const uint8_t* table) {
    // Stored before the call is recorded, so the index logged is the new size minus 1.
    scripted::palettes.emplace_back(table, table + static_cast<size_t>(count) * 3);
    record(scripted::DAC_BLOCK, first, count, 0, static_cast<int32_t>(scripted::palettes.size() - 1));
}

// Fills the caller's block, which must hold 256 bytes, low byte first: version 0x0102 is stored as
// 2, 1. Bytes 14 to 17 are the far pointer to the mode list, offset before segment. The block is
// filled even when the status says failure.
int16_t vbe_get_controller_info(uint8_t* block) {
    const scripted::Adapter& adapter = scripted::script.adapter;
    record(scripted::CONTROLLER_INFO);
    std::memset(block, 0, 256);
    std::memcpy(block, adapter.signature.data(), std::min<size_t>(4, adapter.signature.size()));
    block[4] = static_cast<uint8_t>(adapter.version);
    block[5] = static_cast<uint8_t>(adapter.version >> 8);
    block[14] = scripted::LIST_OFFSET & 0xFF;
    block[15] = scripted::LIST_OFFSET >> 8;
    block[16] = scripted::LIST_SEGMENT & 0xFF;
    block[17] = scripted::LIST_SEGMENT >> 8;
    block[18] = static_cast<uint8_t>(adapter.memory_banks);
    block[19] = static_cast<uint8_t>(static_cast<uint16_t>(adapter.memory_banks) >> 8);
    return adapter.info_ok ? 1 : 0;
}

int16_t vbe_set_mode(uint16_t mode) {
    record(scripted::VBE_SET_MODE, mode);
    for (uint16_t refused : scripted::script.adapter.refused_modes) {
        if (refused == mode) {
            return 0;
        }
    }
    // Reached by accepted modes only; a refused one leaves the picture as it was.
    std::fill(scripted::display.begin(), scripted::display.end(), 0);
    return 1;
}

void vbe_set_window(uint16_t position) {
    record(scripted::SET_WINDOW, position);
    scripted::window = position;
}

void vbe_set_dac_width(uint8_t bits) { record(scripted::DAC_WIDTH, bits); }

void vram_write(uint16_t offset, uint8_t value) {
    record(scripted::VRAM_WRITE, offset, value, scripted::window);
    // Window 4 with offset 16 is address 4 * 65536 + 16 = 262160. Windows 0 to 15 cover the
    // memory; writes beyond are logged but dropped.
    const size_t address = static_cast<size_t>(scripted::window) * 65536 + offset;
    if (address < scripted::VRAM_SIZE) {
        scripted::display[address] = value;
    }
}

uint16_t far_peek_word(uint16_t segment, uint16_t offset) {
    record(scripted::FAR_PEEK, segment, offset);
    const std::vector<uint16_t>& modes = scripted::script.adapter.modes;
    if (segment != scripted::LIST_SEGMENT || offset < scripted::LIST_OFFSET || (offset - scripted::LIST_OFFSET) % 2) {
        return 0xFFFF;
    }
    // Offset 0x0108 is entry 1. Past the last mode the answer is 0xFFFF, which ends the list.
    const size_t k = static_cast<size_t>(offset - scripted::LIST_OFFSET) / 2;
    return k < modes.size() ? modes[k] : 0xFFFF;
}

int16_t key_available() {
    // Decided before record adds the call's cost, so a key that falls due during the call is seen
    // by the next one.
    const bool waiting = !scripted::keys.empty() && scripted::keys.front().at_ns <= scripted::clock_ns;
    record(scripted::KEY_AVAILABLE, waiting);
    return waiting ? 1 : 0;
}

int16_t read_key() {
    if (scripted::keys.empty()) {
        scripted::cut_short(scripted::OUT_OF_KEYS);
    }
    const scripted::Key key = scripted::keys.front();
    scripted::keys.pop_front();
    // Waiting is a jump of the clock to the key's time; a key already due leaves the clock alone.
    scripted::clock_ns = std::max(scripted::clock_ns, key.at_ns);
    record(scripted::READ_KEY, key.code);
    return key.code;
}

int32_t timer_ticks() {
    const int32_t ticks = static_cast<int32_t>(scripted::tick_at_ns(scripted::clock_ns));
    record(scripted::TIMER_TICKS, ticks);
    return ticks;
}

void timer_pause() {
    record(scripted::TIMER_PAUSE);
    // Goes to the start of the next tick, even from exactly on a boundary: from 0 to 54925402 ns.
    scripted::clock_ns = scripted::tick_start_ns(scripted::tick_at_ns(scripted::clock_ns) + 1);
}

void delay_ms(uint16_t ms) {
    record(scripted::DELAY_MS, ms);
    scripted::clock_ns += static_cast<int64_t>(ms) * scripted::MS;
}

void platform_exit(int status) {
    record(scripted::EXIT, status);
    scripted::cut_short(status);
}

const char* platform_program_path(const char* argument0) {
    record(scripted::PROGRAM_PATH);
    return argument0;
}

// The scripted runs have the settings file beside the program only.
const char* platform_settings_place(int16_t) { return nullptr; }

void* platform_alloc(size_t size) {
    // Recorded before the scripted failure, so a refused request shows in the log as well.
    record(scripted::ALLOC, static_cast<int32_t>(size));
    return scripted::script.adapter.alloc_fails ? nullptr : std::malloc(size);
}

void platform_free(void* block) {
    record(scripted::FREE);
    std::free(block);
}

FILE* open_regular_file(const char* name) {
    record(scripted::OPEN_FILE);
    const int fd = open(name, O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0) {
        return nullptr;
    }
    // Opening a directory for reading can succeed, so the type is checked on the open descriptor.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    return scripted::track(fd, "rb");
}

FILE* create_new_file(const char* name, int16_t* taken) {
    record(scripted::CREATE_FILE);
    // O_EXCL makes an existing file an error instead of overwriting it, and only that error sets
    // taken.
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    *taken = fd < 0 && errno == EEXIST ? 1 : 0;
    return fd < 0 ? nullptr : scripted::track(fd, "wb");
}
