// SPDX-License-Identifier: MIT
// The blocks of an animated GIF on Windows. The imaging component's GIF
// encoder codes each image's pixels (the LZW data); the blocks around them
// are written here, as the GIF format lays them out and as giflib writes
// them on Linux. Under Wine, the encoder writes every image at the top left
// of its own screen with a 256-entry table of its own and sets none of the
// metadata a frame's query writer names ("/grctlext/Delay", "/imgdesc/Left",
// "/appext/Application" all answer "not implemented"), so an animation
// through the encoder alone would have no delays, no loop and no
// rectangles; the file's screen, tables, loop extension, control extensions
// and descriptors are therefore the export tool's, and only the coded pixels
// are taken from the encoder's file of one image.
#include "formats/gif_writer.h"

#include "platform/windows/windows_wic.h"

namespace gif {

namespace {

void put_word(std::vector<uint8_t>* bytes, int value) {
    bytes->push_back(static_cast<uint8_t>(value & 0xFF));
    bytes->push_back(static_cast<uint8_t>(value >> 8 & 0xFF));
}

// Bits a table of this many entries is coded in (2 for 4 entries; 1 at
// least): what a screen's and a descriptor's size field hold, plus one.
int table_bits(size_t entries) {
    int bits = 1;
    while ((size_t{1} << bits) < entries) ++bits;
    return bits;
}

void put_table(std::vector<uint8_t>* bytes, const Table& table) {
    for (const scene::Rgb& c : table) bytes->insert(bytes->end(), {c.r, c.g, c.b});
    for (size_t i = table.size(); i < (size_t{1} << table_bits(table.size())); ++i) {
        bytes->insert(bytes->end(), {0, 0, 0});
    }
}

// From at, past a run of sub-blocks and their terminator; false when the
// bytes end first.
bool skip_sub_blocks(const std::vector<uint8_t>& file, size_t* at) {
    while (*at < file.size()) {
        const size_t length = file[*at];
        *at += 1 + length;
        if (length == 0) return *at <= file.size();
    }
    return false;
}

// The coded pixels of the one image of a GIF the encoder wrote: its LZW
// code size and its data's sub-blocks with their terminator; empty when
// the file is not laid out as a GIF.
std::vector<uint8_t> coded_pixels(const std::vector<uint8_t>& file) {
    constexpr size_t SCREEN_END = 13;  // signature, version and logical screen
    if (file.size() < SCREEN_END || file[0] != 'G' || file[1] != 'I' || file[2] != 'F') return {};
    size_t at = SCREEN_END;
    if (file[10] & 0x80) at += size_t{3} << ((file[10] & 0x07) + 1);
    while (at < file.size()) {
        const uint8_t block = file[at];
        if (block == 0x21) {  // an extension: its label, then sub-blocks
            at += 2;
            if (!skip_sub_blocks(file, &at)) return {};
        } else if (block == 0x2C) {  // the image: its descriptor and table
            constexpr size_t DESCRIPTOR = 10;
            if (at + DESCRIPTOR > file.size()) return {};
            const uint8_t flags = file[at + 9];
            at += DESCRIPTOR;
            if (flags & 0x80) at += size_t{3} << ((flags & 0x07) + 1);
            const size_t data = at;
            if (at >= file.size()) return {};
            ++at;  // the LZW code size
            if (!skip_sub_blocks(file, &at)) return {};
            return std::vector<uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(data),
                                        file.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
            return {};
        }
    }
    return {};
}

}  // namespace

std::vector<uint8_t> file_start(int width, int height, const Table& global, bool loops) {
    if (global.empty() || global.size() > 256) return {};
    std::vector<uint8_t> bytes = {'G', 'I', 'F', '8', '9', 'a'};
    put_word(&bytes, width);
    put_word(&bytes, height);
    // A global table, colours of 8 bits, unsorted; background 0, no aspect.
    bytes.push_back(static_cast<uint8_t>(0x80 | 7 << 4 | (table_bits(global.size()) - 1)));
    bytes.insert(bytes.end(), {0, 0});
    put_table(&bytes, global);
    if (loops) {
        // The application extension that plays the file for ever: loop
        // count 0.
        const char name[] = "NETSCAPE2.0";
        bytes.insert(bytes.end(), {0x21, 0xFF, 11});
        bytes.insert(bytes.end(), name, name + 11);
        bytes.insert(bytes.end(), {3, 1, 0, 0, 0});
    }
    return bytes;
}

std::vector<uint8_t> image_blocks(const StoredImage& image, int, int, const Table& global) {
    const Table& table = image.table ? *image.table : global;
    if (table.empty() || table.size() > 256 || image.width <= 0 || image.height <= 0) return {};
    const std::vector<uint8_t> coded =
        coded_pixels(wic::encode_indexed(GUID_ContainerFormatGif, image.width, image.height, table, image.pixels));
    if (coded.empty()) return {};
    // The graphic control extension: its disposal (3: back to the canvas
    // before it; 1: left in place), no user input, the transparent flag,
    // the delay and the transparent value (all ones without one, as giflib
    // writes it).
    const bool transparent = image.transparent != NO_TRANSPARENT;
    std::vector<uint8_t> bytes = {0x21, 0xF9, 4,
                                  static_cast<uint8_t>((image.dispose_previous ? 3 : 1) << 2 | (transparent ? 1 : 0))};
    put_word(&bytes, image.delay < 0 ? 0 : image.delay > 65535 ? 65535 : image.delay);
    bytes.insert(bytes.end(), {static_cast<uint8_t>(image.transparent & 0xFF), 0});
    // The descriptor: its rectangle, and its own table where it has one.
    bytes.push_back(0x2C);
    put_word(&bytes, image.left);
    put_word(&bytes, image.top);
    put_word(&bytes, image.width);
    put_word(&bytes, image.height);
    bytes.push_back(image.table ? static_cast<uint8_t>(0x80 | (table_bits(image.table->size()) - 1)) : 0);
    if (image.table) put_table(&bytes, *image.table);
    bytes.insert(bytes.end(), coded.begin(), coded.end());
    return bytes;
}

}  // namespace gif
