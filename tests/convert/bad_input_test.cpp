// SPDX-License-Identifier: MIT
// Bad input, taken names and full disks: one line, status 1, nothing left
// behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/convert/convert_support.h"
#include "tests/support/fixture.h"
#include "formats/source_image.h"

namespace fs = std::filesystem;
using namespace convert_test;

namespace {

using Bytes = std::vector<uint8_t>;

// Checks that the converter fails cleanly: damaged or unsupported pictures, taken output names,
// size-limited writes and bad arguments must each end with status 1, a message and no new output.
// Small builders make the ILBM and BMP bytes, and a table of BadCase entries feeds them to one
// parameterised test, which runs the program as a child process in a directory of its own. The
// makers are called inside the test body, after have_tools, because many of them run external
// encoders. The remaining tests cover the help text, the manual page and the installed program,
// and one calls the ILBM reader in process to compare decoded pixels.
int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Directory iteration has no fixed order, so the names are sorted to make the result comparable
// with a literal list. Dangling links and dot files are listed too, which a check on one expected
// name would miss.
std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Writes v high byte first, as IFF stores its numbers: 320 becomes 1, 64. Bits above the low 16
// are dropped, and both at and at + 1 must lie inside b.
void set_be16(Bytes& b, size_t at, int v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}

// A small ILBM of 16 colours (4 planes) from netpbm, and the pieces of it
// the cases below break.
Bytes small_ilbm(bool compress) {
    // 32 pixels take 4 bytes per plane row, so the unpacked body is 8 rows x 4 planes x 4 bytes =
    // 128 bytes. The fixed seed makes the picture the same at each call.
    const std::string dir = process::temp_dir();
    return ilbm_from_netpbm(pattern(32, 8, 16, 2), compress, dir);
}

// A hand-made ILBM: BMHD, CMAP of colours entries, and a BODY as given.
Bytes made_ilbm(int width, int height, int planes, int compression, int colours, const Bytes& body,
                const Bytes& extra = {}) {
    // All 20 header bytes start at zero, so fields not set below stay zero, among them the masking
    // byte at 9: these pictures have no mask plane.
    Bytes bmhd(20, 0);
    set_be16(bmhd, 0, width);
    set_be16(bmhd, 2, height);
    bmhd[8] = static_cast<uint8_t>(planes);
    bmhd[10] = static_cast<uint8_t>(compression);
    // The four zeros hold the place of the FORM length, which is known only once the chunks are
    // appended.
    Bytes form = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'I', 'L', 'B', 'M'};
    // extra lands between CMAP and BODY; when it is left empty nothing is added. The
    // truncated_bmhd case uses it to put a second, 10-byte BMHD after the good one. All palette
    // entries are the same grey, since these cases are about structure and not about colour.
    for (const Bytes& c : {chunk("BMHD", bmhd), chunk("CMAP", Bytes(3 * colours, 0x80)), extra, chunk("BODY", body)}) {
        append(form, c);
    }
    // A FORM length leaves out its own 8 bytes, the FORM code and the length field. It must be
    // written last, or it would not cover the chunks.
    put_be32(form, 4, static_cast<uint32_t>(form.size() - 8));
    return form;
}

