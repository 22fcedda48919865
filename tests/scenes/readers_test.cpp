// SPDX-License-Identifier: MIT
// The scene readers: ILBM and PBM pixels as netpbm's ilbmtoppm decodes the
// same files, every range of CRNG, CCRT and DRNG as the file lists them, the
// JSON scenes in their three spellings, and bad input refused with one line.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>

#include "formats/byte_run1.h"
#include "cli/options.h"
#include "cli/scene_info.h"
#include "formats/scene_reader.h"
#include "opening/opening.h"
#include "scene/day.h"
#include "tests/convert/convert_support.h"
#include "tests/support/fixture.h"
#include "tests/support/process.h"

using namespace convert_test;

namespace {

using Bytes = std::vector<uint8_t>;

// A tool path that holds NOTFOUND counts as no tool at all, so the pixel tests skip on such a
// machine instead of failing.
bool have_netpbm() {
    return have_tools() && std::string(ILBMTOPPM).find("NOTFOUND") == std::string::npos;
}

// The tests reach the readers through this one call. Refused input leaves it as a
// formats::FormatError, which BadScene catches; in the other tests an exception ends the test as a
// failure.
scene::Scene read(const Bytes& bytes, const opening::SceneOptions& options = {}) {
    return opening::read_scene(bytes.data(), bytes.size(), options);
}

Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// ilbmtoppm's reading of a file: width, height and RGB pixels.
struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};
// Gives the reference picture: the file is written to dir/in.lbm, decoded by the external tool,
// and the P6 stream on its standard output is split into a text header and raw RGB bytes.
Decoded ilbmtoppm(const Bytes& file, const std::string& dir) {
    fixture::write_file(dir + "/in.lbm", file);
    const auto result = process::run({.argv = {ILBMTOPPM, dir + "/in.lbm"}});
    // The checks here are EXPECT and not ASSERT because ASSERT returns without a value, which a
    // function returning Decoded cannot do. After a failed run the code therefore goes on with
    // whatever output there is.
    EXPECT_EQ(result.status, 0) << result.err;
    Decoded d;
    std::istringstream in(result.out);
    std::string magic;
    int maxval = 0;
    in >> magic >> d.width >> d.height >> maxval;
    EXPECT_EQ(magic, "P6");
    // After maxval is read, tellg stands on the single whitespace byte that ends the header; the 1
    // steps over it. Skipping whitespace in general would also eat leading pixel bytes that happen
    // to equal a space or a newline.
    const size_t at = static_cast<size_t>(in.tellg()) + 1;
    d.rgb.assign(result.out.begin() + static_cast<long>(at), result.out.end());
    // Three bytes a pixel holds for a maxval below 256. A wrong header offset or a cut output
    // shows up here before the pixels are compared.
    EXPECT_EQ(d.rgb.size(), static_cast<size_t>(d.width) * d.height * 3);
    return d;
}

::testing::AssertionResult shows_as(const scene::Scene& s, const Decoded& d) {
    // The sizes are compared first, so that with width x height pixels on both sides the index 3 *
    // p below stays inside d.rgb.
    if (s.width != d.width || s.height != d.height) {
        return ::testing::AssertionFailure() << s.width << " x " << s.height << " against " << d.width << " x "
                                             << d.height;
    }
    for (size_t p = 0; p < s.pixels.size(); ++p) {
        // Colours are compared and not palette indexes, since the reference has only RGB. Two
        // indexes holding the same colour therefore count as equal.
        const scene::Rgb& c = s.palette[s.pixels[p]];
        if (c.r != d.rgb[3 * p] || c.g != d.rgb[3 * p + 1] || c.b != d.rgb[3 * p + 2]) {
            // p runs row by row, so the remainder is the column and the quotient the row: in a
            // picture 37 wide, p = 41 is reported as 4, 1.
            return ::testing::AssertionFailure() << "pixel " << p % s.width << ", " << p / s.width << " differs";
        }
    }
    return ::testing::AssertionSuccess();
}

// Writes high byte first over two bytes that must already exist; the vector is not grown. 8192
// becomes 0x20 0x00, and bits above the low 16 are dropped.
void set_be16(Bytes& b, size_t at, int v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}

