/*
 * Builds a PNG in memory, chunk by chunk, and returns its bytes. encode gathers each chunk's data
 * first, because chunk writes the length ahead of it and the checksum behind it. The image data
 * carries two checks: Adler-32 inside the zlib stream and CRC-32 around the chunk.
 */
#include "tools/png_writer.h"

#include <algorithm>

namespace png {

namespace {
// Most significant byte first, the order PNG and the zlib trailer use.
void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// type must have four characters. The length counts the data alone.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers the type and the data.
    put32(out, crc32(out.data() + start, out.size() - start));
}
}  // namespace

// The inversion on entry undoes the one on exit, so an earlier result passed as crc continues over
// further data. The table is built on the first call.
uint32_t crc32(const uint8_t* data, std::size_t size, uint32_t crc) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t adler32(const uint8_t* data, std::size_t size) {
    uint32_t a = 1, b = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Reducing at each byte keeps both sums under 65521, so they fit the two 16-bit halves of
        // the result.
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

// indices must hold at least width x height entries, each below the palette's size; neither is
// checked.
std::vector<uint8_t> encode(int width, int height, const std::vector<Rgb>& palette,
                            const std::vector<uint8_t>& indices) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits, paletted, deflate, no filter choice, no interlace
    chunk(out, "IHDR", header);

    std::vector<uint8_t> colours;
    for (const Rgb& c : palette) colours.insert(colours.end(), c.begin(), c.end());
    chunk(out, "PLTE", colours);

    // Each row starts with filter type 0 (none).
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(height) * (width + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), indices.begin() + static_cast<std::ptrdiff_t>(y) * width,
                   indices.begin() + static_cast<std::ptrdiff_t>(y + 1) * width);
    }
    // A zlib stream of stored deflate blocks, at most 65535 bytes each.
    std::vector<uint8_t> zlib = {0x78, 0x01};
    std::size_t done = 0;
    // 640 x 480 gives 641 x 480 = 307680 bytes: four full blocks and a last one of 45540. Even
    // empty data needs one block marked last, hence the test at the end.
    do {
        const std::size_t length = std::min<std::size_t>(raw.size() - done, 65535);
        const bool last = done + length == raw.size();
        zlib.push_back(last ? 1 : 0);
        // Length and its complement go low byte first: 45540 is written E4 B1 1B 4E.
        zlib.push_back(static_cast<uint8_t>(length));
        zlib.push_back(static_cast<uint8_t>(length >> 8));
        zlib.push_back(static_cast<uint8_t>(~length));
        zlib.push_back(static_cast<uint8_t>(~length >> 8));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(done),
                    raw.begin() + static_cast<std::ptrdiff_t>(done + length));
        done += length;
    } while (done < raw.size());
    // Taken over the raw rows, not over the blocks with their headers.
    put32(zlib, adler32(raw.data(), raw.size()));
    chunk(out, "IDAT", zlib);

    chunk(out, "IEND", {});
    return out;
}

}  // namespace png
