// SPDX-License-Identifier: MIT
#include "samples/scenes/scenes.h"

namespace samples {

// Pairs each output file's base name with its drawing function.
const SampleScene SCENES[] = {
    {"harbour", draw_harbour},
    {"volcano", draw_volcano},
    {"fairground", draw_fairground},
};
// Computed here because the header declares the array without its size.
const size_t SCENE_COUNT = sizeof SCENES / sizeof SCENES[0];

}  // namespace samples
