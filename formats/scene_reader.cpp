// SPDX-License-Identifier: MIT
#include "formats/scene_reader.h"

#include <utility>

namespace formats {

scene::Scene scene_from_image(SourceImage image) {
    // Full-colour pictures get their palette and pixels only from this call, so it must come
    // before both are taken below. Indexed pictures have no rgb and skip it.
    if (!image.rgb.empty() && image.reduce) {
        image.reduce(image.rgb, image.width, image.height, image.palette, image.pixels);
        image.rgb.clear();
    }
    scene::Scene result;
    result.width = image.width;
    result.height = image.height;
    result.pixels = std::move(image.pixels);
    result.colours = static_cast<int>(image.palette.size());
    // Palette entries past the picture's own colours stay as the new Scene has them.
    for (size_t i = 0; i < image.palette.size() && i < 256; ++i) {
        result.palette[i] = image.palette[i];
    }
    result.ranges = std::move(image.ranges);
    result.aspect_x = image.aspect_x;
    result.aspect_y = image.aspect_y;
    return result;
}

}  // namespace formats
