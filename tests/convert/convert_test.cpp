// SPDX-License-Identifier: MIT
// Pictures from independent encoders, converted and then judged by what the
// viewer's screen shows after every step of one cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/convert/convert_support.h"
#include "tests/support/fixture.h"
#include "convert/conversion.h"
#include "formats/source_image.h"
#include "opening/opening.h"

namespace fs = std::filesystem;
using namespace convert_test;

namespace {

// A macro rather than a function because GTEST_SKIP returns from the function it stands in. Called
// from a helper it would leave only the helper, and the test would go on without its encoders.
#define REQUIRE_TOOLS()                                              \
    if (!have_tools()) {                                             \
        GTEST_SKIP() << "ppmtoilbm, ImageMagick or Pillow is missing"; \
    }

// Each matching line comes back with a newline, and no match gives an empty string. Comparing the
// result with one expected line therefore also proves that no second line holds the part.
std::string lines_of(const std::string& text, const std::string& part) {
    std::string found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.find(part) != std::string::npos) {
            found += line + "\n";
        }
    }
    return found;
}

// The chunks go into the file in the order given here. The range is read only when kept is true;
// otherwise the picture is judged as a still one.
struct IlbmCase {
    const char* name;
    int width, height, colours;  // 2, 16, 256 colours: 1, 4, 8 planes
    bool compress;
    std::vector<std::vector<uint8_t>> chunks;
    bool kept;      // a range is kept
    Range range;    // the one kept
    const char* note;  // a line stderr must hold
};
// GoogleTest finds this through the argument's type and prints the case name in a failure, not the
// raw bytes of the struct.
void PrintTo(const IlbmCase& c, std::ostream* os) { *os << c.name; }

class IlbmFromNetpbm : public ::testing::TestWithParam<IlbmCase> {};

// Netpbm writes the picture without cycling data, the case's chunks are spliced in before the
// body, and the converted BMP is compared with the source pattern rather than with the ILBM. A
// misreading of the ILBM therefore cannot hide on both sides of the comparison.
TEST_P(IlbmFromNetpbm, PlaysLikeItsOwnCycling) {
    REQUIRE_TOOLS();
    const IlbmCase& c = GetParam();
    const std::string dir = process::temp_dir();
    const Source source = pattern(c.width, c.height, c.colours, 7, c.width == 640);
    std::vector<uint8_t> ilbm = ilbm_from_netpbm(source, c.compress, dir);
    // The offset points at the chunk's data, since the plane count is byte 8 of a BMHD and the
    // compression byte 10. Zero can mean "not found" because a FORM header stands at the start of
    // the file.
    const size_t bmhd = find_chunk(ilbm, "BMHD");
    ASSERT_NE(bmhd, 0u);
    // Both asserts check the encoder, not the converter: 4 planes give 1 << 4 = 16 colours. Had
    // netpbm chosen another depth or compression, the case would pass or fail for a layout its
    // name does not state.
    ASSERT_EQ(1 << ilbm[bmhd + 8], c.colours) << "planes";
    ASSERT_EQ(ilbm[bmhd + 10], c.compress ? 1 : 0) << "compression";
    std::vector<uint8_t> chunks;
    for (const auto& ch : c.chunks) {
        append(chunks, ch);
    }
    fixture::write_file(dir + "/in.lbm", insert_before_body(ilbm, chunks));

    const auto result = run_convert({dir + "/in.lbm", dir + "/out.bmp"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Reports and warnings belong on stderr, so stdout must stay empty even on success.
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.note), std::string::npos) << result.err;
    // A null range asks for a picture that does not move, so a case without a kept range also
    // fails if something cycles.
    EXPECT_TRUE(plays_like(dir + "/out.bmp", source, c.kept ? &c.range : nullptr, exact_mapping(source)));
}

