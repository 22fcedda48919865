// SPDX-License-Identifier: MIT
// The JSON scenes, in the lenient JSON of json_reader.h: Canvas Cycle's
// scenes, worlds files and Living Worlds Maker files, told apart by their
// members. The top object is read once, front to back; each member goes to
// the kind it belongs to (an unknown one is skipped whatever its value),
// and then the file is built as a Maker file when it has `format` or
// `data`, as a worlds file when it has `base`, and as a Canvas Cycle scene
// otherwise.
#include "formats/canvas_cycle_reader.h"
#include "formats/json_reader.h"
#include "formats/maker_reader.h"
#include "formats/scene_reader.h"
#include "formats/worlds_reader.h"

namespace formats {

bool looks_like_json_scene(const uint8_t* data, size_t size) { return looks_like_json(data, size); }

scene::Scene read_json_scene(const uint8_t* data, size_t size) {
    JsonReader reader(data, size);
    canvas::Fields scene;
    worlds::File worlds;
    maker::File maker;
    reader.document([&] {
        reader.each_member("'{' opening the scene", MAX_KEY, [&](const std::string& key) {
            if (!canvas::read_member(reader, key, &scene) && !worlds::read_member(reader, key, &worlds) &&
                !maker::read_member(reader, key, &maker)) {
                reader.skip_value(1);
            }
        });
    });
    if (maker.given()) {
        return maker::build(maker);
    }
    if (worlds.have_base) {
        return worlds::build(worlds);
    }
    return canvas::build(scene, "the JSON scene");
}

}  // namespace formats
