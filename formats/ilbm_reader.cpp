// SPDX-License-Identifier: MIT
// The IFF picture reader: FORM ILBM (bitplanes) and FORM PBM (one byte a
// pixel), with the chunks BMHD, CMAP, CAMG, CRNG, CCRT, DRNG and BODY.
// Every length and count is checked against the bytes that are really there.
#include <cstring>

#include "formats/source_image.h"

namespace formats {

namespace {

constexpr uint32_t CAMG_HAM = 0x800;
constexpr uint32_t CAMG_EHB = 0x80;
constexpr int CRNG_ACTIVE = 1;
constexpr int CRNG_REVERSE = 2;
constexpr int DRNG_ACTIVE = 1;
// CRNG and DRNG rates: 16384 is 60 steps a second.

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// A four-character code as it may be printed: anything but plain printable
// ASCII shows as "?", so a message stays one line and carries no control
// sequence from the file.
std::string code_text(const uint8_t* p) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        text += p[i] >= 0x20 && p[i] < 0x7F ? static_cast<char>(p[i]) : '?';
    }
    return text;
}

// A CRNG range as the file gives it. Whether it cycles is only known at the
// end of the FORM: when no CRNG range of the file has its active bit set
// (Deluxe Paint for the PC and other painters write 0 there for ranges that
// do cycle), every CRNG range with a rate and two colours or more cycles.
struct CrngRange {
    size_t position = 0;  // its place among the file's ranges
    int low = 0;
    int high = 0;
    int rate = 0;
    int flags = 0;
};

// A DRNG chunk (Deluxe Paint IV): low and high cells, rate, flags, the
// counts of true-colour cells and of register cells, then those cells. The
// registers cycle in the order they are listed; a true-colour cell holds no
// register and takes no part in the cycling.
void read_drng(const uint8_t* chunk, uint32_t length, std::vector<CycleRange>& ranges) {
    if (length < 8) {
        fail("the DRNG chunk is truncated (" + std::to_string(length) + " of 8 bytes)");
    }
    const int rate = be16(chunk + 2);
    const int flags = be16(chunk + 4);
    const size_t true_cells = chunk[6];
    const size_t register_cells = chunk[7];
    const size_t needed = 8 + 4 * true_cells + 2 * register_cells;
    if (needed > length) {
        fail("the DRNG chunk lists " + std::to_string(true_cells) + " colour and " + std::to_string(register_cells) +
             " register cells in " + std::to_string(length) + " bytes (" + std::to_string(needed) + " needed)");
    }
    CycleRange range;
    const uint8_t* cells = chunk + 8 + 4 * true_cells;
    for (size_t i = 0; i < register_cells; ++i) {
        range.entries.push_back(cells[2 * i + 1]);
    }
    range.rate = scene::rate_from_crng(rate);
    range.origin = "DRNG";
    if ((flags & DRNG_ACTIVE) && scene::range_moves(range)) {
        ranges.push_back(range);
    }
}

struct Header {
    int width = 0;
    int height = 0;
    int planes = 0;
    int masking = 0;
    int compression = 0;
};

// Unpacks one row of row_bytes from a ByteRun1 stream; a run may not cross
// the end of the row.
void unpack_row(const uint8_t*& in, const uint8_t* end, uint8_t* out, size_t row_bytes) {
    size_t done = 0;
    while (done < row_bytes) {
        if (in >= end) {
            fail("BODY ends before the picture does");
        }
        const int8_t code = static_cast<int8_t>(*in++);
        if (code >= 0) {
            const size_t count = static_cast<size_t>(code) + 1;
            if (count > row_bytes - done) {
                fail("a ByteRun1 run overruns its row in BODY");
            }
            if (count > static_cast<size_t>(end - in)) {
                fail("BODY ends before the picture does");
            }
            std::memcpy(out + done, in, count);
            in += count;
            done += count;
        } else if (code != -128) {
            const size_t count = static_cast<size_t>(1 - code);
            if (count > row_bytes - done) {
                fail("a ByteRun1 run overruns its row in BODY");
            }
            if (in >= end) {
                fail("BODY ends before the picture does");
            }
            std::memset(out + done, *in++, count);
            done += count;
        }
    }
}