// A hand-made 8-bit BMP of width x height with the given compression and
// pixel data.
Bytes made_bmp(int width, int height, int compression, const Bytes& data) {
    // 54 bytes are the 14-byte file header and the 40-byte info header; 1024 are 256 palette
    // entries of 4 bytes, left black. A colour count of zero in the header stands for the full
    // 256.
    Bytes b(54 + 1024, 0);
    b[0] = 'B';
    b[1] = 'M';
    auto le32 = [&](size_t at, uint32_t v) {
        // BMP numbers are little-endian, so the low byte goes first, the reverse of set_be16 and
        // put_be32.
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // The offset of the pixel data, 1078, directly after the palette, which is where data is
    // appended below.
    le32(10, 54 + 1024);
    le32(14, 40);
    le32(18, static_cast<uint32_t>(width));
    le32(22, static_cast<uint32_t>(height));
    // One plane, then 8 bits per pixel. Both fields are 16 bits wide, and their high bytes are
    // already zero.
    b[26] = 1;
    b[28] = 8;
    // 0 means plain rows, each padded to 4 bytes; 1 means RLE8, where data is read as pairs of
    // count and value with 0 as the escape.
    le32(30, static_cast<uint32_t>(compression));
    append(b, data);
    return b;
}

// Keeps the first size bytes. Not vector::resize: GCC 12 at -O3 with the
// sanitizers inlines the growing half of it, which a cut never takes, into
// a fill it wrongly takes to be of a negative size (-Wstringop-overflow),
// a known false positive of that compiler.
void cut_to(Bytes& bytes, size_t size) { bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(size), bytes.end()); }

