// SPDX-License-Identifier: MIT
// The blocks of an animated GIF file, each coded whole: the file's start
// (its screen, the global colour table and the loop extension) and one
// image with its graphic control extension. What goes in each (the tables,
// rectangles, delays and stored values) is the export tool's choice; this
// codes it. Linux codes it with giflib (gif_writer.cpp), Windows with the
// imaging component's GIF encoder
// (platform/windows/windows_gif_writer.cpp).
#ifndef TINTWAVE_FORMATS_GIF_WRITER_H
#define TINTWAVE_FORMATS_GIF_WRITER_H

#include <cstdint>
#include <vector>

#include "scene/scene.h"

namespace gif {

// A colour table: 2, 4, ... 256 colours.
using Table = std::vector<scene::Rgb>;

constexpr int NO_TRANSPARENT = -1;

// One image of the file as it is stored.
struct StoredImage {
    int left = 0, top = 0, width = 0, height = 0;  // its rectangle on the screen
    const Table* table = nullptr;  // a table of its own; null: the global one
    int transparent = NO_TRANSPARENT;  // the stored value that leaves a pixel as it was
    bool dispose_previous = false;     // undone once shown, back to the canvas before it
    int delay = 0;                     // 1/100 s, 0 to 65535
    const uint8_t* pixels = nullptr;   // width x height stored values, row by row from the top
};

// The file's header, its screen of width x height with the global table,
// and, when loops, the extension that plays it for ever. Empty when the
// coder fails.
std::vector<uint8_t> file_start(int width, int height, const Table& global, bool loops);

// One image's blocks: its graphic control extension (delay, disposal and
// transparent value), its descriptor, its own table and its coded pixels,
// in a file of width x height whose global table is global. Empty when the
// coder fails.
std::vector<uint8_t> image_blocks(const StoredImage& image, int width, int height, const Table& global);

// The byte that ends the file.
constexpr uint8_t FILE_END = 0x3B;

}  // namespace gif

#endif
