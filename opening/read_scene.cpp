// SPDX-License-Identifier: MIT
// The choice among the readers, by content.
#include <cstring>
#include <string>

#include "formats/scene_reader.h"
#include "formats/source_image.h"
#include "opening/opening.h"

namespace opening {

scene::Scene read_scene(const uint8_t* data, size_t size, const SceneOptions& options) {
    // The binary formats go first: their signatures are exact, while a JSON
    // scene is told by its first characters.
    // A BMP is the viewer's own picture, with its range and pace, whenever
    // the viewer's loader takes it.
    scene::Scene result;
    const char* format = formats::sniff_format(data, size);
    const bool viewer_picture = format && std::strcmp(format, "bmp") == 0 &&
                                read_viewer_picture(data, size, options.viewer_program_path, &result);
    if (!viewer_picture && format) {
        result = formats::scene_from_image(formats::read_picture(data, size));
    } else if (!viewer_picture && formats::looks_like_json_scene(data, size)) {
        result = formats::read_json_scene(data, size);
    } else if (!viewer_picture) {
        formats::fail("not a scene this program reads (IFF ILBM or PBM, Canvas Cycle's JSON, GIF, PNG or BMP)");
    }
    if (result.ranges.empty()) {
        for (const scene::Range& range : options.extra_ranges) {
            if (range.entries.empty() || range.entries.back() >= result.colours) {
                formats::fail("--range " + std::to_string(range.entries.empty() ? 0 : range.entries.front()) + "-" +
                              std::to_string(range.entries.empty() ? 0 : range.entries.back()) +
                              " does not lie in the picture's " + std::to_string(result.colours) +
                              "-colour palette");
            }
            result.ranges.push_back(range);
        }
    }
    return result;
}

}  // namespace opening
