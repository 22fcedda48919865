// SPDX-License-Identifier: MIT
#include "samples/scenes/scenes.h"

namespace iff_scenes {

const Scene ALL[] = {
    {"harbour", draw_harbour},
    {"volcano", draw_volcano},
    {"fairground", draw_fairground},
};
const size_t COUNT = sizeof ALL / sizeof ALL[0];

}  // namespace iff_scenes
