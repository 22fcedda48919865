// SPDX-License-Identifier: MIT
// The sample pictures' drawing functions, one file each.
#ifndef TINTWAVE_SAMPLES_PICTURES_DRAW_H
#define TINTWAVE_SAMPLES_PICTURES_DRAW_H

#include "samples/art.h"

namespace samples {

void draw_waterfall(art::Canvas& canvas);
void draw_lake(art::Canvas& canvas);
void draw_plasma(art::Canvas& canvas);
void draw_campfire(art::Canvas& canvas);
void draw_aurora(art::Canvas& canvas);

}  // namespace samples

#endif