struct BadCase {
    // Also the test's name suffix, so it has to be unique in the table and made of letters, digits
    // and underscores, as GoogleTest requires.
    const char* name;
    // A callable and not ready bytes: the table is built even when the encoders are missing, and
    // nothing external may run before the test has had its chance to skip.
    std::function<Bytes()> make;
    const char* message;  // part of the one line
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadInput, OneLineStatusOneAndNoOutput) {
    if (!have_tools()) {
        GTEST_SKIP() << "ppmtoilbm is missing";
    }
    const BadCase& c = GetParam();
    const std::string dir = process::temp_dir();
    // A maker that needs working files takes a temp_dir of its own; pillow_encode, for one, leaves
    // a .raw file beside its picture. Were these put in dir, the listing check at the end would
    // fail.
    fixture::write_file(dir + "/in", c.make());
    const auto result = run_convert({dir + "/in", dir + "/out.bmp"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // Counts newlines, so a message without its closing newline gives 0 and fails just as a
    // message of two lines does.
    EXPECT_EQ(lines(result.err), 1) << result.err;
    // The program's name, then the file's.
    EXPECT_EQ(result.err.rfind("tintwave-convert: " + dir + "/in: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // Compares the whole directory rather than looking for out.bmp, so a temporary file left under
    // another name is caught as well.
    EXPECT_EQ(listing(dir), std::vector<std::string>{"in"});
}

Bytes with_bmhd(Bytes ilbm, size_t offset, int value16) {
    // find_chunk gives the start of the chunk's data, with the length 4 bytes and the code 8 bytes
    // before it. Offset 0 is the width, 2 the height, and 8 covers the plane count and the masking
    // byte together: 24 << 8 sets 24 planes and masking 0.
    set_be16(ilbm, find_chunk(ilbm, "BMHD") + offset, value16);
    return ilbm;
}

const Bytes ROW_OF_4 = {3, 1, 2, 3, 4};  // one literal run of 4 bytes

// Sizes here are chosen to miss by a little. One plane of 16 pixels is 2 bytes a row, so control
// byte -5 (6 copies) and ROW_OF_4 both overrun it. The 16 x 4 picture of 4 planes needs 32 body
// bytes and gets 30. In the short-palette case only the highest of 4 planes is set, giving index
// 8, while 8 colours end at index 7. The BMP runs are laid against rows of 4 pixels: {10, 7} is
// ten pixels of colour 7, and {4, 7} fits but no 0, 1 end mark follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        BadCase{"truncated_file", [] { Bytes b = small_ilbm(true); cut_to(b, b.size() - 20); return b; },
                "FORM chunk runs past the end"},
        BadCase{"truncated_chunk_header",
                [] {
                    Bytes b = small_ilbm(true);
                    // Five spare bytes are fewer than the 8 a chunk header takes.
                    b.resize(b.size() + 5, 0);
                    // The FORM length is raised to take in the spare bytes; otherwise they would
                    // lie outside the FORM and not be read as the start of a chunk.
                    put_be32(b, 4, static_cast<uint32_t>(b.size() - 8));
                    return b;
                },
                "truncated chunk header"},
        BadCase{"chunk_past_the_end",
                [] { Bytes b = small_ilbm(true); put_be32(b, find_chunk(b, "CMAP") - 4, 100000); return b; },
                "CMAP chunk runs past the end"},
        BadCase{"chunk_code_with_control_bytes",
                [] {
                    Bytes b = small_ilbm(true);
                    const size_t cmap = find_chunk(b, "CMAP");
                    // cmap - 8 is the C, so cmap - 6 is the A. The newline put there must come out
                    // as a question mark, or the report would break into two lines.
                    b[cmap - 6] = '\n';
                    // The oversized length is what makes the reader name the chunk, and so print
                    // the altered code.
                    put_be32(b, cmap - 4, 100000);
                    return b;
                },
                "the CM?P chunk runs past the end"},
        BadCase{"truncated_bmhd", [] { return made_ilbm(16, 1, 1, 0, 2, Bytes(2, 0), chunk("BMHD", Bytes(10, 0))); },
                "BMHD chunk is truncated"},
        BadCase{"body_too_short", [] { return made_ilbm(16, 4, 4, 0, 16, Bytes(30, 0)); }, "BODY ends before"},
        BadCase{"compressed_body_too_short",
                [] {
                    Bytes b = small_ilbm(true);
                    const size_t body = find_chunk(b, "BODY");
                    cut_to(b, body + 10);
                    // Both lengths are mended after the cut, so the container is consistent and
                    // the failure has to come from unpacking: 10 packed bytes do not fill the 128
                    // the picture needs.
                    put_be32(b, body - 4, 10);
                    put_be32(b, 4, static_cast<uint32_t>(b.size() - 8));
                    return b;
                },
                "BODY ends before"},
        BadCase{"run_overruns_its_row", [] { return made_ilbm(16, 1, 1, 1, 2, {static_cast<uint8_t>(-5), 0}); },
                "overruns its row"},
        BadCase{"literal_overruns_its_row", [] { return made_ilbm(16, 1, 1, 1, 2, ROW_OF_4); }, "overruns its row"},
        BadCase{"nine_planes", [] { return made_ilbm(16, 1, 9, 0, 256, Bytes(18, 0)); }, "9 planes"},
        BadCase{"twenty_four_planes", [] { return with_bmhd(small_ilbm(false), 8, 24 << 8); }, "24 planes"},
        BadCase{"zero_planes", [] { return made_ilbm(16, 1, 0, 0, 2, Bytes(2, 0)); }, "0 planes"},
        BadCase{"zero_width", [] { return with_bmhd(small_ilbm(true), 0, 0); }, "no pixels"},
        BadCase{"zero_height", [] { return with_bmhd(small_ilbm(true), 2, 0); }, "no pixels"},
        BadCase{"huge", [] { return made_ilbm(65535, 65535, 8, 1, 256, Bytes(16, 0)); }, "too large"},
        BadCase{"cmap_shorter_than_the_pixels_need",
                [] { return made_ilbm(16, 1, 4, 0, 8, {0, 0, 0, 0, 0, 0, 0xFF, 0xFF}); }, "only 8 colours"},
        BadCase{"no_cmap",
                [] { Bytes b = small_ilbm(true); std::memcpy(&b[find_chunk(b, "CMAP") - 8], "XXXX", 4); return b; },
                "CMAP chunk is missing"},
        BadCase{"ham", [] { return made_ilbm(16, 1, 6, 0, 16, Bytes(12, 0), chunk("CAMG", {0, 0, 0x08, 0})); },
                "HAM picture"},
        BadCase{"extra_half_brite",
                [] { return made_ilbm(16, 1, 6, 0, 32, Bytes(12, 0), chunk("CAMG", {0, 0, 0, 0x80})); },
                "extra-half-brite"},
        BadCase{"other_iff", [] { Bytes b = small_ilbm(true); std::memcpy(&b[8], "ANIM", 4); return b; },
                "not ILBM or PBM"},
        BadCase{"bmp_rle_runs_off_the_bitmap", [] { return made_bmp(4, 2, 1, {10, 7, 0, 1}); },
                "runs off the bitmap"},
        BadCase{"bmp_rle_delta_off_the_bitmap", [] { return made_bmp(4, 2, 1, {0, 2, 9, 0, 0, 1}); },
                "runs off the bitmap"},
        BadCase{"bmp_rle_literal_off_the_row", [] { return made_bmp(4, 2, 1, {0, 6, 1, 2, 3, 4, 5, 6, 0, 1}); },
                "runs off the bitmap"},
        BadCase{"bmp_rle_without_end", [] { return made_bmp(4, 2, 1, {4, 7}); }, "ends before its end-of-bitmap"},
        BadCase{"bmp_rows_short", [] { return made_bmp(4, 2, 0, Bytes(6, 0)); }, "pixel rows run past the end"},
        BadCase{"bmp_huge", [] { return made_bmp(30000, 30000, 0, Bytes(16, 0)); }, "too large"},
        BadCase{"bmp_24_bit",
                [] { Bytes b = made_bmp(4, 2, 0, Bytes(32, 0)); b[28] = 24; return b; }, "24-bit BMP"},
        BadCase{"png_truncated",
                [] {
                    const std::string dir = process::temp_dir();
                    Bytes b = fixture::read_file(pillow_encode(pattern(40, 30, 16, 1), "png", dir + "/p.png"));
                    // The front half keeps the signature, so the file is still recognised as a PNG
                    // and the error carries that prefix.
                    cut_to(b, b.size() / 2);
                    return b;
                },
                "PNG:"},
        BadCase{"gif_truncated",
                [] {
                    const std::string dir = process::temp_dir();
                    Bytes b = fixture::read_file(pillow_encode(pattern(40, 30, 16, 1), "gif", dir + "/p.gif"));
                    // As with the PNG, the signature survives and the loss shows only while
                    // decoding.
                    cut_to(b, b.size() / 2);
                    return b;
                },
                "GIF:"},
        BadCase{"not_a_picture", [] { return Bytes{'h', 'e', 'l', 'l', 'o', '\n'}; }, "not a picture"},
        BadCase{"empty", [] { return Bytes{}; }, "not a picture"}),
    [](const auto& info) { return std::string(info.param.name); });

// A good input for the cases about the command line and the output.
std::string good_input(const std::string& dir) {
    // The picture has 16 colours, which the --range cases of the command line rely on in their
    // expected messages. Calling this runs ppmtoilbm, so a test must check have_tools first.
    fixture::write_file(dir + "/in.lbm", insert_before_body(small_ilbm(true), crng(2, 9, 2731, false)));
    return dir + "/in.lbm";
}

TEST(Output, AnExistingNameIsNeverOverwritten) {
    if (!have_tools()) GTEST_SKIP();
    const std::string dir = process::temp_dir();
    const std::string input = good_input(dir);
    fixture::write_file(dir + "/out.bmp", {'k', 'e', 'e', 'p'});
    // A link to nothing looks free to a check that follows links, while opening it for writing
    // would create its target. The name is taken all the same and must be refused.
    fs::create_symlink(dir + "/nowhere", dir + "/dangling.bmp");
    for (const char* name : {"out.bmp", "dangling.bmp"}) {
        const auto result = run_convert({input, dir + "/" + name});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "tintwave-convert: " + dir + "/" + name + ": the file already exists\n");
    }
    EXPECT_EQ(fixture::read_file(dir + "/out.bmp"), (Bytes{'k', 'e', 'e', 'p'}));
    // If the target existed now, the program would have written through the link.
    EXPECT_FALSE(fs::exists(dir + "/nowhere"));
}