// A FORM of type `type` from its chunks.
Bytes form(const char* type, const std::vector<Bytes>& chunks) {
    // The four zeros hold the place of the FORM's length, which is known only once the chunks are
    // in.
    Bytes out = {'F', 'O', 'R', 'M', 0, 0, 0, 0, static_cast<uint8_t>(type[0]), static_cast<uint8_t>(type[1]),
                 static_cast<uint8_t>(type[2]), static_cast<uint8_t>(type[3])};
    for (const Bytes& c : chunks) append(out, c);
    // The length leaves out the FORM tag and the length field itself but counts the type: with no
    // chunks the file is 12 bytes and the length 4.
    put_be32(out, 4, static_cast<uint32_t>(out.size() - 8));
    return out;
}

// Fills a 20-byte header in which only size, planes, compression and aspect are set. The remaining
// bytes stay 0, masking among them, so no mask plane is announced and the BODY holds colour planes
// only.
Bytes bmhd(int width, int height, int planes, int compression, int aspect_x = 0, int aspect_y = 0) {
    Bytes b(20, 0);
    set_be16(b, 0, width);
    set_be16(b, 2, height);
    b[8] = static_cast<uint8_t>(planes);
    b[10] = static_cast<uint8_t>(compression);
    b[14] = static_cast<uint8_t>(aspect_x);
    b[15] = static_cast<uint8_t>(aspect_y);
    return chunk("BMHD", b);
}

// Three bytes a colour in palette order. The number of entries written here is what the range
// checks measure against, as in the messages about the 16-colour CMAP.
Bytes cmap(const Source& source) {
    Bytes b;
    for (const Colour& c : source.palette) {
        for (uint8_t v : c) b.push_back(v);
    }
    return chunk("CMAP", b);
}

// A chunky PBM of the source, rows padded to an even length.
Bytes pbm_of(const Source& source, bool compress) {
    // Rounds up to the next even number by adding 1 and clearing the lowest bit: 63 becomes 64,
    // and 64 stays 64.
    const size_t row_bytes = (static_cast<size_t>(source.width) + 1) & ~size_t{1};
    Bytes body;
    for (int y = 0; y < source.height; ++y) {
        // The row starts as zeros, so a padding byte at its end has a fixed value.
        Bytes row(row_bytes, 0);
        std::copy_n(&source.pixels[static_cast<size_t>(y) * source.width], source.width, row.begin());
        if (compress) {
            // Packing goes row by row, so no run crosses from one row into the next; the padding
            // byte is packed with its row.
            formats::pack_byte_run1(row.data(), row.size(), body);
        } else {
            append(body, row);
        }
    }
    return form("PBM ", {bmhd(source.width, source.height, 8, compress ? 1 : 0), cmap(source), chunk("BODY", body)});
}

// A DRNG chunk: cells low..high, rate, flags, colour cells, register cells.
Bytes drng(int low, int high, int rate, int flags, const std::vector<std::array<uint8_t, 4>>& colours,
           const std::vector<std::array<uint8_t, 2>>& registers) {
    // The fixed part is 8 bytes: the two bounds, rate at 2, flags at 4, and the two counts at 6
    // and 7. The counts come from the lists, so a chunk built here agrees with itself; a test that
    // needs a wrong count must patch it afterwards.
    Bytes d = {static_cast<uint8_t>(low), static_cast<uint8_t>(high), 0, 0, 0, 0,
               static_cast<uint8_t>(colours.size()), static_cast<uint8_t>(registers.size())};
    set_be16(d, 2, rate);
    set_be16(d, 4, flags);
    // A colour cell takes four bytes, its place and then RGB; a register cell below takes two, its
    // place and the palette register. The colour cells must come first, as they do here.
    for (const auto& c : colours) {
        for (uint8_t v : c) d.push_back(v);
    }
    for (const auto& r : registers) {
        for (uint8_t v : r) d.push_back(v);
    }
    return chunk("DRNG", d);
}

