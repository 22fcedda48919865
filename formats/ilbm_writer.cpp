// SPDX-License-Identifier: MIT
#include "formats/ilbm_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "formats/byte_run1.h"
#include "formats/scene_writer.h"
#include "formats/source_image.h"
#include "scene/day.h"

namespace iff {

namespace {

// A byte buffer that grows as fields are appended, high byte first. Values are cut to their
// field's width without complaint, so callers must check ranges first. A negative value keeps its
// two's complement bytes: u16(-1) stores FF FF, which is how a backward CCRT direction is written.
class Bytes {
public:
    void u8(int value) { data_.push_back(static_cast<uint8_t>(value)); }
    void u16(int value) {
        u8(value >> 8);
        u8(value);
    }
    void u32(uint32_t value) {
        u16(static_cast<int>(value >> 16));
        u16(static_cast<int>(value & 0xFFFF));
    }
    void append(const std::vector<uint8_t>& bytes) {
        const size_t at = data_.size();
        data_.resize(at + bytes.size());
        // An empty vector's data() may be null, and memcpy must not be given a null pointer even
        // for zero bytes.
        if (!bytes.empty()) std::memcpy(data_.data() + at, bytes.data(), bytes.size());
    }
    // Overwrites four bytes that are already in the buffer; it does not grow it, so at + 4 must
    // not pass size().
    void set_u32(size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) data_[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
    size_t size() const { return data_.size(); }
    std::vector<uint8_t>& data() { return data_; }

private:
    std::vector<uint8_t> data_;
};

// The length field counts the data alone, without the pad byte. Five bytes of data give a length
// of 5 but take 14 bytes in the file: 4 of id, 4 of length, 5 of data and 1 of padding.
void chunk(Bytes& out, const std::string& id, const std::vector<uint8_t>& data) {
    if (id.size() != 4) throw std::invalid_argument("chunk id \"" + id + "\" is not four characters");
    for (char c : id) out.u8(c);
    out.u32(static_cast<uint32_t>(data.size()));
    out.append(data);
    if (data.size() & 1) out.u8(0);
}

// The fields add up to 20 bytes, the least that the reader accepts for this chunk.
std::vector<uint8_t> bmhd(const File& p) {
    Bytes b;
    b.u16(p.width);
    b.u16(p.height);
    b.u16(0);  // x, y: the picture's place on the page
    b.u16(0);
    b.u8(p.planes);
    b.u8(static_cast<int>(p.masking));
    b.u8(p.compress ? COMPRESSION_BYTE_RUN1 : COMPRESSION_NONE);
    // Holds byte 11, so that the transparent colour falls at offset 12 and the aspect bytes at 14
    // and 15, where the reader takes them from.
    b.u8(0);
    b.u16(p.transparent_colour);
    b.u8(p.x_aspect);
    b.u8(p.y_aspect);
    b.u16(p.page_width ? p.page_width : p.width);
    b.u16(p.page_height ? p.page_height : p.height);
    // data() returns a reference to the member, so without the move the whole vector would be
    // copied.
    return std::move(b.data());
}

std::vector<uint8_t> cmap(const File& p) {
    Bytes b;
    for (const scene::Rgb& c : p.palette) {
        b.u8(c.r);
        b.u8(c.g);
        b.u8(c.b);
    }
    return std::move(b.data());
}

void range_chunk(Bytes& out, const Crng& r) {
    Bytes b;
    b.u16(0);
    b.u16(r.rate);
    b.u16(r.flags);
    b.u8(r.low);
    b.u8(r.high);
    chunk(out, CRNG, b.data());
}

void range_chunk(Bytes& out, const Ccrt& r) {
    Bytes b;
    b.u16(r.direction);
    b.u8(r.start);
    b.u8(r.end);
    b.u32(r.seconds);
    b.u32(r.microseconds);
    // Two filler bytes bring the chunk to 14, the length the reader demands.
    b.u16(0);
    chunk(out, CCRT, b.data());
}

void range_chunk(Bytes& out, const Drng& r) {
    // Each count is stored in one byte; 256 cells would be written as 0 and the reader would find
    // no cells of that kind.
    if (r.colours.size() > 255 || r.registers.size() > 255) {
        throw std::invalid_argument("a DRNG range holds at most 255 cells of each kind");
    }
    Bytes b;
    b.u8(r.min);
    b.u8(r.max);
    b.u16(r.rate);
    b.u16(r.flags);
    b.u8(static_cast<int>(r.colours.size()));
    b.u8(static_cast<int>(r.registers.size()));
    for (const DrngColour& c : r.colours) {
        b.u8(c.cell);
        b.u8(c.colour.r);
        b.u8(c.colour.g);
        b.u8(c.colour.b);
    }
    // The registers must follow all the colour cells: the reader finds them by skipping four bytes
    // for each colour cell.
    for (const DrngRegister& c : r.registers) {
        b.u8(c.cell);
        b.u8(c.index);
    }
    chunk(out, DRNG, b.data());
}

// Runs before any byte is written. Later steps rely on it: body_row indexes pixels and mask by
// width and height without checks of its own.
void check(const File& p) {
    auto fail = [](const std::string& why) { throw std::invalid_argument(why); };
    if (p.width < 1 || p.width > 32767 || p.height < 1 || p.height > 32767) {
        fail("size " + std::to_string(p.width) + " x " + std::to_string(p.height) + " is outside 1..32767");
    }
    if (p.form == Form::pbm ? p.planes != 8 : p.planes < 1 || p.planes > 8) {
        fail(std::to_string(p.planes) + " planes: " + (p.form == Form::pbm ? "PBM has 8" : "ILBM takes 1 to 8"));
    }
    const size_t count = static_cast<size_t>(p.width) * p.height;
    if (p.pixels.size() != count) {
        fail(std::to_string(p.pixels.size()) + " pixels for a " + std::to_string(p.width) + " x " +
             std::to_string(p.height) + " picture");
    }
    // A shorter palette is allowed, and an index without a palette entry passes as long as it fits
    // the planes.
    if (p.palette.size() > (1u << p.planes)) {
        fail(std::to_string(p.palette.size()) + " colours do not fit " + std::to_string(p.planes) + " planes");
    }
    // The size checks above leave at least one pixel here, so max_element has an element to
    // return.
    const uint8_t top = *std::max_element(p.pixels.begin(), p.pixels.end());
    // With 5 planes, index 31 shifts to 0 and passes, while 32 shifts to 1 and is refused.
    if (top >> p.planes != 0) {
        fail("index " + std::to_string(top) + " does not fit " + std::to_string(p.planes) + " planes");
    }
    if (p.masking == Masking::plane && p.form == Form::pbm) fail("PBM has no mask plane");
    // An empty mask with Masking::plane is accepted; body_row then writes every pixel as opaque.
    if (!p.mask.empty() && (p.masking != Masking::plane || p.mask.size() != count)) {
        fail("mask data without a mask plane, or of the wrong size");
    }
}

// One row as the body stores it: ILBM, each plane's bits (the first pixel in
// the top bit, rows padded to 16 bits), then the mask plane; PBM, the indices
// padded to an even count.
void body_row(const File& p, int y, std::vector<std::vector<uint8_t>>& rows) {
    const uint8_t* pixel = p.pixels.data() + static_cast<size_t>(y) * p.width;
    rows.clear();
    if (p.form == Form::pbm) {
        rows.emplace_back(pixel, pixel + p.width);
        if (p.width & 1) rows.back().push_back(0);
        return;
    }
    // Rounds up to whole 16-bit words: a width of 16 takes 2 bytes, a width of 17 takes 4.
    const size_t row_bytes = (static_cast<size_t>(p.width) + 15) / 16 * 2;
    const int planes = p.planes + (p.masking == Masking::plane ? 1 : 0);
    rows.assign(planes, std::vector<uint8_t>(row_bytes, 0));
    for (int x = 0; x < p.width; ++x) {
        // Pixel 10, for example, is bit 0x20 of byte 1.
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        for (int plane = 0; plane < p.planes; ++plane) {
            // Plane 0 takes the lowest bit of the index, so index 5 sets the pixel's bit in planes
            // 0 and 2.
            if (pixel[x] >> plane & 1) rows[plane][x >> 3] |= bit;
        }
        if (p.masking == Masking::plane) {
            const bool opaque = p.mask.empty() || p.mask[static_cast<size_t>(y) * p.width + x] != 0;
            if (opaque) rows[p.planes][x >> 3] |= bit;
        }
    }
}

}  // namespace

std::vector<uint8_t> encode(const File& p) {
    check(p);
    Bytes out;
    // The four zero bytes hold the place of the FORM length, which is known only once the last
    // chunk is written.
    for (char c : std::string(FORM) + std::string(4, '\0')) out.u8(c);
    for (char c : std::string(p.form == Form::pbm ? PBM : ILBM)) out.u8(c);
    chunk(out, BMHD, bmhd(p));
    chunk(out, CMAP, cmap(p));
    if (p.camg) {
        Bytes camg;
        camg.u32(*p.camg);
        chunk(out, CAMG, camg.data());
    }
    for (const Range& range : p.ranges) {
        switch (range.kind) {
            case Range::Kind::crng: range_chunk(out, range.crng); break;
            case Range::Kind::ccrt: range_chunk(out, range.ccrt); break;
            case Range::Kind::drng: range_chunk(out, range.drng); break;
        }
    }
    for (const Chunk& extra : p.extra) chunk(out, extra.id, extra.data);

    Bytes body;
    std::vector<std::vector<uint8_t>> rows;
    for (int y = 0; y < p.height; ++y) {
        body_row(p, y, rows);
        // Each plane's row is packed by itself, so no run crosses from one row to the next; the
        // reader unpacks one row of one plane at a time.
        for (const auto& row : rows) {
            if (p.compress) {
                formats::pack_byte_run1(row.data(), row.size(), body.data());
            } else {
                body.append(row);
            }
        }
    }
    chunk(out, BODY, body.data());
    // Must come after the last chunk. The length leaves out the FORM id and the length field
    // itself, but counts the form type: a file of 100 bytes stores 92.
    out.set_u32(4, static_cast<uint32_t>(out.size() - 8));
    return std::move(out.data());
}

}  // namespace iff

namespace formats {

namespace {

// The CRNG and DRNG rate unit, in steps a second: 16384 is 60.
const scene::Fraction CRNG_UNIT = scene::rate_from_crng(1);
// The chunks' rate field is 16 bits wide; a larger value would lose its high bits in u16.
constexpr int64_t MAX_CRNG_RATE = 0xFFFF;
// A CCRT step lasts at most this long: its seconds are 32 bits.
constexpr int64_t MAX_CCRT_US = int64_t{0xFFFFFFFF} * 1000000 + 999999;

std::string which(size_t index, const scene::Range& range) {
    return "range " + std::to_string(index) + " (" + range_text(range) + ")";
}

// The CCRT delay of a rate, when it is a whole number of microseconds that
// the chunk holds.
bool ccrt_delay(const scene::Fraction& rate, int64_t* microseconds) {
    // The delay is den * 1000000 / num, worked in 128 bits so that a large denominator cannot
    // overflow. 8 steps a second give 125000 microseconds; 3 a second leave a remainder, so CCRT
    // cannot hold them.
    const unsigned __int128 top = static_cast<unsigned __int128>(rate.den) * 1000000;
    // The sign test comes first, since it also keeps a zero numerator out of the division.
    if (rate.num <= 0 || top % static_cast<uint64_t>(rate.num) != 0) return false;
    const unsigned __int128 us = top / static_cast<uint64_t>(rate.num);
    if (us < 1 || us > static_cast<unsigned __int128>(MAX_CCRT_US)) return false;
    *microseconds = static_cast<int64_t>(us);
    return true;
}

// The range's chunk: CRNG or DRNG at its rate in their unit, or CCRT where
// only that holds the rate exactly; a rate between two CRNG steps is
// stored at the nearer one, with a note.
iff::Range range_chunk(size_t index, const scene::Range& range, RateNotes& notes) {
    if (range.motion != scene::Motion::cycle) {
        fail(which(index, range) + " moves back and forth or along a sine; ILBM ranges cycle in one direction "
             "(save it as Canvas Cycle JSON)");
    }
    if (range.started_steps_show) {
        fail(which(index, range) + " shows a step as soon as it starts, as a Living Worlds Maker file's ranges do; "
             "an ILBM range shows it once it is whole");
    }
    int low = 0, high = 0;
    bool reverse = false;
    const bool run = contiguous_run(range, &low, &high, &reverse);
    const StoredRate stored = rate_in_units(range.rate, CRNG_UNIT);
    int64_t delay_us = 0;
    // Tried before the limits below, which concern only the CRNG unit. 10 steps a second would be
    // 2730.67 units, so they become a CCRT of 100000 microseconds; one step in 1000 seconds, too
    // slow for CRNG, still fits as 1000 seconds. 15 a second are exactly 4096 units and stay CRNG.
    if (run && !stored.exact && ccrt_delay(range.rate, &delay_us)) {
        iff::Ccrt ccrt;
        ccrt.direction = reverse ? -1 : 1;
        ccrt.start = low;
        ccrt.end = high;
        ccrt.seconds = static_cast<uint32_t>(delay_us / 1000000);
        ccrt.microseconds = static_cast<uint32_t>(delay_us % 1000000);
        return ccrt;
    }
    if (stored.value < 1) {
        fail(which(index, range) + " steps " + steps_text(range.rate) +
             " times a second; the slowest ILBM rate is 60/16384 (0.0037)");
    }
    if (stored.value > MAX_CRNG_RATE) {
        fail(which(index, range) + " steps " + steps_text(range.rate) +
             " times a second; the fastest ILBM rate is 65535 (240 steps a second)");
    }
    if (!stored.exact) {
        notes.add(range, range.rate, stored.value, CRNG_UNIT);
    }
    if (run) {
        return iff::Crng{low, high, static_cast<int>(stored.value),
                         iff::CRNG_ACTIVE | (reverse ? iff::CRNG_REVERSE : 0)};
    }
    // DRNG has no reverse flag: a range that runs the other way lists its
    // registers the other way round, which moves every colour the same.
    if (range.entries.size() > 255) {
        // Checked here as well as in the encoder, so that the message can name the range.
        fail(which(index, range) + " picks " + std::to_string(range.entries.size()) +
             " entries; a DRNG range holds at most 255");
    }
    iff::Drng drng;
    drng.min = 0;
    drng.max = static_cast<int>(range.entries.size()) - 1;
    drng.rate = static_cast<int>(stored.value);
    drng.flags = iff::DRNG_ACTIVE;
    const size_t count = range.entries.size();
    for (size_t i = 0; i < count; ++i) {
        // Entries 3, 7, 9 in reverse are listed as 9, 7, 3: stepping forward through that list
        // takes the colour at 9 to 7, 7 to 3 and 3 to 9.
        const uint8_t entry = range.reverse ? range.entries[count - 1 - i] : range.entries[i];
        drng.registers.push_back({static_cast<int>(i), entry});
    }
    return drng;
}

}  // namespace

Written write_ilbm(const scene::Scene& scene) {
    if (scene.day) {
        fail(std::string("an ILBM file holds one palette, and this scene follows the time of day (save it as a ") +
             (scene.day->timeline ? "worlds" : "Maker") + " file)");
    }
    check_scene_picture(scene, scene.colours, "ILBM");
    Written written;
    iff::File file;
    file.form = iff::Form::ilbm;
    file.width = scene.width;
    file.height = scene.height;
    // Finds the fewest planes whose indices cover the colours, and at least one: 2 colours take 1
    // plane, 17 to 32 take 5, and 33 take 6.
    file.planes = 1;
    while ((1 << file.planes) < scene.colours) ++file.planes;
    file.compress = true;
    // The pixels' shape as the scene is shown: the file's own, or for a
    // scene that gives none the one its size is shown with, so that other
    // readers need not guess.
    int aspect_x = 0, aspect_y = 0;
    scene::pixel_shape(scene, &aspect_x, &aspect_y);
    // Must precede the casts below, which would turn 256 into 0.
    if (aspect_x > 255 || aspect_y > 255) {
        fail("the pixels' shape " + std::to_string(aspect_x) + ":" + std::to_string(aspect_y) +
             " does not fit an ILBM's bytes (at most 255:255)");
    }
    file.x_aspect = static_cast<uint8_t>(aspect_x);
    file.y_aspect = static_cast<uint8_t>(aspect_y);
    // Only the first scene.colours entries are stored, which the plane count above has room for;
    // the encoder refuses a longer table.
    file.palette.assign(scene.palette.begin(), scene.palette.begin() + scene.colours);
    file.pixels = scene.pixels;
    RateNotes notes;
    for (size_t i = 0; i < scene.ranges.size(); ++i) {
        // A range that does not move is left out before range_chunk can refuse it for its motion
        // or rate. The index still counts it, so messages give a range's place in the scene, not
        // in the file.
        if (scene::range_moves(scene.ranges[i])) {
            file.ranges.push_back(range_chunk(i, scene.ranges[i], notes));
        }
    }
    notes.put(written.notes);
    written.bytes = iff::encode(file);
    check_file_size(written.bytes, "ILBM");
    return written;
}

}  // namespace formats
