// SPDX-License-Identifier: MIT
// Fuzzing the picture file. Any bytes given as the picture are either
// refused with status 1, or they pass the loader's checks and are then
// copied plainly (byte for byte the same), copied reversed and reversed back
// (the same again), and drawn (every stored pixel lands twice on its row)
// without a memory or arithmetic fault.
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/app.h"
#include "base/platform.h"
#include "display/display.h"
#include "picture/picture.h"

namespace {

jmp_buf exit_point;
int exit_status = 0;
const uint8_t* input = nullptr;
size_t input_size = 0;
FILE* opened = nullptr;
uint8_t vram[16 * 65536];
uint16_t window = 0;

void require(bool condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "fuzz check failed: %s\n", what);
        abort();
    }
}

// A copy of the picture, made by the writer into memory.
struct Copy {
    char* bytes = nullptr;
    size_t size = 0;
    int16_t written = 0;
};

Copy copy_of(FILE* source, int16_t cycle_start, int16_t loop_mode, int16_t reverse, int32_t size) {
    Copy copy;
    FILE* output = open_memstream(&copy.bytes, &copy.size);
    require(output != nullptr, "open_memstream");
    copy.written = write_parameter_file(source, output, cycle_start, loop_mode, reverse, size);
    fclose(output);
    return copy;
}

}  // namespace

// ---- The platform, as far as loading, copying and drawing need it (the
// rest: idle_platform.cpp) ----
int16_t vbe_set_mode(uint16_t) { return 1; }
void vbe_set_window(uint16_t position) { window = position; }
void vram_write(uint16_t offset, uint8_t value) {
    const size_t address = static_cast<size_t>(window) * 65536 + offset;
    require(address < sizeof vram, "display memory write in range");
    vram[address] = value;
}
void platform_exit(int status) {
    exit_status = status;
    longjmp(exit_point, 1);
}
FILE* open_regular_file(const char* name) {
    if (strcmp(name, "picture") != 0 || input_size == 0) {
        return nullptr;
    }
    opened = fmemopen(const_cast<uint8_t*>(input), input_size, "rb");
    return opened;
}
FILE* create_new_file(const char*, int16_t* taken) {
    *taken = 0;
    return nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The loader's messages are not what is being looked at.
    require(freopen("/dev/null", "w", stdout) != nullptr, "quiet standard output");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    input = data;
    input_size = size;
    opened = nullptr;
    RunOptions options;
    set_default_options(&options);
    CycleParams params = {0, 0};
    static DacPalette palette;
    int32_t file_size = 0;
    FILE* picture = nullptr;
    if (setjmp(exit_point) == 0) {
        picture = load_picture("picture", &options, &params, &palette, &file_size);
    } else {
        require(exit_status == 1, "a refused picture ends with status 1");
        if (opened) {
            fclose(opened);
        }
        return 0;
    }
    require(size >= static_cast<size_t>(MIN_FILE_SIZE) && size <= static_cast<size_t>(MAX_FILE_SIZE),
            "only sizes inside the window are loaded");
    require(static_cast<size_t>(file_size) == size, "the measured size");
    require(data[0] == 'B' && data[1] == 'M' && data[18] == 0x40 && data[19] == 0x01 &&
                data[22] == 0x90 && data[23] == 0x01,
            "only the checked header passes");
    require(params.cycle_start == data[50] && params.loop_mode == data[51], "parameters from bytes 50, 51");

    const Copy plain = copy_of(picture, params.cycle_start, params.loop_mode, 0, file_size);
    require(plain.written == 1 && plain.size == size && memcmp(plain.bytes, data, size) == 0,
            "a plain copy is the file itself");

    const Copy reversed = copy_of(picture, params.cycle_start, params.loop_mode, 1, file_size);
    require(reversed.written == 1 && reversed.size == size, "a reversed copy is complete");
    FILE* again_source = fmemopen(reversed.bytes, reversed.size, "rb");
    const Copy again = copy_of(again_source, params.cycle_start, params.loop_mode, 1, file_size);
    fclose(again_source);
    require(again.written == 1 && again.size == size && memcmp(again.bytes, data, size) == 0,
            "reversing twice gives back the file");
    free(plain.bytes);
    free(reversed.bytes);
    free(again.bytes);

    fseek(picture, PIXEL_DATA_OFFSET, SEEK_SET);
    draw_picture(picture);
    for (int32_t row = 0; row < IMAGE_HEIGHT; row += 57) {
        const uint8_t* stored = data + PIXEL_DATA_OFFSET + row * IMAGE_WIDTH;
        const uint8_t* shown = vram + (IMAGE_HEIGHT - 1 - row) * SCREEN_ROW_BYTES;
        for (int32_t x = 0; x < IMAGE_WIDTH; ++x) {
            require(shown[2 * x] == stored[x] && shown[2 * x + 1] == stored[x], "pixel drawn twice in place");
        }
    }
    fclose(picture);
    return 0;
}
