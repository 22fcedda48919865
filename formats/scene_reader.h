// SPDX-License-Identifier: MIT
// The readers' scenes: the JSON scenes (Canvas Cycle's, worlds files and
// Living Worlds Maker files), and a picture of one of the picture readers
// as a scene. The choice among them and the viewer's
// own picture are opening/'s.
#ifndef TINTWAVE_FORMATS_SCENE_READER_H
#define TINTWAVE_FORMATS_SCENE_READER_H

#include <cstddef>
#include <cstdint>

#include "formats/source_image.h"
#include "scene/scene.h"

namespace formats {

// The JSON scenes: strict JSON, a JavaScript object literal (bare keys,
// single quotes) or either inside a call NAME(...);. Told by content:
// the first character that is not a space or in a comment is '{', or a name
// (dots allowed) followed by '('.
bool looks_like_json_scene(const uint8_t* data, size_t size);
// Throws FormatError with one line.
scene::Scene read_json_scene(const uint8_t* data, size_t size);

// A picture from one of the picture readers as a scene (a full-colour one is
// reduced to 256 colours first).
scene::Scene scene_from_image(SourceImage image);

}  // namespace formats

#endif
