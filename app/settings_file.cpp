// SPDX-License-Identifier: MIT
// The settings file beside the program: its default frame time.
#include "app/app.h"
#include "base/int16.h"
#include "base/platform.h"

namespace {

// Builds the settings file name from the program path into name (room for
// SETTINGS_PATH_MAX + 5 bytes); returns 0 when there is none.
int16_t settings_file_name(const char* program_path, char* name) {
    int length = 0;
    while (length < SETTINGS_PATH_MAX && program_path && program_path[length] != '\0') {
        name[length] = program_path[length];
        ++length;
    }
    if (length == 0) {
        return 0;
    }
    // A name ending in a dot and three characters (TINTWAVE.COM) has those
    // three replaced; a name without such an ending (tintwave) gets ".ini".
    bool has_extension = length >= 4 && name[length - 4] == '.';
    for (int k = length - 3; has_extension && k < length; ++k) {
        if (name[k] == '/' || name[k] == '\\' || name[k] == '.') {
            has_extension = false;
        }
    }
    if (!has_extension) {
        name[length++] = '.';
        length += 3;
    }
    name[length - 3] = 'i';
    name[length - 2] = 'n';
    name[length - 1] = 'i';
    name[length] = '\0';
    return 1;
}

}  // namespace

void read_settings_file(const char* program_path, RunOptions* options) {
    char name[SETTINGS_PATH_MAX + 5];
    FILE* file = settings_file_name(program_path, name) ? open_regular_file(name) : nullptr;
    // None beside the program: the platform's further places, the first
    // one that is there.
    for (int16_t k = 0; !file; ++k) {
        const char* place = platform_settings_place(k);
        if (!place) {
            return;
        }
        file = open_regular_file(place);
    }
    int value = 0;
    while (fscanf(file, "%d", &value) == 1) {
        options->frame_ms = wrap16(value);
    }
    fclose(file);
}
