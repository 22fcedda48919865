// SPDX-License-Identifier: MIT
// GIF pictures through giflib: the first image, interlaced or not, on its
// logical screen.
#include <gif_lib.h>

#include <cstring>
#include <memory>

#include "formats/source_image.h"

namespace formats {

namespace {

// Decodes the first image of a GIF held in memory into palette indices on a canvas the size of the
// logical screen or of the image itself. giflib pulls its bytes through read_input, which finds
// the MemoryInput in UserData. read_gif passes over extension records until an image descriptor
// comes, then builds the palette and the background and copies the lines to their rows. The calls
// into giflib must keep this order, as it reads the stream only forwards.
int read_input(GifFileType* gif, GifByteType* out, int length) {
    return static_cast<int>(static_cast<MemoryInput*>(gif->UserData)->read(out, static_cast<size_t>(length)));
}

// Lets unique_ptr close the decoder on every way out of read_gif, a failure included; the error
// code from closing is dropped.
struct Closer {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

[[noreturn]] void gif_fail(int error) {
    fail(std::string("GIF: ") + (GifErrorString(error) ? GifErrorString(error) : "unreadable"));
}

}  // namespace

SourceImage read_gif(const uint8_t* data, size_t size) {
    // Declared before gif, so it is destroyed after it: the decoder keeps a pointer to it until it
    // is closed.
    MemoryInput input{data, size, 0};
    int error = 0;
    std::unique_ptr<GifFileType, Closer> gif(DGifOpen(&input, read_input, &error));
    if (!gif) {
        gif_fail(error);
    }
    GifRecordType record;
    do {
        if (DGifGetRecordType(gif.get(), &record) != GIF_OK) {
            gif_fail(gif->Error);
        }
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) != GIF_OK) {
                gif_fail(gif->Error);
            }
            // giflib gives a null block at the end of an extension; its blocks must be read to
            // that point before the next record can be.
            while (block) {
                if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK) {
                    gif_fail(gif->Error);
                }
            }
        } else if (record == TERMINATE_RECORD_TYPE) {
            fail("the GIF file holds no image");
        }
    } while (record != IMAGE_DESC_RECORD_TYPE);
    if (DGifGetImageDesc(gif.get()) != GIF_OK) {
        gif_fail(gif->Error);
    }

    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount < 1) {
        fail("the GIF image has no colour table");
    }
    // The image is placed on its logical screen; a screen too small for it
    // (some writers leave it 0) gives way to the image's own size.
    const bool on_screen = frame.Left >= 0 && frame.Top >= 0 && gif->SWidth > 0 && gif->SHeight > 0 &&
                           frame.Left + frame.Width <= gif->SWidth &&
                           frame.Top + frame.Height <= gif->SHeight;
    SourceImage image;
    image.width = on_screen ? gif->SWidth : frame.Width;
    image.height = on_screen ? gif->SHeight : frame.Height;
    check_picture_size(static_cast<uint64_t>(image.width), static_cast<uint64_t>(image.height), 1);
    check_picture_size(static_cast<uint64_t>(frame.Width), static_cast<uint64_t>(frame.Height), 1);
    const int count = std::min(map->ColorCount, 256);
    for (int i = 0; i < count; ++i) {
        image.palette.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
    }
    // A background index outside the colour table becomes 0. It fills the canvas wherever the
    // image does not reach.
    const uint8_t background = gif->SBackGroundColor < count ? static_cast<uint8_t>(gif->SBackGroundColor) : 0;
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, background);
    const int left = on_screen ? frame.Left : 0;
    const int top = on_screen ? frame.Top : 0;

    // Interlaced images come in four passes of rows.
    std::vector<int> order;
    if (frame.Interlace) {
        // With 8 rows the passes give 0, then 4, then 2 and 6, then 1, 3, 5 and 7.
        const int starts[4] = {0, 4, 2, 1};
        const int steps[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (int y = starts[pass]; y < frame.Height; y += steps[pass]) {
                order.push_back(y);
            }
        }
    } else {
        for (int y = 0; y < frame.Height; ++y) {
            order.push_back(y);
        }
    }
    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    // Lines come in stored order, so each y is the row that the next decoded line belongs to.
    for (int y : order) {
        if (DGifGetLine(gif.get(), line.data(), frame.Width) != GIF_OK) {
            gif_fail(gif->Error);
        }
        // One copy covers a whole line because line holds one byte for each of the frame's
        // columns.
        std::memcpy(&image.pixels[static_cast<size_t>(top + y) * image.width + left], line.data(), line.size());
    }
    check_pixels_in_palette(image, "GIF colour table");
    return image;
}

}  // namespace formats
