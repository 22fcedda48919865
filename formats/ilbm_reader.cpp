// SPDX-License-Identifier: MIT
// The IFF picture reader: FORM ILBM (bitplanes) and FORM PBM (one byte a
// pixel), with the chunks BMHD, CMAP, CAMG, CRNG, CCRT, DRNG and BODY.
// Every length and count is checked against the bytes that are really there.
#include <algorithm>
#include <cstring>

#include "formats/byte_run1.h"
#include "formats/iff.h"
#include "formats/source_image.h"

namespace formats {

namespace {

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

// One chunk of the FORM: its id as it may be printed, and its data, which
// lies wholly inside the FORM.
struct Chunk {
    std::string id;
    const uint8_t* data = nullptr;
    uint32_t length = 0;

    // Refuses a chunk shorter than the bytes its fields take.
    void need(uint32_t bytes) const {
        if (length < bytes) {
            fail("the " + id + " chunk is truncated (" + std::to_string(length) + " of " + std::to_string(bytes) +
                 " bytes)");
        }
    }
};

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

struct Header {
    int width = 0;
    int height = 0;
    int planes = 0;
    int masking = 0;
    int compression = 0;
};

// What the chunks of one FORM gave, in the order they came: the picture
// being built and what is only judged once the whole FORM is read.
struct Form {
    bool chunky = false;  // PBM
    SourceImage image;
    Header header;
    bool have_header = false;
    bool have_cmap = false;
    const uint8_t* body = nullptr;
    size_t body_size = 0;
    uint32_t camg = 0;
    std::vector<CrngRange> crng_ranges;
};

// BMHD: the size, the planes, the mask and the packing, and the pixels' shape.
void read_bmhd(const Chunk& chunk, Form& form) {
    chunk.need(20);
    const uint8_t* d = chunk.data;
    form.header.width = be16(d);
    form.header.height = be16(d + 2);
    form.header.planes = d[8];
    form.header.masking = d[9];
    form.header.compression = d[10];
    form.image.aspect_x = d[14];
    form.image.aspect_y = d[15];
    form.have_header = true;
}

// CMAP: the colour table, three bytes a colour, at most 256 of them.
void read_cmap(const Chunk& chunk, Form& form) {
    const size_t colours = std::min<size_t>(chunk.length / 3, 256);
    form.image.palette.resize(colours);
    for (size_t i = 0; i < colours; ++i) {
        form.image.palette[i] = {chunk.data[3 * i], chunk.data[3 * i + 1], chunk.data[3 * i + 2]};
    }
    form.have_cmap = true;
}

// CAMG: the display mode, for refusing pictures that are not of a palette.
void read_camg(const Chunk& chunk, Form& form) {
    chunk.need(4);
    form.camg = be32(chunk.data);
}

// CRNG: pad, rate, flags, low, high; kept until the FORM ends (see CrngRange).
void read_crng(const Chunk& chunk, Form& form) {
    chunk.need(8);
    const uint8_t* d = chunk.data;
    form.crng_ranges.push_back({form.image.ranges.size(), d[6], d[7], be16(d + 2), be16(d + 4)});
}

// CCRT: direction (signed; 0 still), start, end, and the time a step takes
// in seconds and microseconds.
void read_ccrt(const Chunk& chunk, Form& form) {
    chunk.need(14);
    const uint8_t* d = chunk.data;
    const int16_t direction = static_cast<int16_t>(be16(d));
    const int64_t delay_us = int64_t{be32(d + 4)} * 1000000 + be32(d + 8);
    if (direction != 0 && d[2] < d[3] && delay_us > 0) {
        CycleRange range = scene::contiguous_range(d[2], d[3]);
        range.reverse = direction < 0;
        range.rate = scene::rate_from_delay_us(delay_us);
        range.origin = chunk.id;
        form.image.ranges.push_back(range);
    }
}

// DRNG (Deluxe Paint IV): low and high cells, rate, flags, the counts of
// true-colour cells and of register cells, then those cells. The registers
// cycle in the order they are listed; a true-colour cell holds no register
// and takes no part in the cycling.
void read_drng(const Chunk& chunk, Form& form) {
    chunk.need(8);
    const uint8_t* d = chunk.data;
    const int rate = be16(d + 2);
    const int flags = be16(d + 4);
    const size_t true_cells = d[6];
    const size_t register_cells = d[7];
    const size_t needed = 8 + 4 * true_cells + 2 * register_cells;
    if (needed > chunk.length) {
        fail("the DRNG chunk lists " + std::to_string(true_cells) + " colour and " + std::to_string(register_cells) +
             " register cells in " + std::to_string(chunk.length) + " bytes (" + std::to_string(needed) + " needed)");
    }
    CycleRange range;
    const uint8_t* cells = d + 8 + 4 * true_cells;
    for (size_t i = 0; i < register_cells; ++i) {
        range.entries.push_back(cells[2 * i + 1]);
    }
    range.rate = scene::rate_from_crng(rate);
    range.origin = iff::DRNG;
    if ((flags & iff::DRNG_ACTIVE) && scene::range_moves(range)) {
        form.image.ranges.push_back(range);
    }
}

// BODY: kept until the FORM ends, when the header is known.
void read_body(const Chunk& chunk, Form& form) {
    form.body = chunk.data;
    form.body_size = chunk.length;
}

struct ChunkReader {
    const char* id;
    void (*read)(const Chunk& chunk, Form& form);
};
constexpr ChunkReader CHUNK_READERS[] = {
    {iff::BMHD, read_bmhd}, {iff::CMAP, read_cmap}, {iff::CAMG, read_camg}, {iff::CRNG, read_crng},
    {iff::CCRT, read_ccrt}, {iff::DRNG, read_drng}, {iff::BODY, read_body},
};

// Walks the chunks of the FORM from at to form_end, each to its reader;
// chunks of other ids are passed over.
void read_chunks(const uint8_t* data, size_t at, size_t form_end, Form& form) {
    while (at < form_end) {
        if (form_end - at < 8) {
            fail("a truncated chunk header at the end of the FORM");
        }
        const Chunk chunk{code_text(data + at), data + at + 8, be32(data + at + 4)};
        if (chunk.length > form_end - at - 8) {
            fail("the " + chunk.id + " chunk runs past the end of the file");
        }
        for (const ChunkReader& reader : CHUNK_READERS) {
            if (chunk.id == reader.id) {
                reader.read(chunk, form);
                break;
            }
        }
        at += 8 + static_cast<size_t>(chunk.length) + (chunk.length & 1);
    }
}

// The CRNG ranges that cycle, each in its place among the others.
void add_crng_ranges(Form& form) {
    bool any_flagged = false;
    for (const CrngRange& crng : form.crng_ranges) {
        any_flagged = any_flagged || (crng.flags & iff::CRNG_ACTIVE) != 0;
    }
    std::vector<CycleRange>& ranges = form.image.ranges;
    for (size_t i = form.crng_ranges.size(); i-- > 0;) {
        const CrngRange& crng = form.crng_ranges[i];
        if ((any_flagged && !(crng.flags & iff::CRNG_ACTIVE)) || crng.rate <= 0 || crng.low >= crng.high) {
            continue;
        }
        CycleRange range = scene::contiguous_range(crng.low, crng.high);
        range.reverse = (crng.flags & iff::CRNG_REVERSE) != 0;
        range.rate = scene::rate_from_crng(crng.rate);
        range.origin = iff::CRNG;
        ranges.insert(ranges.begin() + static_cast<long>(crng.position), range);
    }
}

// Refuses a FORM that lacks what a picture needs or holds what is not read:
// the first fault in this order is the one reported.
void check_form(const Form& form) {
    const Header& header = form.header;
    if (!form.have_header) {
        fail("no BMHD chunk before the picture data");
    }
    if (!form.body) {
        fail("no BODY chunk");
    }
    if (form.camg & iff::CAMG_HAM) {
        fail("a HAM picture (hold-and-modify); only palette pictures can be converted");
    }
    if (form.camg & iff::CAMG_EHB) {
        fail("an extra-half-brite picture; only palette pictures can be converted");
    }
    if (form.chunky ? header.planes != 8 : header.planes < 1 || header.planes > 8) {
        fail("a picture of " + std::to_string(header.planes) + " planes; " +
             (form.chunky ? "PBM pictures have 8" : "1 to 8 are read"));
    }
    if (header.compression > iff::COMPRESSION_BYTE_RUN1) {
        fail("BODY compression " + std::to_string(header.compression) + "; only none and ByteRun1 are read");
    }
    if (!form.have_cmap || form.image.palette.empty()) {
        fail("no colours: the CMAP chunk is missing or empty");
    }
    check_ranges_in_palette(form.image, "CMAP");
    check_picture_size(static_cast<uint64_t>(header.width), static_cast<uint64_t>(header.height), 1);
}

void read_row(const uint8_t*& in, const uint8_t* end, uint8_t* out, size_t row_bytes, int compression) {
    if (compression == iff::COMPRESSION_BYTE_RUN1) {
        unpack_byte_run1(in, end, out, row_bytes);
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
    const int stored_planes = header.planes + (header.masking == iff::MASKING_PLANE ? 1 : 0);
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
    if (size < 12 || std::memcmp(data, iff::FORM, 4) != 0) {
        fail("not an IFF file");
    }
    Form form;
    form.chunky = std::memcmp(data + 8, iff::PBM, 4) == 0;
    if (!form.chunky && std::memcmp(data + 8, iff::ILBM, 4) != 0) {
        fail("an IFF file of type \"" + code_text(data + 8) + "\", not ILBM or PBM");
    }
    const uint32_t form_size = be32(data + 4);
    if (form_size < 4 || form_size > size - 8) {
        fail("the FORM chunk runs past the end of the file");
    }
    read_chunks(data, 12, 8 + static_cast<size_t>(form_size), form);
    add_crng_ranges(form);
    check_form(form);

    SourceImage& image = form.image;
    image.width = form.header.width;
    image.height = form.header.height;
    if (image.aspect_x == 0 || image.aspect_y == 0) {
        image.aspect_x = image.aspect_y = 0;
    }
    decode_body(form.header, form.chunky, form.body, form.body_size, image);
    check_pixels_in_palette(image, "CMAP");
    return std::move(image);
}

}  // namespace formats