// A CRNG rate of 16384 means 60 steps a second, so 2731 gives 10.0 and 4096 gives 15.0; a CCRT
// delay of 250000 microseconds gives 4.0. The kept range ends at palette entry 255, so 40 colours
// start at 256 - 40 = 216 and 16 at 240. In the case with two ranges the inactive 0-15 is the
// largest of the three chunks but does not count, so 8-15 wins over 2-5 with 8 colours to 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, IlbmFromNetpbm,
    ::testing::Values(
        IlbmCase{"low_res_4_planes_forward_mid_palette", 320, 200, 16, true, {crng(4, 11, 2731, false)},
                 true, {4, 11, false}, "cycling at 10.0 steps/s"},
        IlbmCase{"high_res_8_planes_reverse_uncompressed", 320, 400, 256, false, {crng(200, 239, 4096, true)},
                 true, {200, 239, true}, "cycle start 216 (40 colours)"},
        IlbmCase{"one_plane_ccrt", 320, 200, 2, true, {ccrt(0, 1, 1, 0, 250000)}, true, {0, 1, false},
                 "cycling at 4.0 steps/s"},
        IlbmCase{"two_ranges_keeps_the_larger", 320, 200, 16, false,
                 {crng(2, 5, 2731, false), ccrt(8, 15, -1, 0, 100000), crng(0, 15, 2731, false, false)}, true,
                 {8, 15, true}, "dropped range 2-5 (4 colours, CRNG)"},
        IlbmCase{"no_range_is_still", 320, 400, 256, true, {}, false, {}, "a still picture (cycle start 0)"},
        // No CRNG range of the file sets its active bit (Deluxe Paint for the
        // PC writes 0 there): the ranges with a rate cycle.
        IlbmCase{"crng_without_active_bits_cycles_by_rate", 320, 200, 16, true,
                 {crng(2, 5, 0, false, false), crng(4, 13, 4096, true, false)}, true, {4, 13, true},
                 "cycling at 15.0 steps/s"},
        IlbmCase{"wide_every_other_column", 640, 200, 16, true, {crng(0, 15, 8192, false)}, true, {0, 15, false},
                 "cycle start 240"},
        IlbmCase{"wide_high_res_8_planes", 640, 400, 256, true, {crng(1, 254, 16384, false)}, true,
                 {1, 254, false}, "cycling at 60.0 steps/s; for that pace put 17 in tintwave.ini"}),
    [](const auto& info) { return std::string(info.param.name); });

// The file says 0-15 forward, and the options must win over each part of that. The second
// conversion gives only --reverse, which shows that the range and speed still come from the file
// when no option replaces them.
TEST(IlbmOptions, RangeLoopAndReverseOverrideTheFile) {
    REQUIRE_TOOLS();
    const std::string dir = process::temp_dir();
    const Source source = pattern(320, 200, 16, 3);
    fixture::write_file(dir + "/in.lbm",
                        insert_before_body(ilbm_from_netpbm(source, true, dir), crng(0, 15, 2185, false)));
    const auto result = run_convert({"--range", "3-9", "--loop", "--reverse", dir + "/in.lbm", dir + "/out.bmp"});
    ASSERT_EQ(result.status, 0) << result.err;
    const Range range{3, 9, true};
    EXPECT_TRUE(plays_like(dir + "/out.bmp", source, &range, exact_mapping(source)));
    EXPECT_EQ(load_shown(dir + "/out.bmp").loop_mode, 1);

    // The file's own range, its speed and the viewer's report of the result.
    const auto own = run_convert({"--reverse", dir + "/in.lbm", dir + "/own.bmp"});
    ASSERT_EQ(own.status, 0) << own.err;
    // The rate 2185 is 2185 * 60 / 16384 = 8.0 steps a second, and 1000 / 8 = 125 ms a frame.
    // Equality also demands that this is the only line about cycling.
    EXPECT_EQ(lines_of(own.err, "cycling"), "cycling at 8.0 steps/s; for that pace put 125 in tintwave.ini\n");
    const Range reversed{0, 15, true};
    EXPECT_TRUE(plays_like(dir + "/own.bmp", source, &reversed, exact_mapping(source)));
    const auto report = process::run({.argv = {process::tintwave_path(), "-i", dir + "/own.bmp"},
                                      .env = {{"TINTWAVE_DISPLAY", "none"}},
                                      .stdin_data = "xx"});
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The range 0-15 holds 16 colours, and the viewer has to count them from the converted file
    // alone.
    EXPECT_EQ(report.out.rfind("Number of colors in animation: 16\n", 0), 0u)
        << report.out;
}

