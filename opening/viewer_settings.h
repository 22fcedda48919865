// SPDX-License-Identifier: MIT
// The viewer's settings file as the pace of its pictures: kept in a file of
// its own, so that a build without files (the page) puts its own in place.
#ifndef TINTWAVE_OPENING_VIEWER_SETTINGS_H
#define TINTWAVE_OPENING_VIEWER_SETTINGS_H

#include "base/run.h"

namespace opening {

// Reads the viewer's settings file named after program_path (tintwave.ini
// beside it) into options, as the viewer does before its command line.
void read_viewer_settings(const char* program_path, RunOptions* options);

}  // namespace opening

#endif
