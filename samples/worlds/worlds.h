// SPDX-License-Identifier: MIT
// The sample worlds: scenes that follow the time of day, drawn by code like
// the other samples. A mountain valley with a lake, a waterfall and a
// village, lit by ten palettes for the hours of a clear day and of a rainy
// one; a balloon and a flock of birds cross it now and then. It is written
// as a Living Worlds Maker file (640 x 480, two modes, overlays and
// events) and, smaller, as a worlds file (320 x 240, a timeline of the
// clear day's palettes).
#ifndef TINTWAVE_SAMPLES_WORLDS_WORLDS_H
#define TINTWAVE_SAMPLES_WORLDS_WORLDS_H

#include <string>

namespace samples {

// The Living Worlds Maker file of the valley.
std::string valley_maker_file();
// The worlds file of the valley, half the size.
std::string valley_worlds_file();

}  // namespace samples

#endif
