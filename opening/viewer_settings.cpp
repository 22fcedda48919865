// SPDX-License-Identifier: MIT
#include "opening/viewer_settings.h"

#include "app/app.h"

namespace opening {

// Passes both arguments straight to read_settings_file; what that reader leaves alone keeps its
// value.
void read_viewer_settings(const char* program_path, RunOptions* options) {
    read_settings_file(program_path, options);
}

}  // namespace opening
