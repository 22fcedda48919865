// SPDX-License-Identifier: MIT
// Pictures from write_test_ilbm read back by netpbm's ilbmtoppm, an
// independent reader: ByteRun1 at its limits (runs and literals of 128 and
// more, pairs, row ends, rows not a multiple of 16 pixels) at 1, 4 and 8
// planes and in PBM, packed and not, and a mask plane after the colours.
//
// ilbmtoppm reads a PBM row as exactly its width in bytes, with no pad byte
// after an odd width; the chunky cases are therefore of even width, and the
// pad is checked byte for byte in iff_writer_test.cpp.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/scenes/iff_check.h"
#include "tests/support/process.h"
#include "samples/art.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

// A table of distinct colours, so that a wrong index shows as a wrong colour.
std::vector<scene::Rgb> distinct_colours(int planes) {
    const int count = 1 << planes;
    std::vector<scene::Rgb> palette;
    for (int i = 0; i < count; ++i) {
        palette.push_back({static_cast<uint8_t>(i * 255 / (count - 1)), static_cast<uint8_t>(255 - i * 255 / (count - 1)),
                           static_cast<uint8_t>((i * 97 + 13) & 255)});
    }
    return palette;
}

// A row made of stretches of units (8 pixels in ILBM, a byte of each plane;
// one pixel in PBM): "solid" units of one index give runs in every plane,
// "noise" units of mixed pixels give literals.
struct Stretch {
    int units;
    int value;  // -1: noise
};

std::vector<uint8_t> row_of(const std::vector<Stretch>& stretches, int unit, int width, int top, int seed) {
    std::vector<uint8_t> row;
    for (const Stretch& s : stretches) {
        for (int i = 0; i < s.units * unit; ++i) {
            const int x = static_cast<int>(row.size());
            row.push_back(static_cast<uint8_t>(s.value >= 0 ? s.value : art::hash(x, seed, 700) % (top + 1)));
        }
    }
    row.resize(width, static_cast<uint8_t>(top));  // the rest: one run to the row's end
    return row;
}

// Rows at the packer's limits, for a picture of the given width.
Rows edge_rows(int unit, int width, int top) {
    const int a = 0x55 & top, b = 0xAA & top;
    std::vector<Stretch> pairs;
    for (int i = 0; i < 40; ++i) pairs.push_back({2, i % 2 ? a : b});
    return {
        row_of({}, unit, width, top, 0),                                   // one run across the row
        row_of({{width / unit + 1, -1}}, unit, width, top, 1),             // literals across the row
        row_of({{129, a}, {128, -1}, {2, b}, {1, -1}, {257, a}, {127, -1}, {2, b}, {3, -1}}, unit, width, top, 2),
        row_of(pairs, unit, width, top, 3),                                // runs of two
        row_of({{width / unit, 0}}, unit, width, top, 4),                  // a run, then one last pixel
    };
}

Rows noise_rows(int width, int height, int top, int seed) {
    Rows rows(height);
    for (int y = 0; y < height; ++y) rows[y] = row_of({{width, -1}}, 1, width, top, seed * 100 + y);
    return rows;
}

iff::Picture picture_of(iff::Form form, int planes, bool compress, const Rows& rows) {
    iff::Picture p(form, static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), planes);
    p.compress = compress;
    p.palette = distinct_colours(planes);
    p.pixels.clear();
    for (const auto& row : rows) p.pixels.insert(p.pixels.end(), row.begin(), row.end());
    return p;
}

// The picture as a text description for write_test_ilbm, runs as VALUE*COUNT.
std::string describe(const iff::Picture& p) {
    std::ostringstream text;
    text << "form " << (p.form == iff::Form::pbm ? "pbm" : "ilbm") << "\nsize " << p.width << " " << p.height
         << "\nplanes " << p.planes << "\ncompress " << (p.compress ? 1 : 0) << "\n";
    if (p.masking == iff::Masking::plane) text << "masking plane\n";
    for (const scene::Rgb& c : p.palette) text << "colour " << int(c.r) << " " << int(c.g) << " " << int(c.b) << "\n";
    auto rows = [&](const char* keyword, const std::vector<uint8_t>& values) {
        for (int y = 0; y < p.height; ++y) {
            text << keyword;
            for (int x = 0; x < p.width;) {
                int run = 1;
                const uint8_t v = values[static_cast<size_t>(y) * p.width + x];
                while (x + run < p.width && values[static_cast<size_t>(y) * p.width + x + run] == v) ++run;
                text << " " << int(v);
                if (run > 1) text << "*" << run;
                x += run;
            }
            text << "\n";
        }
    };
    rows("row", p.pixels);
    if (!p.mask.empty()) rows("mask", p.mask);
    return text.str();
}

