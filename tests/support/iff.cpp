// SPDX-License-Identifier: MIT
#include "tests/support/iff.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "tests/support/process.h"

namespace iff {

namespace {

// Builds IFF chunks as byte vectors and splices them into an ILBM that ppmtoilbm produced. chunk()
// supplies the header and padding for crng() and ccrt(); find_chunk() steps over the same layout
// to locate BODY, where insert_before_body() puts new chunks before renewing the outer length.
// ilbm_from_netpbm() passes its input to the tool as two PPM files and takes the ILBM from
// standard output.
void write_ppm(const std::string& path, int width, int height, const std::vector<Colour>& rgb) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size() * 3));
}

}  // namespace

void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
    const size_t at = to.size();
    to.resize(at + bytes.size());
    if (!bytes.empty()) std::memcpy(to.data() + at, bytes.data(), bytes.size());
}

std::vector<uint8_t> chunk(const char* id, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out(id, id + 4);
    out.resize(8);
    put_be32(out, 4, static_cast<uint32_t>(data.size()));
    append(out, data);
    // The length field keeps the unpadded size: 3 data bytes give 8 + 3 + 1 = 12 bytes with length
    // 3. find_chunk() adds the same pad byte when it steps to the next header.
    if (data.size() & 1) {
        out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> crng(int low, int high, int rate, bool reverse, bool active) {
    // Active and reverse together give 3. The rate is stored high byte first, so 16384 becomes 64,
    // 0.
    const int flags = (active ? 1 : 0) | (reverse ? 2 : 0);
    return chunk("CRNG", {0, 0, static_cast<uint8_t>(rate >> 8), static_cast<uint8_t>(rate), 0,
                          static_cast<uint8_t>(flags), static_cast<uint8_t>(low), static_cast<uint8_t>(high)});
}

std::vector<uint8_t> ccrt(int low, int high, int direction, uint32_t seconds, uint32_t micros) {
    std::vector<uint8_t> data(14, 0);
    // The uint16_t step keeps the 16-bit pattern of a negative direction: -1 is stored as 255,
    // 255.
    data[0] = static_cast<uint8_t>(static_cast<uint16_t>(direction) >> 8);
    data[1] = static_cast<uint8_t>(direction);
    data[2] = static_cast<uint8_t>(low);
    data[3] = static_cast<uint8_t>(high);
    put_be32(data, 4, seconds);
    put_be32(data, 8, micros);
    return chunk("CCRT", data);
}

void put_be32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}

size_t find_chunk(const std::vector<uint8_t>& iff, const char* id) {
    // The walk starts after the 12 bytes of FORM, length and form type, so found data begins at 20
    // or later and 0 is free to mean "not found".
    for (size_t at = 12; at + 8 <= iff.size();) {
        const uint32_t length = static_cast<uint32_t>(iff[at + 4]) << 24 | iff[at + 5] << 16 | iff[at + 6] << 8 |
                                iff[at + 7];
        if (std::equal(id, id + 4, iff.begin() + static_cast<long>(at))) {
            return at + 8;
        }
        at += 8 + length + (length & 1);
    }
    return 0;
}

std::vector<uint8_t> insert_before_body(std::vector<uint8_t> ilbm, const std::vector<uint8_t>& chunks) {
    const size_t body = find_chunk(ilbm, "BODY");
    if (body == 0) {
        return ilbm;
    }
    ilbm.insert(ilbm.begin() + static_cast<long>(body - 8), chunks.begin(), chunks.end());
    // The FORM length counts everything after its own 8-byte header, so it has to grow with the
    // inserted chunks.
    put_be32(ilbm, 4, static_cast<uint32_t>(ilbm.size() - 8));
    return ilbm;
}

bool have_ppmtoilbm() { return std::string(PPMTOILBM).find("NOTFOUND") == std::string::npos && !std::string(PPMTOILBM).empty(); }

std::vector<uint8_t> ilbm_from_netpbm(int width, int height, const std::vector<Colour>& palette,
                                      const std::vector<uint8_t>& pixels, bool compress, const std::string& dir) {
    std::vector<Colour> rgb;
    rgb.reserve(pixels.size());
    for (uint8_t p : pixels) {
        rgb.push_back(palette[p]);
    }
    write_ppm(dir + "/picture.ppm", width, height, rgb);
    // One row with a pixel per palette entry, so the map file keeps the entries in index order.
    write_ppm(dir + "/map.ppm", static_cast<int>(palette.size()), 1, palette);
    const auto result = process::run({.argv = {PPMTOILBM, "-map", dir + "/map.ppm", "-maxplanes", "8",
                                               compress ? "-compress" : "-nocompress", dir + "/picture.ppm"}});
    if (result.status != 0) {
        return {};
    }
    return std::vector<uint8_t>(result.out.begin(), result.out.end());
}

}  // namespace iff
