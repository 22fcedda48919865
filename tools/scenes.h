// SPDX-License-Identifier: MIT
// The sample pictures: each scene draws itself and sets its animation
// parameters.
#ifndef TINTWAVE_TOOLS_SCENES_H
#define TINTWAVE_TOOLS_SCENES_H

#include <cstddef>

#include "tools/art.h"

namespace scenes {

struct Scene {
    const char* name;  // the file is <name>.bmp
    void (*draw)(art::Canvas& canvas);
};

extern const Scene ALL[];
extern const size_t COUNT;

}  // namespace scenes

#endif
