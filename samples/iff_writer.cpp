// SPDX-License-Identifier: MIT
#include "samples/iff_writer.h"

#include "formats/byte_run1.h"
#include "samples/art.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace iff {

namespace {

// Encodes a Picture as an IFF form in memory and, separately, puts bytes on disk. The work starts
// in encode, which runs check first so that later steps can rely on sizes, plane counts and index
// ranges. Most chunks are gathered in a Bytes buffer of their own, then framed by chunk with id,
// length and padding. The form's own length is known last and is patched in at the end. Encoding
// reports trouble by throwing, write_file by the text it returns.
class Bytes {
public:
    // Keeps the low eight bits of any int, so -1 is stored as 255 and 300 as 44.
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
        // An empty vector may have a null data pointer, which memcpy must not be given.
        if (!bytes.empty()) std::memcpy(data_.data() + at, bytes.data(), bytes.size());
    }
    // Overwrites four bytes that must already be there; it does not grow the buffer.
    void set_u32(size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) data_[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
    size_t size() const { return data_.size(); }
    std::vector<uint8_t>& data() { return data_; }

private:
    std::vector<uint8_t> data_;
};

void chunk(Bytes& out, const std::string& id, const std::vector<uint8_t>& data) {
    if (id.size() != 4) throw std::invalid_argument("chunk id \"" + id + "\" is not four characters");
    for (char c : id) out.u8(c);
    // The length leaves out the pad byte: three bytes of content store length 3 but take 12 bytes
    // with the id and length.
    out.u32(static_cast<uint32_t>(data.size()));
    out.append(data);
    if (data.size() & 1) out.u8(0);
}

std::vector<uint8_t> bmhd(const Picture& p) {
    Bytes b;
    b.u16(p.width);
    b.u16(p.height);
    b.u16(0);  // x, y: the picture's place on the page
    b.u16(0);
    b.u8(p.planes);
    b.u8(static_cast<int>(p.masking));
    b.u8(p.compress ? COMPRESSION_BYTE_RUN1 : COMPRESSION_NONE);
    b.u8(0);
    b.u16(p.transparent_colour);
    b.u8(p.x_aspect);
    b.u8(p.y_aspect);
    b.u16(p.page_width ? p.page_width : p.width);
    b.u16(p.page_height ? p.page_height : p.height);
    return std::move(b.data());
}

std::vector<uint8_t> cmap(const Picture& p) {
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
    // A backward direction of -1 goes out as FF FF, the 16-bit two's complement form.
    b.u16(r.direction);
    b.u8(r.start);
    b.u8(r.end);
    b.u32(r.seconds);
    b.u32(r.microseconds);
    b.u16(0);
    chunk(out, CCRT, b.data());
}

void range_chunk(Bytes& out, const Drng& r) {
    // Each count is stored in one byte; 256 cells would be written as a count of 0 with 256
    // entries after it.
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
    for (const DrngRegister& c : r.registers) {
        b.u8(c.cell);
        b.u8(c.index);
    }
    chunk(out, DRNG, b.data());
}

// The order matters: planes are checked before anything is shifted by them, and the size and pixel
// count before the largest pixel is looked up, which needs at least one pixel.
void check(const Picture& p) {
    auto fail = [](const std::string& why) { throw std::invalid_argument(why); };
    if (p.width < 1 || p.width > 32767 || p.height < 1 || p.height > 32767) {
        fail("size " + std::to_string(p.width) + " x " + std::to_string(p.height) + " is outside 1..32767");
    }
    // The "or" belongs to the ILBM branch alone; PBM is tested just for 8.
    if (p.form == Form::pbm ? p.planes != 8 : p.planes < 1 || p.planes > 8) {
        fail(std::to_string(p.planes) + " planes: " + (p.form == Form::pbm ? "PBM has 8" : "ILBM takes 1 to 8"));
    }
    const size_t count = static_cast<size_t>(p.width) * p.height;
    if (p.pixels.size() != count) {
        fail(std::to_string(p.pixels.size()) + " pixels for a " + std::to_string(p.width) + " x " +
             std::to_string(p.height) + " picture");
    }
    if (p.palette.size() > (1u << p.planes)) {
        fail(std::to_string(p.palette.size()) + " colours do not fit " + std::to_string(p.planes) + " planes");
    }
    const uint8_t top = *std::max_element(p.pixels.begin(), p.pixels.end());
    // Testing the largest index covers all pixels: with 4 planes, 15 shifts to 0 and passes, 16
    // shifts to 1 and fails.
    if (top >> p.planes != 0) {
        fail("index " + std::to_string(top) + " does not fit " + std::to_string(p.planes) + " planes");
    }
    if (p.masking == Masking::plane && p.form == Form::pbm) fail("PBM has no mask plane");
    if (!p.mask.empty() && (p.masking != Masking::plane || p.mask.size() != count)) {
        fail("mask data without a mask plane, or of the wrong size");
    }
}

// One row as the body stores it: ILBM, each plane's bits (the first pixel in
// the top bit, rows padded to 16 bits), then the mask plane; PBM, the indices
// padded to an even count.
void body_row(const Picture& p, int y, std::vector<std::vector<uint8_t>>& rows) {
    const uint8_t* pixel = p.pixels.data() + static_cast<size_t>(y) * p.width;
    rows.clear();
    if (p.form == Form::pbm) {
        rows.emplace_back(pixel, pixel + p.width);
        if (p.width & 1) rows.back().push_back(0);
        return;
    }
    // Rounds up to whole 16-bit words: a width of 17 takes 4 bytes.
    const size_t row_bytes = (static_cast<size_t>(p.width) + 15) / 16 * 2;
    const int planes = p.planes + (p.masking == Masking::plane ? 1 : 0);
    // Starts from zeros, so the loop needs to set just the 1 bits, and the padding stays 0.
    rows.assign(planes, std::vector<uint8_t>(row_bytes, 0));
    for (int x = 0; x < p.width; ++x) {
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        for (int plane = 0; plane < p.planes; ++plane) {
            // Pixel x = 10 is bit 0x20 of byte 1; an index of 5 sets it in planes 0 and 2.
            if (pixel[x] >> plane & 1) rows[plane][x >> 3] |= bit;
        }
        if (p.masking == Masking::plane) {
            const bool opaque = p.mask.empty() || p.mask[static_cast<size_t>(y) * p.width + x] != 0;
            // The mask row follows the colour planes, so its place in rows is p.planes.
            if (opaque) rows[p.planes][x >> 3] |= bit;
        }
    }
}

}  // namespace