TEST(Output, AFullDiskLeavesNoPartialFile) {
    if (!have_tools()) GTEST_SKIP();
    const std::string dir = process::temp_dir();
    const std::string input = good_input(dir);
    // The limits stop the write before its first byte, early on, and one byte short of the whole
    // file, where a failure may surface only when buffered data is flushed.
    for (long limit : {0L, 1000L, 129077L}) {
        const auto result = process::run({.argv = {CONVERT_BINARY, input, dir + "/out.bmp"}, .file_size_limit = limit});
        EXPECT_EQ(result.status, 1) << limit;
        EXPECT_EQ(result.err, "tintwave-convert: " + dir + "/out.bmp: write failed, disk full?\n") << limit;
        // The next turn uses the same name, so a leftover would also turn its error into the one
        // for an existing file.
        EXPECT_FALSE(fs::exists(dir + "/out.bmp")) << limit;
    }
    // 129078 is 54 header bytes, 1024 of palette and 320 x 400 = 128000 pixels. Exactly that much
    // must be enough, which shows the last failing limit really was one byte short.
    const auto fits = process::run({.argv = {CONVERT_BINARY, input, dir + "/out.bmp"}, .file_size_limit = 129078});
    EXPECT_EQ(fits.status, 0) << fits.err;
    EXPECT_EQ(fs::file_size(dir + "/out.bmp"), 129078u);
}

