// SPDX-License-Identifier: MIT
#include "samples/pictures/pictures.h"

#include "samples/pictures/draw.h"

namespace scenes {

const Scene ALL[] = {
    {"waterfall", draw_waterfall},
    {"lake", draw_lake},
    {"plasma", draw_plasma},
    {"campfire", draw_campfire},
    {"aurora", draw_aurora},
};
const size_t COUNT = sizeof ALL / sizeof ALL[0];

}  // namespace scenes
