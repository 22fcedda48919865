// SPDX-License-Identifier: MIT
// The sample scenes in IFF files: whole colour-cycling scenes at their own
// sizes, with many ranges each at its own pace, drawn by code like the BMP
// samples. Each scene returns the picture it drew, before encoding: the
// truth its file must give back.
#ifndef TINTWAVE_SAMPLES_SCENES_SCENES_H
#define TINTWAVE_SAMPLES_SCENES_SCENES_H

#include <cstddef>

#include "samples/iff_writer.h"

namespace samples {

struct SampleScene {
    const char* name;  // the file is <name>.lbm
    iff::Picture (*draw)();
};

extern const SampleScene SCENES[];
extern const size_t SCENE_COUNT;

// A night harbour in the rain, 640 x 480, 8 planes, ByteRun1, 16 CRNG ranges.
iff::Picture draw_harbour();
// A volcano island at dusk, 320 x 200 PBM, ranges as a PC paint program
// writes them (no CRNG active bit), CCRT ranges among them.
iff::Picture draw_volcano();
// A Ferris wheel on a pier at night, 640 x 400, 6 planes, uncompressed, a
// DRNG range over registers spread through the colour table.
iff::Picture draw_fairground();

}  // namespace samples

#endif