// A 16-colour ILBM of 8 x 2 pixels with extra chunks before its BODY.
Bytes small_ilbm(const std::vector<Bytes>& extra, int aspect_x = 0, int aspect_y = 0) {
    const Source source = pattern(16, 2, 16, 4);
    std::vector<Bytes> chunks = {bmhd(16, 2, 4, 0, aspect_x, aspect_y), cmap(source)};
    // The extra chunks keep the caller's order, which lets a test check that ranges come out in
    // file order.
    chunks.insert(chunks.end(), extra.begin(), extra.end());
    Bytes body;
    for (int y = 0; y < 2; ++y) {
        // The pixels are stored in planes: for one row, four 16-bit words follow each other, one
        // for each bit of the palette index. Two rows of four words make a BODY of 16 bytes.
        for (int p = 0; p < 4; ++p) {
            uint16_t bits = 0;
            for (int x = 0; x < 16; ++x) {
                // The shift binds tighter than the &, so this tests bit p of the index. The
                // leftmost pixel is the highest bit: index 5 at x = 0 sets 0x8000 in planes 0 and
                // 2 and leaves planes 1 and 3 alone.
                if (source.pixels[static_cast<size_t>(y) * 16 + x] >> p & 1) bits |= static_cast<uint16_t>(0x8000 >> x);
            }
            body.push_back(static_cast<uint8_t>(bits >> 8));
            body.push_back(static_cast<uint8_t>(bits));
        }
    }
    chunks.push_back(chunk("BODY", body));
    return form("ILBM", chunks);
}

// Turns the ranges into one string so that a single comparison covers origin, entries, rate,
// direction, motion and order. A reversed range over 5 to 7 at 4 steps a second from a CCRT chunk
// reads "CCRT:5,6,7@4/1r ". A space follows the last range too, so expected strings end in one; no
// ranges give an empty string.
std::string ranges_text(const scene::Scene& s) {
    std::string out;
    for (const scene::Range& r : s.ranges) {
        // Appended piece by piece: GCC 12 wrongly flags the string operator
        // that puts a literal first (-Wrestrict) at -O3.
        out.append(r.origin).append(":");
        for (size_t i = 0; i < r.entries.size(); ++i) {
            if (i > 0) out.append(",");
            out.append(std::to_string(r.entries[i]));
        }
        // The rate is printed as a fraction and not a decimal, so a comparison is exact. The
        // expected strings are in lowest terms, and an unreduced 60/2 would not match 30/1.
        out.append("@").append(std::to_string(r.rate.num)).append("/").append(std::to_string(r.rate.den));
        if (r.reverse) out.append("r");
        // The motion appears as the number of its enumerator. Reordering scene::Motion would
        // change the m2, m3 and m4 that the JSON test expects.
        if (r.motion != scene::Motion::cycle) out.append("m").append(std::to_string(static_cast<int>(r.motion)));
        out.append(" ");
    }
    return out;
}

// ---- Pixels, against ilbmtoppm ----

struct PixelCase {
    const char* name;
    int width, height, colours;  // 2, 16, 256 colours: 1, 4, 8 planes
    bool compress;
    bool chunky;  // PBM, written here; ILBM comes from ppmtoilbm
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it, a failing case would be printed as raw bytes.
void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }

class PixelsAsIlbmtoppm : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PixelsAsIlbmtoppm, EveryPixelShowsTheSameColour) {
    if (!have_netpbm()) GTEST_SKIP() << "netpbm is missing";
    const PixelCase& c = GetParam();
    const std::string dir = process::temp_dir();
    const Source source = pattern(c.width, c.height, c.colours, 9);
    const Bytes file = c.chunky ? pbm_of(source, c.compress) : ilbm_from_netpbm(source, c.compress, dir);
    if (!c.chunky) {
        // find_chunk gives the offset of the chunk's data, past its tag and length. These checks
        // make sure the encoder really produced the planes and the packing the case is named for;
        // otherwise a case could pass while testing another layout.
        const size_t header = find_chunk(file, "BMHD");
        ASSERT_EQ(1 << file[header + 8], c.colours) << "planes";
        ASSERT_EQ(file[header + 10], c.compress ? 1 : 0) << "compression";
    }
    const scene::Scene s = read(file);
    EXPECT_TRUE(shows_as(s, ilbmtoppm(file, dir)));
    // Neither way of making the file adds a range chunk here, so a range in the result would have
    // been made up by the reader.
    EXPECT_TRUE(s.ranges.empty());
}

