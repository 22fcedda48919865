// SPDX-License-Identifier: MIT
// GIF pictures through giflib: the first image, interlaced or not, on its
// logical screen.
#include <gif_lib.h>

#include <algorithm>
#include <memory>

#include "formats/decoded_picture.h"
#include "formats/source_image.h"

namespace formats {

namespace {

// giflib's read callback: it finds the input through UserData, the pointer given to DGifOpen, and
// takes a count below length as a failed read.
int read_input(GifFileType* gif, GifByteType* out, int length) {
    return static_cast<int>(static_cast<MemoryInput*>(gif->UserData)->read(out, static_cast<size_t>(length)));
}

struct Closer {
    void operator()(GifFileType* gif) const {
        int error = 0;
        // An error on closing is dropped, since by then the picture has been made or another
        // failure has been reported.
        DGifCloseFile(gif, &error);
    }
};

[[noreturn]] void gif_fail(int error) {
    // GifErrorString gives null for a code it does not know, and a null pointer must not be added
    // to the string.
    fail(std::string("GIF: ") + (GifErrorString(error) ? GifErrorString(error) : "unreadable"));
}

}  // namespace

SourceImage read_gif(const uint8_t* data, size_t size) {
    // Declared before gif so that it outlives it: giflib keeps a pointer to this object until the
    // file is closed.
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
            // An extension is a chain of data blocks ended by a null one. Its contents are not
            // used, but the chain must be read to its end before the next record type can be asked
            // for.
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
    // The image's own table wins over the global one. With neither, map is null, the loop below
    // adds nothing and check_gif_image refuses the image before room for its pixels is taken.
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    DecodedGif decoded;
    decoded.screen_width = gif->SWidth;
    decoded.screen_height = gif->SHeight;
    decoded.background = gif->SBackGroundColor;
    decoded.left = frame.Left;
    decoded.top = frame.Top;
    decoded.width = frame.Width;
    decoded.height = frame.Height;
    for (int i = 0; map && i < map->ColorCount && i < 256; ++i) {
        decoded.colours.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
    }
    check_gif_image(decoded);
    // Interlaced images come in four passes of rows.
    std::vector<int> order;
    if (frame.Interlace) {
        // For a height of 10 the passes give rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7,
        // 9. Lines are decoded in stored order, and order says which row of the picture each
        // belongs to.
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
    decoded.pixels.assign(static_cast<size_t>(frame.Width) * static_cast<size_t>(frame.Height), 0);
    for (int y : order) {
        if (DGifGetLine(gif.get(), &decoded.pixels[static_cast<size_t>(y) * static_cast<size_t>(frame.Width)],
                        frame.Width) != GIF_OK) {
            gif_fail(gif->Error);
        }
    }
    return gif_picture(decoded);
}

}  // namespace formats
