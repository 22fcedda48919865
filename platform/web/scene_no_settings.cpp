// SPDX-License-Identifier: MIT
// The page's scene player has no files and names no settings file: the
// viewer's pictures play at the viewer's default pace, so the settings file
// is never read.
#include "opening/viewer_settings.h"

namespace opening {

void read_viewer_settings(const char*, RunOptions*) {}

}  // namespace opening