// The widths 37 and 83 are not multiples of 16, so their ILBM rows end in padding bits: 37 pixels
// take 48 bits, 6 bytes a plane. The names become part of the test names and must be unique, made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PixelsAsIlbmtoppm,
    ::testing::Values(PixelCase{"one_plane", 37, 5, 2, false, false},
                      PixelCase{"one_plane_byterun1", 320, 200, 2, true, false},
                      PixelCase{"four_planes", 320, 200, 16, false, false},
                      PixelCase{"four_planes_byterun1", 83, 31, 16, true, false},
                      PixelCase{"eight_planes", 64, 40, 256, false, false},
                      PixelCase{"eight_planes_byterun1", 320, 400, 256, true, false},
                      PixelCase{"pbm", 64, 9, 256, false, true},
                      PixelCase{"pbm_byterun1", 320, 200, 256, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Ranges ----

TEST(IlbmRanges, EveryChunkKindInFileOrderWithItsOrigin) {
    // The last rate is 2731 x 60 / 16384 = 163860/16384, which is 40965/4096 in lowest terms. The
    // r comes from direction -1 in the CCRT and from the reverse argument in the last CRNG.
    const scene::Scene s = read(small_ilbm(
        {crng(1, 4, 8192, false), ccrt(5, 7, -1, 0, 250000),
         drng(8, 12, 4096, 1, {{9, 255, 0, 0}}, {{8, 12}, {10, 9}, {11, 15}, {12, 8}}), crng(13, 15, 2731, true)},
        10, 11));
    // 8192 CRNG units are 30 steps a second, 4096 are 15; CCRT's 0.25 s a
    // step is 4; the DRNG registers go in their listed order, its colour
    // cell takes no part.
    EXPECT_EQ(ranges_text(s), "CRNG:1,2,3,4@30/1 CCRT:5,6,7@4/1r DRNG:12,9,15,8@15/1 CRNG:13,14,15@40965/4096r ");
    int x = 0;
    int y = 0;
    scene::pixel_shape(s, &x, &y);
    // Cross-multiplied, so that a pair in the ratio 10 to 11 is accepted whatever common factor it
    // carries.
    EXPECT_EQ(x * 11, y * 10) << "the file's aspect is kept";
}

struct ActiveCase {
    const char* name;
    std::vector<Bytes> chunks;
    const char* ranges;
};
void PrintTo(const ActiveCase& c, std::ostream* os) { *os << c.name; }

class WhichRangesCycle : public ::testing::TestWithParam<ActiveCase> {};

TEST_P(WhichRangesCycle, AsTheActiveFlagsSay) {
    EXPECT_EQ(ranges_text(read(small_ilbm(GetParam().chunks))), GetParam().ranges);
}

// The last two crng arguments are the reverse and the active bit. In the first case 5-8 drops out
// for its rate of 0 and 9-9 for its single entry. In the third the first DRNG has flags 0, and the
// second is active but lists one register, so neither appears, while the unflagged CRNG still
// cycles.
INSTANTIATE_TEST_SUITE_P(
    Cases, WhichRangesCycle,
    ::testing::Values(
        // No CRNG range has its active bit: those with a rate and two
        // entries cycle (a reverse bit alone is kept).
        ActiveCase{"no_flag_set_every_moving_range_cycles",
                   {crng(1, 4, 8192, false, false), crng(5, 8, 0, false, false), crng(9, 9, 8192, false, false),
                    crng(10, 12, 4096, true, false)},
                   "CRNG:1,2,3,4@30/1 CRNG:10,11,12@15/1r "},
        // One set: the file marks its ranges, the others stay still.
        ActiveCase{"one_flag_set_only_that_one",
                   {crng(1, 4, 8192, false, false), crng(5, 8, 4096, false, true)}, "CRNG:5,6,7,8@15/1 "},
        // CCRT and DRNG have their own activity and do not count.
        ActiveCase{"ccrt_and_drng_do_not_count",
                   {ccrt(1, 3, 1, 1, 0), crng(5, 8, 4096, false, false),
                    drng(0, 0, 4096, 0, {}, {{0, 9}, {1, 10}}), drng(0, 0, 4096, 1, {}, {{0, 11}})},
                   "CCRT:1,2,3@1/1 CRNG:5,6,7,8@15/1 "},
        ActiveCase{"ccrt_direction_0_is_off", {ccrt(1, 3, 0, 0, 500000)}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- JSON scenes ----

const char* const STRICT = R"({"filename": "x.lbm", "width": 4, "height": 2,
  "colors": [[0, 0, 0], [255, 0, 0], [0, 255, 0], [0, 0, 255], [9, 9, 9], [200, 100, 50]],
  "cycles": [{"reverse": 0, "rate": 8192, "low": 1, "high": 3},
             {"reverse": 2, "rate": 4096, "low": 0, "high": 5, "active": true},
             {"reverse": 1, "rate": 0, "low": 1, "high": 4},
             {"reverse": 0, "rate": 300, "low": 4, "high": 4},
             {"reverse": 3, "rate": 2731, "low": 2, "high": 5},
             {"reverse": 4, "rate": 16384, "low": 0, "high": 2},
             {"reverse": 5, "rate": 100, "low": 3, "high": 5}],
  "palettes": {"dawn": [[1, 2, 3]], "note": "a \"quoted\" ] } string", "n": -1.5e3, "flags": [true, false, null]},
  "pixels": [0, 1, 2, 3, 4, 5, 0, 1]})";

// The same scene as STRICT with bare keys, single quotes, trailing commas and both kinds of
// comment. The two must change together, since the test compares their results. The note string
// holds ] and } so that a reader passing over the palettes has to respect strings instead of just
// counting brackets.
const char* const LITERAL = R"(  {filename:'x.lbm',width:4,height:2,
  colors:[[0,0,0],[255,0,0],[0,255,0],[0,0,255],[9,9,9],[200,100,50],],
  // the cycles as the painter left them
  cycles:[{reverse:0,rate:8192,low:1,high:3},{reverse:2,rate:4096,low:0,high:5,active:true},
          {reverse:1,rate:0,low:1,high:4},{reverse:0,rate:300,low:4,high:4},
          {reverse:3,rate:2731,low:2,high:5},{reverse:4,rate:16384,low:0,high:2},
          {reverse:5,rate:100,low:3,high:5}],
  palettes:{dawn:[[1,2,3]],note:'a \'quoted\' ] } string',n:-1.5e3,flags:[true,false,null]}, /* unused */
  pixels:[0,1,2,3,4,5,0,1],
})";

TEST(JsonScenes, TheThreeSpellingsReadAlike) {
    const std::string call = std::string("CanvasCycle.processImage(") + LITERAL + ");\n";
    // Seven cycles go in and five come out: the one with rate 0 and the one from 4 to 4 are
    // dropped. The rates appear reduced: 8192/280 is 1024/35 and 100/280 is 5/14.
    const scene::Scene strict = read(text_bytes(STRICT));
    EXPECT_EQ(strict.width, 4);
    EXPECT_EQ(strict.height, 2);
    EXPECT_EQ(strict.colours, 6);
    EXPECT_EQ(strict.pixels, (Bytes{0, 1, 2, 3, 4, 5, 0, 1}));
    EXPECT_EQ(strict.palette[5], (scene::Rgb{200, 100, 50}));
    // The rate is rate / 280 steps a second; reverse 0/1 forward, 2
    // reverse, 3 back and forth, 4 and 5 the sine swings; the cycles that
    // cannot move are left out.
    EXPECT_EQ(ranges_text(strict),
              "JSON:1,2,3@1024/35 JSON:0,1,2,3,4,5@512/35r JSON:2,3,4,5@2731/280m2 JSON:0,1,2@2048/35m3 "
              "JSON:3,4,5@5/14m4 ");
    // In turn: the bare literal, a call ending in a semicolon, the call after two comments, strict
    // JSON behind a UTF-8 byte order mark, and a call with spaces inside and no semicolon.
    for (const std::string& text : {std::string(LITERAL), call, "/* a scene */ // of ours\n" + call,
                                    "\xEF\xBB\xBF" + std::string(STRICT),
                                    std::string("\n\t scene ( ") + STRICT + " )"}) {
        const scene::Scene other = read(text_bytes(text));
        EXPECT_EQ(other.pixels, strict.pixels) << text;
        EXPECT_EQ(other.palette, strict.palette) << text;
        EXPECT_EQ(ranges_text(other), ranges_text(strict)) << text;
    }
    // Told by content only: a JSON scene need not be named so, and a still
    // one takes ranges from the command line.
    opening::SceneOptions options;
    std::string error;
    scene::Range given;
    // ASSERT, because the rest of the test would run on a range that was never filled in.
    ASSERT_TRUE(cli::parse_range_option("1-4:2.5:reverse", &given, &error)) << error;
    options.extra_ranges.push_back(given);
    const scene::Scene still = read(text_bytes(R"({width:1,height:1,colors:[[1,2,3],[4,5,6],[7,8,9],[1,1,1],[2,2,2]],pixels:[4]})"), options);
    EXPECT_EQ(ranges_text(still), "--range:1,2,3,4@5/2r ");
    EXPECT_EQ(cli::describe_scene(still).front(), "1 x 1, 5 colours, 1 range");
}

// One rate through every kind of file that carries one: the JSON scenes,
// all three kinds alike, count rate / 280 steps a second; IFF's CRNG and
// DRNG count 16384 as 60.
TEST(RateUnits, EachKindOfFileCountsItsOwn) {
    // The same cycle text goes into all three JSON kinds, so a difference in the result can come
    // only from how that kind counts its rate.
    const auto cycle = [](int rate) { return "cycles:[{low:0,high:1,rate:" + std::to_string(rate) + "}]"; };
    const auto canvas = [&](int rate) {
        return text_bytes("{width:2,height:1,colors:[[0,0,0],[9,9,9]]," + cycle(rate) + ",pixels:[0,1]}");
    };
    // Here the cycle belongs to a named palette that the timeline uses from 0, so the rate must be
    // looked for in the day's palettes; the base picture has no cycles.
    const auto worlds = [&](int rate) {
        return text_bytes("{base:{width:2,height:1,colors:[[0,0,0],[9,9,9]],pixels:[0,1]},"
                          "palettes:{p:{colors:[[0,0,0],[9,9,9]]," + cycle(rate) + "}},timeline:{0:'p'}}");
    };
    // The single palette spans 0 to 86400 seconds, the whole day, and again carries the cycle
    // itself.
    const auto maker = [&](int rate) {
        return text_bytes("{format:{version:2},data:{name:'m',width:2,height:1,pixels:[0,1],"
                          "paletteInfos:[{id:1,name:'p',colors:[[0,0,0],[9,9,9]]," + cycle(rate) + "}],"
                          "modes:[{id:1,name:'m',modePaletteInfos:[{id:1,paletteId:1,startSeconds:0,endSeconds:86400}]}]}}");
    };
    const auto crng_file = [](int rate) { return small_ilbm({crng(0, 1, rate, false)}); };
    const auto drng_file = [](int rate) { return small_ilbm({drng(0, 1, rate, 1, {}, {{0, 0}, {1, 1}})}); };
    struct Case {
        const char* kind;
        std::function<Bytes(int)> file;
        bool of_the_day;  // the rate is a palette of the day's, not the scene's
        int rate;
        scene::Fraction steps_a_second;
    };
    // 2800 / 280 is 10 and 16384 / 280 reduces to 2048/35. In the IFF kinds 2800 x 60 / 16384 is
    // 168000/16384, which reduces by 64 to 2625/256.
    const Case cases[] = {
        {"Canvas Cycle", canvas, false, 2800, {10, 1}},     {"Canvas Cycle", canvas, false, 16384, {2048, 35}},
        {"worlds", worlds, true, 2800, {10, 1}},            {"worlds", worlds, true, 16384, {2048, 35}},
        {"Maker", maker, true, 2800, {10, 1}},              {"Maker", maker, true, 16384, {2048, 35}},
        {"CRNG", crng_file, false, 2800, {2625, 256}},      {"CRNG", crng_file, false, 16384, {60, 1}},
        {"DRNG", drng_file, false, 2800, {2625, 256}},      {"DRNG", drng_file, false, 16384, {60, 1}},
    };
    for (const Case& c : cases) {
        const scene::Scene s = read(c.file(c.rate));
        // A scene read without a day yields an empty list, so the size check below fails with a
        // message where a dereference would crash. As one branch is a temporary, the whole
        // expression is a copy, kept alive by the reference.
        const std::vector<scene::Range>& ranges =
            c.of_the_day ? (s.day ? s.day->palettes.at(0).ranges : std::vector<scene::Range>{}) : s.ranges;
        ASSERT_EQ(ranges.size(), 1u) << c.kind << " at " << c.rate;
        EXPECT_TRUE(ranges[0].rate == c.steps_a_second)
            << c.kind << " at " << c.rate << ": " << ranges[0].rate.num << "/" << ranges[0].rate.den;
    }
}

// GIF and PNG pictures are still, as Pillow wrote them, unless ranges are
// given; a full-colour one is reduced to the colours it uses.
TEST(OtherPictures, AreStillUnlessRangesAreGiven) {
    if (!have_tools()) GTEST_SKIP() << "Pillow is missing";
    const std::string dir = process::temp_dir();
    const Source source = pattern(40, 30, 4, 5);
    opening::SceneOptions options;
    std::string error;
    scene::Range given;
    ASSERT_TRUE(cli::parse_range_option("1-3:12", &given, &error)) << error;
    options.extra_ranges.push_back(given);
    // The first two formats carry a palette; png-rgb has none, so the reader has to build one from
    // the pixels.
    for (const char* format : {"gif", "png", "png-rgb"}) {
        const Bytes file = fixture::read_file(pillow_encode(source, format, dir + "/in." + format));
        const scene::Scene still = read(file);
        EXPECT_TRUE(still.ranges.empty()) << format;
        // This must stop the test on a mismatch, since the loop indexes both pixel lists by the
        // same p.
        ASSERT_EQ(still.pixels.size(), source.pixels.size()) << format;
        for (size_t p = 0; p < still.pixels.size(); ++p) {
            // Compared by colour, because the encoder or the reduction may number the palette
            // differently from the source.
            const scene::Rgb& c = still.palette[still.pixels[p]];
            const Colour& want = source.palette[source.pixels[p]];
            ASSERT_EQ((Colour{c.r, c.g, c.b}), want) << format << " pixel " << p;
        }
        EXPECT_EQ(ranges_text(read(file, options)), "--range:1,2,3@12/1 ") << format;
    }
}

// The fuzzer's seeds are scenes of every kind the readers take.
TEST(Seeds, EveryOneReadsWithItsRanges) {
    for (const char* name : {"scene.json", "scene_literal.js", "scene_call.js", "drng.lbm", "crng_flag_zero.lbm"}) {
        const scene::Scene s = read(fixture::read_file(std::string(SEED_DIR) + "/" + name));
        // Only the number of ranges is checked, so a seed added to this list needs at least two
        // that are kept.
        EXPECT_GE(s.ranges.size(), 2u) << name;
    }
}

// ---- Bad input: one line, refused ----

struct BadCase {
    // make is a function, so the bytes are built when the case runs and not while the tests are
    // being registered. message is only a part of the expected text; the wording around it may
    // change freely.
    const char* name;
    std::function<Bytes()> make;
    const char* message;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadScene : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadScene, IsRefusedWithOneLine) {
    const BadCase& c = GetParam();
    const Bytes bytes = c.make();
    try {
        // Returning normally is the failure here. Only FormatError is caught, so an exception of
        // another type also fails the case instead of passing as a refusal.
        read(bytes);
        FAIL() << "read without complaint";
    } catch (const formats::FormatError& error) {
        const std::string what = error.what();
        EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
}

Bytes json(const std::string& text) { return text_bytes(text); }

// Leaves 5 of the BODY's 16 bytes and corrects both the chunk's length, four bytes before its
// data, and the FORM's. With the lengths consistent, the refusal has to come from the picture
// running short and not from a chunk passing the end of the file. The parameter is a copy, so the
// caller's bytes stay as they were.
Bytes with_body_cut(Bytes ilbm) {
    const size_t body = find_chunk(ilbm, "BODY");
    ilbm.resize(body + 5);
    put_be32(ilbm, body - 4, 5);
    put_be32(ilbm, 4, static_cast<uint32_t>(ilbm.size() - 8));
    return ilbm;
}

// 65535 is the largest size the 16-bit fields can hold. The BODY keeps its 16 bytes, yet the case
// expects the complaint about the size, so that check must come before the one for missing pixel
// data.
Bytes huge_bmhd() {
    Bytes b = small_ilbm({});
    const size_t at = find_chunk(b, "BMHD");
    set_be16(b, at, 65535);
    set_be16(b, at + 2, 65535);
    return b;
}

// The cases go from broken chunks through ranges and pixels that do not fit the palette to JSON
// values and JSON syntax. Several sit just past a limit: pixel 256 for a byte, reverse 6 after the
// motions 0 to 5, and rate 16777217, one above 2^24.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadScene,
    ::testing::Values(
        BadCase{"truncated_crng", [] { return small_ilbm({chunk("CRNG", {0, 0, 0x20, 0, 0, 1})}); },
                "the CRNG chunk is truncated (6 of 8 bytes)"},
        BadCase{"truncated_ccrt", [] { return small_ilbm({chunk("CCRT", Bytes(10, 1))}); },
                "the CCRT chunk is truncated"},
        BadCase{"truncated_drng", [] { return small_ilbm({chunk("DRNG", {1, 2, 3})}); },
                "the DRNG chunk is truncated"},
        BadCase{"drng_counts_past_the_chunk",
                [] {
                    Bytes d = drng(0, 4, 4096, 1, {}, {{0, 1}, {1, 2}});
                    // The chunk's own tag and length take 8 bytes, and the register count is byte
                    // 7 of the data. Three cells would need 8 + 3 x 2 = 14 bytes, while the two
                    // present make 12.
                    d[8 + 7] = 3;  // three register cells said, two there
                    return small_ilbm({d});
                },
                "the DRNG chunk lists 0 colour and 3 register cells in 12 bytes (14 needed)"},
        BadCase{"drng_register_past_the_palette",
                [] { return small_ilbm({drng(0, 1, 4096, 1, {}, {{0, 2}, {1, 40}})}); },
                "the DRNG range listing register 40 lies past the 16-colour CMAP"},
        BadCase{"crng_past_the_palette", [] { return small_ilbm({crng(10, 40, 4096, false)}); },
                "the CRNG range 10-40 lies past the 16-colour CMAP"},
        BadCase{"body_too_short", [] { return with_body_cut(small_ilbm({})); }, "BODY ends before the picture does"},
        BadCase{"chunk_past_the_form",
                [] {
                    Bytes b = small_ilbm({});
                    // The length field lies just before the chunk's data. Only this one is raised,
                    // far beyond the small file, while the FORM's length stays right.
                    put_be32(b, find_chunk(b, "CMAP") - 4, 100000);
                    return b;
                },
                "the CMAP chunk runs past the end of the file"},
        BadCase{"huge_ilbm", huge_bmhd, "too large (65535 x 65535)"},
        BadCase{"json_pixels_missing", [] { return json("{width:3,height:2,colors:[[1,2,3]],pixels:[0,0,0,0,0]}"); },
                "holds 5 pixels, not 3 x 2 = 6"},
        BadCase{"json_no_pixels", [] { return json("{width:3,height:2,colors:[[1,2,3]]}"); }, "has no pixels"},
        BadCase{"json_pixel_past_the_colours",
                [] { return json("{width:2,height:1,colors:[[1,2,3],[4,5,6]],pixels:[1,7]}"); },
                "a pixel uses colour 7, but the colors list has only 2 colours"},
        BadCase{"json_pixel_past_a_byte", [] { return json("{width:2,height:1,colors:[[1,2,3]],pixels:[0,256]}"); },
                "a pixel 256 is not in 0..255"},
        BadCase{"json_huge_width",
                [] { return json("{width:100000000,height:100000000,colors:[[1,2,3]],pixels:[]}"); },
                "too large (100000000 x 100000000)"},
        BadCase{"json_width_of_0", [] { return json("{width:0,height:5,colors:[[1,2,3]],pixels:[]}"); },
                "0 x 5 pixels"},
        BadCase{"json_cycle_past_the_colours",
                [] { return json("{width:1,height:1,colors:[[1,2,3],[1,2,3]],cycles:[{low:0,high:9,rate:10}],pixels:[0]}"); },
                "the JSON range 0-9 lies past the 2-colour colors list"},
        BadCase{"json_unknown_motion",
                [] { return json("{width:1,height:1,colors:[[1,2,3],[1,2,3]],cycles:[{low:0,high:1,rate:10,reverse:6}],pixels:[0]}"); },
                "moves by reverse 6"},
        // A rate above 2^24 (59918.6 steps a second) is refused: the
        // stepping is exact up to there.
        BadCase{"json_rate_too_fast",
                [] { return json("{width:1,height:1,colors:[[1,2,3],[1,2,3]],cycles:[{low:0,high:1,rate:16777217}],pixels:[0]}"); },
                "has rate 16777217; at most 16777216 (59918.6 steps a second)"},
        BadCase{"json_string_never_ends", [] { return json("{width:1,height:1,name:'abc"); }, "a string that never ends"},
        BadCase{"json_deep_nesting", [] { return json("{x:" + std::string(5000, '[')); }, "nested more than"},
        BadCase{"json_fraction_for_a_size", [] { return json("{width:1.5}"); }, "width is not a whole number"},
        BadCase{"json_call_not_closed", [] { return json("f({width:1,height:1,colors:[[1,2,3]],pixels:[0]}"); },
                "expected ')' closing the call"},
        BadCase{"json_more_after", [] { return json("{width:1,height:1,colors:[[1,2,3]],pixels:[0]} {}"); },
                "more after the scene's object"},
        BadCase{"not_a_scene", [] { return json("hello there"); }, "not a scene this program reads"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
