// SPDX-License-Identifier: MIT
// The sample pictures in the viewer's own format: each draws itself and
// sets its animation parameters.
#ifndef TINTWAVE_SAMPLES_PICTURES_PICTURES_H
#define TINTWAVE_SAMPLES_PICTURES_PICTURES_H

#include <cstddef>

#include "samples/art.h"

namespace samples {

struct SamplePicture {
    const char* name;  // the file is <name>.bmp
    void (*draw)(art::Canvas& canvas);
};

extern const SamplePicture PICTURES[];
extern const size_t PICTURE_COUNT;

}  // namespace samples

#endif