void read_row(const uint8_t*& in, const uint8_t* end, uint8_t* out, size_t row_bytes, int compression) {
    if (compression == 1) {
        unpack_row(in, end, out, row_bytes);
        return;
    }
    if (row_bytes > static_cast<size_t>(end - in)) {
        fail("BODY ends before the picture does");
    }
    std::memcpy(out, in, row_bytes);
    in += row_bytes;
}

void decode_body(const Header& header, bool chunky, const uint8_t* body, size_t body_size,
                 SourceImage& image) {
    const size_t width = static_cast<size_t>(header.width);
    const uint8_t* in = body;
    const uint8_t* end = body + body_size;
    image.pixels.assign(width * static_cast<size_t>(header.height), 0);
    if (chunky) {
        const size_t row_bytes = (width + 1) & ~static_cast<size_t>(1);
        std::vector<uint8_t> row(row_bytes);
        for (int y = 0; y < header.height; ++y) {
            read_row(in, end, row.data(), row_bytes, header.compression);
            std::memcpy(&image.pixels[y * width], row.data(), width);
        }
        return;
    }
    const size_t row_bytes = ((width + 15) / 16) * 2;
    const int stored_planes = header.planes + (header.masking == 1 ? 1 : 0);
    std::vector<uint8_t> plane(row_bytes);
    for (int y = 0; y < header.height; ++y) {
        uint8_t* pixels = &image.pixels[y * width];
        for (int p = 0; p < stored_planes; ++p) {
            read_row(in, end, plane.data(), row_bytes, header.compression);
            if (p >= header.planes) {
                continue;  // the mask plane
            }
            const uint8_t bit = static_cast<uint8_t>(1u << p);
            for (size_t x = 0; x < width; ++x) {
                if (plane[x >> 3] & (0x80 >> (x & 7))) {
                    pixels[x] |= bit;
                }
            }
        }
    }
}

}  // namespace

