// SPDX-License-Identifier: MIT
#include "tools/scenes.h"

#include "tools/scenes_draw.h"

namespace scenes {

// Pairs each sample picture's name with its drawing function; COUNT follows the table when scenes
// are added.
const Scene ALL[] = {
    {"waterfall", draw_waterfall},
    {"lake", draw_lake},
    {"plasma", draw_plasma},
    {"campfire", draw_campfire},
    {"aurora", draw_aurora},
};
const size_t COUNT = sizeof ALL / sizeof ALL[0];

}  // namespace scenes
