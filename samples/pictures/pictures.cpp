// SPDX-License-Identifier: MIT
#include "samples/pictures/pictures.h"

#include "samples/pictures/draw.h"

namespace samples {

const SamplePicture PICTURES[] = {
    {"waterfall", draw_waterfall},
    {"lake", draw_lake},
    {"plasma", draw_plasma},
    {"campfire", draw_campfire},
    {"aurora", draw_aurora},
};
// Counted here because the header declares the array without a size, so sizeof works only after
// this definition.
const size_t PICTURE_COUNT = sizeof PICTURES / sizeof PICTURES[0];

}  // namespace samples