SourceImage read_ilbm(const uint8_t* data, size_t size) {
    if (size < 12 || std::memcmp(data, "FORM", 4) != 0) {
        fail("not an IFF file");
    }
    const bool chunky = std::memcmp(data + 8, "PBM ", 4) == 0;
    if (!chunky && std::memcmp(data + 8, "ILBM", 4) != 0) {
        fail("an IFF file of type \"" + code_text(data + 8) +
             "\", not ILBM or PBM");
    }
    const uint32_t form_size = be32(data + 4);
    if (form_size < 4 || form_size > size - 8) {
        fail("the FORM chunk runs past the end of the file");
    }
    const size_t form_end = 8 + static_cast<size_t>(form_size);

    SourceImage image;
    Header header;
    bool have_header = false;
    bool have_cmap = false;
    const uint8_t* body = nullptr;
    size_t body_size = 0;
    uint32_t camg = 0;
    std::vector<CrngRange> crng_ranges;
    size_t at = 12;
    while (at < form_end) {
        if (form_end - at < 8) {
            fail("a truncated chunk header at the end of the FORM");
        }
        const std::string id = code_text(data + at);
        const uint32_t length = be32(data + at + 4);
        const uint8_t* chunk = data + at + 8;
        if (length > form_end - at - 8) {
            fail("the " + id + " chunk runs past the end of the file");
        }
        auto need = [&](uint32_t bytes) {
            if (length < bytes) {
                fail("the " + id + " chunk is truncated (" + std::to_string(length) + " of " +
                     std::to_string(bytes) + " bytes)");
            }
        };
        if (id == "BMHD") {
            need(20);
            header.width = be16(chunk);
            header.height = be16(chunk + 2);
            header.planes = chunk[8];
            header.masking = chunk[9];
            header.compression = chunk[10];
            image.aspect_x = chunk[14];
            image.aspect_y = chunk[15];
            have_header = true;
        } else if (id == "CMAP") {
            const size_t colours = std::min<size_t>(length / 3, 256);
            image.palette.resize(colours);
            for (size_t i = 0; i < colours; ++i) {
                image.palette[i] = {chunk[3 * i], chunk[3 * i + 1], chunk[3 * i + 2]};
            }
            have_cmap = true;
        } else if (id == "CAMG") {
            need(4);
            camg = be32(chunk);
        } else if (id == "CRNG") {
            need(8);
            crng_ranges.push_back({image.ranges.size(), chunk[6], chunk[7], be16(chunk + 2), be16(chunk + 4)});
        } else if (id == "CCRT") {
            need(14);
            const int16_t direction = static_cast<int16_t>(be16(chunk));
            const int64_t delay_us = int64_t{be32(chunk + 4)} * 1000000 + be32(chunk + 8);
            if (direction != 0 && chunk[2] < chunk[3] && delay_us > 0) {
                CycleRange range = scene::contiguous_range(chunk[2], chunk[3]);
                range.reverse = direction < 0;
                range.rate = scene::rate_from_delay_us(delay_us);
                range.origin = id;
                image.ranges.push_back(range);
            }
        } else if (id == "DRNG") {
            read_drng(chunk, length, image.ranges);
        } else if (id == "BODY") {
            body = chunk;
            body_size = length;
        }
        at += 8 + static_cast<size_t>(length) + (length & 1);
    }

    // The CRNG ranges that cycle, each in its place among the others.
    bool any_flagged = false;
    for (const CrngRange& crng : crng_ranges) {
        any_flagged = any_flagged || (crng.flags & CRNG_ACTIVE) != 0;
    }
    for (size_t i = crng_ranges.size(); i-- > 0;) {
        const CrngRange& crng = crng_ranges[i];
        if ((any_flagged && !(crng.flags & CRNG_ACTIVE)) || crng.rate <= 0 || crng.low >= crng.high) {
            continue;
        }
        CycleRange range = scene::contiguous_range(crng.low, crng.high);
        range.reverse = (crng.flags & CRNG_REVERSE) != 0;
        range.rate = scene::rate_from_crng(crng.rate);
        range.origin = "CRNG";
        image.ranges.insert(image.ranges.begin() + static_cast<long>(crng.position), range);
    }

    if (!have_header) {
        fail("no BMHD chunk before the picture data");
    }
    if (!body) {
        fail("no BODY chunk");
    }
    if (camg & CAMG_HAM) {
        fail("a HAM picture (hold-and-modify); only palette pictures can be converted");
    }
    if (camg & CAMG_EHB) {
        fail("an extra-half-brite picture; only palette pictures can be converted");
    }
    if (chunky ? header.planes != 8 : header.planes < 1 || header.planes > 8) {
        fail("a picture of " + std::to_string(header.planes) + " planes; " +
             (chunky ? "PBM pictures have 8" : "1 to 8 are read"));
    }
    if (header.compression > 1) {
        fail("BODY compression " + std::to_string(header.compression) + "; only none and ByteRun1 are read");
    }
    if (!have_cmap || image.palette.empty()) {
        fail("no colours: the CMAP chunk is missing or empty");
    }
    check_ranges_in_palette(image, "CMAP");
    check_picture_size(static_cast<uint64_t>(header.width), static_cast<uint64_t>(header.height), 1);

    image.width = header.width;
    image.height = header.height;
    if (image.aspect_x == 0 || image.aspect_y == 0) {
        image.aspect_x = image.aspect_y = 0;
    }
    decode_body(header, chunky, body, body_size, image);
    check_pixels_in_palette(image, "CMAP");
    return image;
}

}  // namespace formats