// A zero or negative size gives an empty pixel vector instead of a huge allocation; encode rejects
// such a picture later.
Picture::Picture(Form form_, int width_, int height_, int planes_)
    : form(form_), width(width_), height(height_), planes(planes_),
      pixels(static_cast<size_t>(width_ > 0 ? width_ : 0) * (height_ > 0 ? height_ : 0), 0) {}

void Picture::set_colour(int index, int red, int green, int blue) {
    if (index < 0 || index > 255) return;
    // Only ever grows the table; entries skipped over get the default colour.
    if (palette.size() <= static_cast<size_t>(index)) palette.resize(index + 1);
    auto level = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
    palette[index] = {level(red), level(green), level(blue)};
}

void Picture::ramp(int first, int last, const std::array<int, 3>& from, const std::array<int, 3>& to) {
    const int steps = last > first ? last - first : 1;
    for (int i = first; i <= last; ++i) {
        const int t = i - first;
        // Halves round up: from 0 to 255 over three entries, the middle one is 128.
        set_colour(i, art::ramp_level(from[0], to[0], t, steps), art::ramp_level(from[1], to[1], t, steps),
                   art::ramp_level(from[2], to[2], t, steps));
    }
}

std::vector<uint8_t> encode(const Picture& p) {
    check(p);
    Bytes out;
    // Four zero bytes hold the place of the form's length until the end.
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
        for (const auto& row : rows) {
            if (p.compress) {
                // Each row of each plane is packed by its own call, so no run crosses from one row
                // into the next.
                formats::pack_byte_run1(row.data(), row.size(), body.data());
            } else {
                body.append(row);
            }
        }
    }
    chunk(out, BODY, body.data());
    // The length leaves out the form's id and the length field itself: a file of 100 bytes stores
    // 92.
    out.set_u32(4, static_cast<uint32_t>(out.size() - 8));
    return std::move(out.data());
}

std::string write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    // In the same directory as the target, so the rename need not cross file systems.
    const std::string temporary = path + ".partial";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return std::strerror(errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Saved at once, because fclose may change errno.
    const int saved = errno;
    // The close comes first in the test, so it runs even after a failed write. It can itself fail
    // when buffered bytes are flushed, so a full fwrite alone does not prove success.
    if (std::fclose(file) != 0 || !written) {
        const std::string why = std::strerror(written ? errno : saved);
        std::remove(temporary.c_str());
        return why;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        // The reason is copied before remove, which may set errno anew.
        const std::string why = std::strerror(errno);
        std::remove(temporary.c_str());
        return why;
    }
    return "";
}

}  // namespace iff
