// SPDX-License-Identifier: MIT
// The sample pictures: each scene draws itself and sets its animation
// parameters.
#ifndef TINTWAVE_SAMPLES_PICTURES_PICTURES_H
#define TINTWAVE_SAMPLES_PICTURES_PICTURES_H

#include <cstddef>

#include "samples/art.h"

namespace scenes {

struct Scene {
    const char* name;  // the file is <name>.bmp
    void (*draw)(art::Canvas& canvas);
};

extern const Scene ALL[];
extern const size_t COUNT;

}  // namespace scenes

#endif