// Only 320 columns are stored, so a 640-wide picture loses every other one. The loss is a warning
// and not an error: the status stays 0, and the kept columns must still match the source exactly.
TEST(IlbmOptions, WarnsWhenDroppedColumnsDiffered) {
    REQUIRE_TOOLS();
    const std::string dir = process::temp_dir();
    const Source source = pattern(640, 400, 16, 5, false);
    fixture::write_file(dir + "/in.lbm", ilbm_from_netpbm(source, true, dir));
    const auto result = run_convert({dir + "/in.lbm", dir + "/out.bmp"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("warning: every other column"), std::string::npos) << result.err;
    EXPECT_TRUE(plays_like(dir + "/out.bmp", source, nullptr, exact_mapping(source)));
}

// GIF, PNG and BMP from Pillow and ImageMagick; the truth is Pillow's own
// reading of the file that was written.
struct OtherCase {
    const char* name;
    const char* writer;  // a pillow_tool.py format, or "magick:ARGS" from a Pillow PNG
    int width, height, colours;
    // Given to the converter with --range, in the palette numbering of the written file.
    Range range;
};
void PrintTo(const OtherCase& c, std::ostream* os) { *os << c.name; }

class FromOtherWriters : public ::testing::TestWithParam<OtherCase> {};

TEST_P(FromOtherWriters, PlaysLikeItsPaletteCycled) {
    REQUIRE_TOOLS();
    const OtherCase& c = GetParam();
    const std::string dir = process::temp_dir();
    const Source drawn = pattern(c.width, c.height, c.colours, 11, c.width == 640);
    const std::string writer = c.writer;
    // The name has no extension, so the converter has only the contents to tell the format by. The
    // BMP3: prefix below tells ImageMagick the format for the same reason.
    const std::string input = dir + "/in";
    if (writer.rfind("magick:", 0) == 0) {
        pillow_encode(drawn, "png", dir + "/drawn.png");
        std::vector<std::string> argv = {MAGICK, dir + "/drawn.png"};
        // Seven is the length of "magick:". The rest is split at white space, so a single argument
        // cannot contain a blank.
        std::istringstream args(writer.substr(7));
        for (std::string a; args >> a;) {
            argv.push_back(a);
        }
        argv.push_back("BMP3:" + input);
        const auto made = process::run({.argv = argv});
        ASSERT_EQ(made.status, 0) << made.err;
    } else {
        pillow_encode(drawn, writer, input);
    }
    // The written file is read back instead of using the drawn pattern, because a writer may
    // renumber the palette. The range counts entries of the file, and with the drawn numbering it
    // could name other colours.
    const Source source = pillow_decode(input);
    ASSERT_EQ(source.width, c.width);
    const std::string range = std::to_string(c.range.low) + "-" + std::to_string(c.range.high);
    const auto result = run_convert({"--range", range, input, dir + "/out.bmp"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(plays_like(dir + "/out.bmp", source, &c.range, exact_mapping(source)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FromOtherWriters,
    ::testing::Values(OtherCase{"gif", "gif", 320, 200, 64, {10, 40}},
                      OtherCase{"gif_interlaced", "gif-interlaced", 320, 400, 256, {1, 255}},
                      OtherCase{"png_4_bit", "png", 320, 200, 16, {3, 9}},
                      OtherCase{"png_8_bit", "png", 640, 400, 200, {0, 199}},
                      OtherCase{"bmp_8_bit", "bmp", 640, 200, 256, {100, 200}},
                      OtherCase{"bmp_rle8", "magick:-compress RLE", 320, 200, 100, {50, 99}},
                      OtherCase{"bmp_4_bit", "magick:-type Palette", 320, 400, 12, {0, 11}},
                      OtherCase{"bmp_1_bit", "magick:-type Palette", 320, 200, 2, {0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// The BMP layouts no writer here makes (RLE4, top-down, OS/2 headers, short
// colour tables) from the shared corpus: the reader sees what Pillow sees.
// Pillow's own RLE4 reading differs from the corpus's uncompressed twin of
// that file, so the twin is the reference there.
TEST(BmpReader, ReadsEveryPaletteLayoutOfTheCorpusAsPillowDoes) {
    REQUIRE_TOOLS();
    // Files missing from the corpus are passed over one by one; only when none was read is the
    // test skipped, so that an empty loop does not count as a pass.
    int read = 0;
    const std::pair<const char*, const char*> files[] = {
        {"pal1.bmp", nullptr},     {"pal1bg.bmp", nullptr},        {"pal1wb.bmp", nullptr},
        {"pal4.bmp", nullptr},     {"pal4gs.bmp", nullptr},        {"pal4rle.bmp", "pal4.bmp"},
        {"pal8.bmp", nullptr},     {"pal8-0.bmp", nullptr},        {"pal8gs.bmp", nullptr},
        {"pal8nonsquare.bmp", nullptr}, {"pal8os2.bmp", nullptr},  {"pal8rle.bmp", "pal8.bmp"},
        {"pal8topdown.bmp", nullptr}, {"pal8v4.bmp", nullptr},     {"pal8v5.bmp", nullptr},
        {"pal8w124.bmp", nullptr}, {"pal8w125.bmp", nullptr},      {"pal8w126.bmp", nullptr}};
    for (const auto& [name, twin] : files) {
        const std::string dir = std::string(BMP_CORPUS_DIR) + "/g/";
        if (!fs::exists(dir + name)) {
            continue;
        }
        const std::vector<uint8_t> bytes = fixture::read_file(dir + name);
        const convert::SourceImage ours = convert::read_bmp(bytes.data(), bytes.size());
        const Source theirs = pillow_decode(dir + (twin ? twin : name));
        // The sizes must agree before the loop below, which uses one index for both pixel arrays.
        ASSERT_EQ(ours.width, theirs.width) << name;
        ASSERT_EQ(ours.height, theirs.height) << name;
        size_t differing = 0;
        // Colours are compared and not indices, since two readers may number a palette differently
        // and still show the same picture. Counting the differences gives one failure for a file
        // instead of one for each pixel.
        for (size_t i = 0; i < ours.pixels.size(); ++i) {
            const convert::Rgb a = ours.palette[ours.pixels[i]];
            const Colour& b = theirs.palette[theirs.pixels[i]];
            differing += a.r != b[0] || a.g != b[1] || a.b != b[2];
        }
        EXPECT_EQ(differing, 0u) << name;
        ++read;
    }
    if (read == 0) {
        GTEST_SKIP() << "the BMP corpus is not there";
    }
}

// Other sizes keep their shape on the 4:3 screen, centred on black.
struct ScaledCase {
    const char* name;
    int width, height, colours;
    // Measured on the stored grid of 320 by 400, not in source pixels.
    int shown_width, shown_height;  // stored pixels the picture covers
    bool black_is_free;             // else the darkest colour stands in
};
void PrintTo(const ScaledCase& c, std::ostream* os) { *os << c.name; }

class Scaled : public ::testing::TestWithParam<ScaledCase> {};

TEST_P(Scaled, KeepsItsShapeCentredOnBlack) {
    REQUIRE_TOOLS();
    const ScaledCase& c = GetParam();
    const std::string dir = process::temp_dir();
    // Four quarters of one colour each; the palette's other colours are
    // lighter than black, apart from entry 5, the darkest.
    Source source;
    source.width = c.width;
    source.height = c.height;
    // Red stays at 40 or more and green at 51 or more, so no entry can be mistaken for the black
    // border when the edges are searched for.
    for (int i = 0; i < c.colours; ++i) {
        source.palette.push_back({static_cast<uint8_t>(40 + i % 200), static_cast<uint8_t>(200 - i % 150), 90});
    }
    source.palette[5] = {8, 4, 4};
    source.pixels.resize(static_cast<size_t>(c.width) * c.height);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            // The quarters get entries 1 and 2 on top and 3 and 4 below. They lie outside the
            // range 10-20, so the cycling does not touch them.
            source.pixels[static_cast<size_t>(y) * c.width + x] =
                static_cast<uint8_t>((y < c.height / 2 ? 1 : 3) + (x < c.width / 2 ? 0 : 1));
        }
    }
    pillow_encode(source, "png", dir + "/in.png");
    const auto result = run_convert({"--range", "10-20", dir + "/in.png", dir + "/out.bmp"});
    ASSERT_EQ(result.status, 0) << result.err;
    const Shown shown = load_shown(dir + "/out.bmp");
    const Colour black = c.black_is_free ? Colour{0, 0, 0} : level(source.palette[5]);
    // The box starts inside out, so the first pixel that is not black sets all four edges. A
    // screen that is all black leaves a width of -1 - 320 + 1 = -320, which fails the size check.
    int left = 320, right = -1, top = 400, bottom = -1;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (shown.at(x, y) != black) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    EXPECT_EQ(right - left + 1, c.shown_width);
    EXPECT_EQ(bottom - top + 1, c.shown_height);
    // One pixel of slack, because an odd remainder cannot be halved: 333 rows leave 67, which is
    // 33 on one side and 34 on the other.
    EXPECT_LE(std::abs(left - (319 - right)), 1) << "centred across";
    EXPECT_LE(std::abs(top - (399 - bottom)), 1) << "centred down";
    // Each quarter shows its colour.
    const int cx = (left + right) / 2;
    const int cy = (top + bottom) / 2;
    // The lowest bit of q picks left or right and the next one top or bottom, in the order of
    // entries 1 to 4. The sample lies halfway between the centre and the edge, clear of any border
    // that scaling may have shifted.
    for (int q = 0; q < 4; ++q) {
        const int x = q % 2 ? (cx + right) / 2 : (left + cx) / 2;
        const int y = q / 2 ? (cy + bottom) / 2 : (top + cy) / 2;
        EXPECT_EQ(shown.at(x, y), level(source.palette[1 + q])) << "quarter " << q;
    }
}

// The sizes follow from square source pixels on a 4:3 screen. 160x100 is 1.6 wide, so it fills the
// width and 1.333 / 1.6 of the 400 rows, which is 333. 100x200 is 0.5 wide, so it fills the height
// and 0.5 / 1.333 of the 320 columns, which is 120. 30 colours leave entries over for black, while
// 256 leave none.
INSTANTIATE_TEST_SUITE_P(
    Cases, Scaled,
    ::testing::Values(ScaledCase{"wide_free_entry", 160, 100, 30, 320, 333, true},
                      ScaledCase{"tall_no_free_entry", 100, 200, 256, 120, 400, false},
                      ScaledCase{"square_pixels_fill_4_by_3", 64, 48, 30, 320, 400, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Full-colour PNG: reduced to 256 colours, still, transparency over black.
TEST(TruecolourPng, IsReducedAndStillWithAlphaOverBlack) {
    REQUIRE_TOOLS();
    const std::string dir = process::temp_dir();
    Source source;
    source.width = 320;
    source.height = 200;
    source.palette = {{250, 10, 10}, {10, 250, 10}, {12, 34, 200}, {255, 255, 255}};
    source.pixels.resize(320 * 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            source.pixels[y * 320 + x] = static_cast<uint8_t>((x / 40 + y / 50) % 4);
        }
    }
    for (const char* format : {"png-rgb", "png-rgba", "png-grey"}) {
        const std::string input = dir + "/" + format + ".png";
        const std::string output = dir + "/" + format + ".bmp";
        pillow_encode(source, format, input);
        const auto result = run_convert({input, output});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.err.find("still picture"), std::string::npos) << result.err;
        const Shown shown = load_shown(output);
        EXPECT_EQ(shown.cycle_start, 0);
        int off = 0;
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 320; ++x) {
                // The 200 source rows are shown twice each on 400, hence y / 2.
                Colour c = source.palette[source.pixels[(y / 2) * 320 + x]];
                if (std::string(format) == "png-grey") {
                    // The usual luma weights in thousandths, rounded: {250, 10, 10} gives 81760,
                    // plus 500, divided by 1000, which is 82.
                    const uint8_t g = static_cast<uint8_t>((c[0] * 299 + c[1] * 587 + c[2] * 114 + 500) / 1000);
                    c = {g, g, g};
                }
                // The left half of this format is expected at alpha 128 over black, so a component
                // of 250 becomes (32000 + 127) / 255 = 125. The right half stays opaque.
                if (std::string(format) == "png-rgba" && x < 160) {
                    for (auto& v : c) {
                        v = static_cast<uint8_t>((v * 128 + 127) / 255);
                    }
                }
                const Colour want = level(c);
                const Colour got = shown.at(x, y);
                for (int i = 0; i < 3; ++i) {
                    // Blending and reduction may round differently from the sums here, so one
                    // level of difference passes. The count is of components, so one wrong pixel
                    // can add up to three.
                    off += std::abs(want[i] - got[i]) > 1;
                }
            }
        }
        EXPECT_EQ(off, 0) << format;
    }
}

// Transparency is applied to the palette alone: entry 0 is fully transparent and turns black,
// entry 1 goes from 255 to 128, and entry 2 is opaque and stays as it was. The pixel indices must
// come through unchanged.
TEST(PalettePng, TransparentEntriesAreOverBlack) {
    REQUIRE_TOOLS();
    const std::string dir = process::temp_dir();
    Source source = pattern(32, 20, 8, 4);
    source.palette[0] = {200, 100, 50};
    source.palette[1] = {255, 255, 255};
    const std::vector<uint8_t> png = fixture::read_file(pillow_encode(source, "png-trns", dir + "/in.png"));
    const convert::SourceImage image = convert::read_png(png.data(), png.size());
    // An assert, because the lines below index the palette.
    ASSERT_EQ(image.palette.size(), 8u);
    EXPECT_EQ(image.palette[0], (convert::Rgb{0, 0, 0}));
    EXPECT_EQ(image.palette[1], (convert::Rgb{128, 128, 128}));
    EXPECT_EQ(image.palette[2], (convert::Rgb{source.palette[2][0], source.palette[2][1], source.palette[2][2]}));
    EXPECT_EQ(image.pixels, source.pixels);
}

TEST(ColourPrecision, EachComponentShowsTheNearestLevel) {
    // Truncating would show 0 for 3 and 62 for 251.
    for (int v = 0; v < 256; ++v) {
        // The shift gives the 6-bit level the screen shows. For 7 the nearest level is 7 * 63 /
        // 255 = 1.73, so 2, while 7 >> 2 is only 1; the stored component has to be raised to
        // between 8 and 11.
        EXPECT_EQ(opening::viewer_component(static_cast<uint8_t>(v)) >> 2, std::lround(v * 63.0 / 255.0)) << v;
    }
}

// 60 steps a second are 16.7 ms, so 17. One step a second is 1000 ms, nearest to 18 ticks or 988
// ms, and the value expected for it is 949, not 1000. A pace of 0.01 would need 100000 ms and is
// held at 32767, the largest signed 16-bit number.
TEST(Pace, NearestFrameTimeTheViewerPlays) {
    // Below 50 ms exact; from 50 on whole ticks of 54.9 ms, with the value
    // nearest the source's own period inside the tick's bucket.
    const std::pair<double, int> cases[] = {{60, 17}, {8, 125}, {10, 100}, {20.4, 49}, {18.2, 55},
                                            {1, 949}, {0.01, 32767}};
    for (const auto& [pace, frame_ms] : cases) {
        EXPECT_EQ(opening::frame_ms_for_pace(pace), frame_ms) << pace;
    }
}

}  // namespace