TEST(CommandLine, UsageOptionsAndTheirErrors) {
    if (!have_tools()) GTEST_SKIP();
    const auto help = run_convert({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind from position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(help.out.rfind("Usage: tintwave-convert [options] INPUT OUTPUT\n", 0), 0u) << help.out;
    for (const char* option : {"--range A-B", "--loop", "--no-loop", "--reverse", "--help"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }

    const std::string dir = process::temp_dir();
    const std::string input = good_input(dir);
    // Each message is a fragment looked for anywhere in the error text. 5-256 fails as an index,
    // since palette indices end at 255, while 0-16 is well formed and fails against the picture,
    // whose last index is 15.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "Usage: tintwave-convert"},
        {{input}, "Usage: tintwave-convert"},
        {{"--range", "5", input, dir + "/out.bmp"}, "tintwave-convert: --range needs two palette indices"},
        {{"--range", "+5-9", input, dir + "/out.bmp"}, "--range needs two palette indices"},
        {{"--range", "5-256", input, dir + "/out.bmp"}, "--range needs two palette indices"},
        {{"--range", "9-3", input, dir + "/out.bmp"}, "does not lie in the picture's 16-colour palette"},
        {{"--range", "0-16", input, dir + "/out.bmp"}, "does not lie in the picture's 16-colour palette"},
        {{"--range"}, "--range needs"},
        {{"--fast", input, dir + "/out.bmp"}, "unknown option --fast"},
        {{dir + "/missing.lbm", dir + "/out.bmp"}, "tintwave-convert: cannot open"},
        {{dir, dir + "/out.bmp"}, "cannot open"},
    };
    for (const auto& c : cases) {
        const auto result = run_convert(c.args);
        EXPECT_EQ(result.status, 1) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(dir + "/out.bmp"));
    }
}

TEST(ManualPage, DocumentsEveryOptionAndRendersCleanly) {
    std::ifstream in(MANUAL_PAGE);
    std::stringstream page;
    page << in.rdbuf();
    // In the page's source a literal minus is written as backslash and minus, hence the escaped
    // form of no-loop.
    for (const char* option : {"range", "loop", "no\\-loop", "reverse", "help", "the file already exists"}) {
        EXPECT_NE(page.str().find(option), std::string::npos) << option;
    }
    // CMake's find_program leaves a value ending in NOTFOUND when it finds nothing. The test comes
    // after the option checks, so those run even without groff.
    if (std::string(GROFF).empty() || std::string(GROFF).find("NOTFOUND") != std::string::npos) {
        GTEST_SKIP() << "groff is not installed";
    }
    // -z drops the formatted text and -ww turns on all warnings, so anything on the error stream
    // is a complaint about the page.
    const auto result = process::run({.argv = {GROFF, "-man", "-Tutf8", "-ww", "-z", MANUAL_PAGE}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

}  // namespace

namespace {

// What netpbm does not write: a mask plane, and chunky PBM rows of odd
// width, packed with ByteRun1. The reader must take the planes below the
// mask and the bytes before each row's pad byte.
TEST(IlbmReader, SkipsTheMaskPlaneAndThePbmRowPad) {
    // 16 x 2, two planes and a mask: row 0 colours 1 and 2 in halves, row 1
    // colour 3; every mask bit set.
    Bytes bmhd(20, 0);
    bmhd[1] = 16;
    bmhd[3] = 2;
    bmhd[8] = 2;  // planes
    bmhd[9] = 1;  // masking: a mask plane
    // In row 0 the left 8 pixels have only plane 0 set, giving colour 1, and the right 8 only
    // plane 1, giving colour 2. If the mask were read as a third plane it would add 4, and 1, 2
    // and 3 would come out as 5, 6 and 7.
    const Bytes ilbm_body = {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF,   // row 0: plane 0, plane 1, mask
                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // row 1
    Bytes form = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'I', 'L', 'B', 'M'};
    for (const Bytes& c : {chunk("BMHD", bmhd), chunk("CMAP", Bytes(12, 9)), chunk("BODY", ilbm_body)}) {
        append(form, c);
    }
    put_be32(form, 4, static_cast<uint32_t>(form.size() - 8));
    const formats::SourceImage planar = formats::read_ilbm(form.data(), form.size());
    Bytes expected(32, 3);
    std::fill(expected.begin(), expected.begin() + 8, 1);
    std::fill(expected.begin() + 8, expected.begin() + 16, 2);
    EXPECT_EQ(planar.pixels, expected);

    // 3 x 2 chunky, ByteRun1: a literal row (with its pad byte) and a run.
    Bytes pbm_header(20, 0);
    pbm_header[1] = 3;
    pbm_header[3] = 2;
    pbm_header[8] = 8;
    pbm_header[10] = 1;
    // A row of 3 pixels is stored as 4 bytes. Control byte 3 copies the next 4 bytes, 99 being the
    // pad; -3 repeats the value 4 four times, and the last copy is the pad.
    const Bytes pbm_body = {3, 5, 6, 7, 99, static_cast<uint8_t>(-3), 4};
    Bytes pbm = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'P', 'B', 'M', ' '};
    // With 100 palette entries the pad value 99 is a valid index too, so a pad wrongly kept shows
    // up in the pixel comparison.
    for (const Bytes& c : {chunk("BMHD", pbm_header), chunk("CMAP", Bytes(3 * 100, 1)), chunk("BODY", pbm_body)}) {
        append(pbm, c);
    }
    put_be32(pbm, 4, static_cast<uint32_t>(pbm.size() - 8));
    const formats::SourceImage chunky = formats::read_ilbm(pbm.data(), pbm.size());
    EXPECT_EQ(chunky.pixels, (Bytes{5, 6, 7, 4, 4, 4}));
}

TEST(Install, PutsTheProgramAndItsManualPageInPlace) {
    const std::string prefix = process::temp_dir();
    const auto install = process::run({.argv = {CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix},
                                       .timeout_s = 60});
    // Stops the test here on failure, since the steps below run the program from the new prefix.
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    EXPECT_TRUE(fs::exists(prefix + "/share/man/man1/tintwave-convert.1"));
    const auto help = process::run({.argv = {prefix + "/bin/tintwave-convert", "--help"}});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: tintwave-convert", 0), 0u);
}

}  // namespace