std::string written(const iff::Picture& p, const std::string& path) {
    const auto result = process::run({.argv = {WRITE_TEST_ILBM, "-", path}, .stdin_data = describe(p)});
    EXPECT_EQ(result.status, 0) << result.err;
    return path;
}

#define NEEDS_ILBMTOPPM()                                                \
    if (!iff_check::have_ilbmtoppm()) {                                  \
        GTEST_SKIP() << "netpbm's ilbmtoppm is missing (" ILBMTOPPM ")"; \
    }

TEST(Netpbm, ReadsPackedRowsAtTheirLimitsAsDrawn) {
    NEEDS_ILBMTOPPM();
    const std::string dir = process::temp_dir();
    struct Case {
        const char* name;
        iff::Form form;
        int planes;
        int unit;
        int width;
    };
    // ILBM rows of 660 plane bytes with 3 pixels of pad bits at the end; PBM
    // rows of 660 bytes.
    const Case cases[] = {
        {"ILBM, 1 plane", iff::Form::ilbm, 1, 8, 660 * 8 - 3},
        {"ILBM, 4 planes", iff::Form::ilbm, 4, 8, 660 * 8 - 3},
        {"ILBM, 8 planes", iff::Form::ilbm, 8, 8, 660 * 8 - 3},
        {"PBM", iff::Form::pbm, 8, 1, 660},
    };
    for (const Case& c : cases) {
        for (bool compress : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (compress ? ", ByteRun1" : ", unpacked"));
            const iff::Picture p = picture_of(c.form, c.planes, compress, edge_rows(c.unit, c.width, (1 << c.planes) - 1));
            const std::string path = written(p, dir + "/edges.lbm");
            EXPECT_EQ(iff_check::first_difference(iff_check::ilbmtoppm(path), p), "");
        }
    }
}

TEST(Netpbm, ReadsNarrowPicturesToTheirLastColumn) {
    NEEDS_ILBMTOPPM();
    const std::string dir = process::temp_dir();
    for (int planes : {1, 4, 8}) {
        for (int width : {1, 2, 7, 15, 16, 17, 31, 33}) {
            for (bool compress : {true, false}) {
                SCOPED_TRACE(std::to_string(planes) + " planes, " + std::to_string(width) + " wide" +
                             (compress ? ", ByteRun1" : ""));
                const iff::Picture p =
                    picture_of(iff::Form::ilbm, planes, compress, noise_rows(width, 3, (1 << planes) - 1, width));
                EXPECT_EQ(iff_check::first_difference(iff_check::ilbmtoppm(written(p, dir + "/narrow.lbm")), p), "");
                if (width % 2 == 0) {
                    const iff::Picture chunky =
                        picture_of(iff::Form::pbm, 8, compress, noise_rows(width, 3, 255, width + planes));
                    EXPECT_EQ(iff_check::first_difference(iff_check::ilbmtoppm(written(chunky, dir + "/narrow.lbm")),
                                                          chunky),
                              "");
                }
            }
        }
    }
}

TEST(Netpbm, ReadsTheColoursAndTheMaskOfAPictureWithAMaskPlane) {
    NEEDS_ILBMTOPPM();
    const std::string dir = process::temp_dir();
    for (bool compress : {true, false}) {
        SCOPED_TRACE(compress ? "ByteRun1" : "unpacked");
        iff::Picture p = picture_of(iff::Form::ilbm, 4, compress, noise_rows(37, 5, 15, 9));
        p.masking = iff::Masking::plane;
        for (size_t i = 0; i < p.pixels.size(); ++i) p.mask.push_back(art::hash(static_cast<int>(i), 701) % 3 != 0);
        const iff_check::Rgb read = iff_check::ilbmtoppm(written(p, dir + "/masked.lbm"), true);
        EXPECT_EQ(iff_check::first_difference(read, p), "");
        EXPECT_EQ(read.mask, p.mask);
    }
}

}  // namespace
