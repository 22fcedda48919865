// SPDX-License-Identifier: MIT
// The IFF writer byte for byte: its ByteRun1 packing at its limits, and
// unpacked again both ways; every chunk's layout, PBM row padding, the pictures it refuses; and write_test_ilbm
// writing the same bytes from a text description, or refusing one cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "tests/scenes/iff_check.h"
#include "tests/support/fixture.h"
#include "tests/support/process.h"
#include "formats/byte_run1.h"
#include "formats/source_image.h"
#include "samples/iff_writer.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes repeat(uint8_t value, size_t count) { return Bytes(count, value); }
// Values wrap past 255, so neighbours differ at any count and the packer finds no run in them.
Bytes counting(size_t count, uint8_t from = 0) {
    Bytes out;
    for (size_t i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(from + i));
    return out;
}
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Unpacks ByteRun1, checking every count byte on the way: no 128 (which
// packers must not write), no run past the input.
Bytes unpack(const Bytes& packed, std::string* fault) {
    // On a fault the bytes unpacked so far are returned. *fault is written only then, so the
    // caller must pass an empty string to tell success from failure.
    Bytes out;
    for (size_t at = 0; at < packed.size();) {
        // The count byte is signed: 0x02 is 2, 0x81 is -127, 0xFF is -1.
        const int n = static_cast<int8_t>(packed[at++]);
        if (n == -128) {
            *fault = "count byte 128";
            return out;
        }
        // From 0 up, n + 1 literal bytes follow; below 0, the next byte stands for 1 - n copies.
        // So 0x02 copies 3 bytes, 0xFE repeats one 3 times and 0x81 repeats it 128 times.
        const size_t count = n >= 0 ? n + 1 : 1 - n;
        // at is already past the count byte. A literal needs all its bytes in the input, a run
        // just one however long it is.
        if (at + (n >= 0 ? count : 1) > packed.size()) {
            *fault = "a run past the end";
            return out;
        }
        if (n >= 0) {
            out.insert(out.end(), packed.begin() + static_cast<long>(at), packed.begin() + static_cast<long>(at + count));
            at += count;
        } else {
            out.insert(out.end(), count, packed[at++]);
        }
    }
    return out;
}

// Packs one row by itself into a fresh buffer, so the result holds no bytes of other rows.
Bytes pack(const Bytes& row) {
    Bytes out;
    formats::pack_byte_run1(row.data(), row.size(), out);
    return out;
}

TEST(ByteRun1, PacksRunsAndLiteralsAtTheirLimits) {
    struct Case {
        const char* name;
        Bytes row;
        Bytes packed;
    };
    // One count byte covers at most 128 bytes, so longer rows show how the rest is coded: 129
    // leaves a literal of one (0x00), 130 a pair (0xFF), and the 200 at the row's end splits into
    // 128 and 72 (0xB9 is -71). A pair inside a literal stays there because splitting 1 2 2 3
    // would take 6 bytes instead of 5. Where a pair straddles the limit, its first byte fills the
    // literal and its second starts a new one.
    const Case cases[] = {
        {"empty row", {}, {}},
        {"one byte", {7}, {0x00, 7}},
        {"a pair alone", {7, 7}, {0xFF, 7}},
        {"three different", {1, 2, 3}, {0x02, 1, 2, 3}},
        {"run of 3", repeat(5, 3), {0xFE, 5}},
        {"run of 128", repeat(5, 128), {0x81, 5}},
        {"run of 129", repeat(5, 129), {0x81, 5, 0x00, 5}},
        {"run of 130", repeat(5, 130), {0x81, 5, 0xFF, 5}},
        {"run of 257", repeat(5, 257), {0x81, 5, 0x81, 5, 0x00, 5}},
        {"literal of 128", counting(128), join({{0x7F}, counting(128)})},
        {"literal of 129", counting(129), join({{0x7F}, counting(128), {0x00, 128}})},
        {"a pair inside a literal stays in it", {1, 2, 2, 3}, {0x03, 1, 2, 2, 3}},
        {"a pair before a literal", {2, 2, 3}, {0xFF, 2, 0x00, 3}},
        {"a run between literals", {1, 5, 5, 5, 2}, {0x00, 1, 0xFE, 5, 0x00, 2}},
        {"a pair that crosses the literal's limit", join({counting(127), {200, 200}}),
         join({{0x7F}, counting(127), {200, 0x00, 200}})},
        {"a run at the row's end", join({{9}, repeat(4, 200)}), {0x00, 9, 0x81, 4, 0xB9, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pack(c.row), c.packed);
    }
}

TEST(ByteRun1, UnpacksToEveryRowItWasGiven) {
    // Rows of runs and of bytes that never repeat, of every length up to 300,
    // mixed.
    for (uint32_t seed = 0; seed < 400; ++seed) {
        Bytes row;
        // The generator is seeded from the loop counter alone and relies on uint32_t wrapping, so
        // a failing seed gives the same row on every run.
        uint32_t h = seed * 2654435761u + 1;
        auto next = [&h]() { return h = h * 1664525u + 1013904223u; };
        const size_t length = next() % 700;
        // The last stretch is added whole, so a row can end up to 299 bytes longer than length.
        while (row.size() < length) {
            const uint32_t kind = next() % 4;
            // Kind 3 makes short runs of 1 to 4 bytes, around the point where a run becomes worth
            // coding; the other kinds reach 300 and so pass the 128 limit.
            const size_t count = 1 + next() % (kind == 3 ? 4 : 300);
            // The shift binds before the mask, so the value comes from the top byte of the state.
            // Every third seed keeps only 0 or 1, which makes neighbouring stretches often share a
            // value and join into longer runs.
            const uint8_t value = static_cast<uint8_t>(next() >> 24 & (seed % 3 == 0 ? 1 : 255));
            if (kind == 0) {  // a stretch of bytes that never repeat
                for (size_t i = 0; i < count; ++i) row.push_back(static_cast<uint8_t>(value + i));
            } else {
                row.insert(row.end(), count, value);
            }
        }
        const Bytes packed = pack(row);
        std::string fault;
        EXPECT_EQ(unpack(packed, &fault), row) << "seed " << seed;
        EXPECT_EQ(fault, "") << "seed " << seed;
        // The reader's unpacker gives the row back and ends on the last byte.
        Bytes unpacked(row.size());
        // The unpacker moves this pointer forward as it reads, which is how the check below can
        // see that no packed byte was left over.
        const uint8_t* in = packed.data();
        formats::unpack_byte_run1(in, packed.data() + packed.size(), unpacked.data(), unpacked.size());
        EXPECT_EQ(unpacked, row) << "seed " << seed;
        EXPECT_EQ(in, packed.data() + packed.size()) << "seed " << seed;
        // The worst case is all literals, with one count byte for each 128 bytes begun: a row of
        // 300 may take at most 303.
        EXPECT_LE(packed.size(), row.size() + (row.size() + 127) / 128) << "seed " << seed;
    }
}

// A small picture with one chunk of every kind, and its file byte for byte.
iff::Picture every_chunk() {
    // 3 wide, 2 high, 2 planes. This picture, EVERY_CHUNK_FILE and the text description in the
    // WriteTestIlbm test describe the same file, so a change to one needs the same change in the
    // other two.
    iff::Picture p(iff::Form::ilbm, 3, 2, 2);
    // Unpacked rows keep the BODY bytes readable as plain bit planes.
    p.compress = false;
    p.x_aspect = 10;
    p.y_aspect = 11;
    p.page_width = 320;
    p.page_height = 200;
    p.camg = 0x8004;
    p.palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    p.pixels = {0, 1, 2, 3, 3, 0};
    // The file order differs from the order here: 4915 (0x1333) and the flags come first, then the
    // 1 and the 3.
    p.ranges.push_back(iff::Crng{1, 3, 4915, iff::CRNG_ACTIVE | iff::CRNG_REVERSE});
    // The -1 checks a negative 16-bit field (0xFF 0xFF), and 500000 one that needs more than 16
    // bits (0x07A120).
    p.ranges.push_back(iff::Ccrt{-1, 2, 3, 1, 500000});
    // One cell with its own colour and two that point to a colour index; the file stores both
    // counts, 1 and 2, ahead of the cells.
    p.ranges.push_back(iff::Drng{0, 2, 2048, iff::DRNG_ACTIVE, {{1, {10, 20, 30}}}, {{0, 2}, {2, 3}}});
    // Three bytes of data force a pad byte, which the chunk's length of 3 leaves out but the
    // FORM's length counts.
    p.extra.push_back({"NAME", {'a', 'b', 'c'}});
    return p;
}

// The file is 162 bytes, so the FORM says 154. In BODY, pixels 0 1 2 have low bits 010 (0x40) and
// high bits 001 (0x20); 3 3 0 gives 110 in both planes (0xC0).
const Bytes EVERY_CHUNK_FILE = {
    'F', 'O', 'R', 'M', 0, 0, 0, 154, 'I', 'L', 'B', 'M',
    'B', 'M', 'H', 'D', 0, 0, 0, 20,
    0, 3, 0, 2, 0, 0, 0, 0,   // width, height, x, y
    2, 0, 0, 0,               // planes, masking, compression, pad
    0, 0, 10, 11,             // transparent colour, aspect
    0x01, 0x40, 0, 200,       // page
    'C', 'M', 'A', 'P', 0, 0, 0, 12, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255,
    'C', 'A', 'M', 'G', 0, 0, 0, 4, 0, 0, 0x80, 0x04,
    'C', 'R', 'N', 'G', 0, 0, 0, 8, 0, 0, 0x13, 0x33, 0, 3, 1, 3,
    'C', 'C', 'R', 'T', 0, 0, 0, 14, 0xFF, 0xFF, 2, 3, 0, 0, 0, 1, 0, 0x07, 0xA1, 0x20, 0, 0,
    'D', 'R', 'N', 'G', 0, 0, 0, 16, 0, 2, 0x08, 0x00, 0, 1, 1, 2, 1, 10, 20, 30, 0, 2, 2, 3,
    'N', 'A', 'M', 'E', 0, 0, 0, 3, 'a', 'b', 'c', 0,
    // Rows of two planes, each padded to 16 bits: 0 1 2, then 3 3 0.
    'B', 'O', 'D', 'Y', 0, 0, 0, 8, 0x40, 0x00, 0x20, 0x00, 0xC0, 0x00, 0xC0, 0x00,
};

TEST(IffWriter, WritesEveryChunkInItsLayout) { EXPECT_EQ(iff::encode(every_chunk()), EVERY_CHUNK_FILE); }

TEST(IffWriter, WritesChunkyRowsPaddedToEvenLengthAndTheMaskPlaneAfterTheColours) {
    // PBM, 3 wide: each row packed with its pad byte.
    iff::Picture pbm(iff::Form::pbm, 3, 2, 8);
    // The pixels use indices beyond this single colour on purpose or not, the writer accepts them:
    // its limit is the number of planes, not the palette's size.
    pbm.palette = {{1, 2, 3}};
    pbm.pixels = {1, 2, 3, 7, 7, 7};
    // Row 1 2 3 0 packs to 5 bytes and 7 7 7 0 to 4, which makes the length 9. The final 0 is the
    // chunk's own pad byte and lies outside that length.
    const Bytes body = {'B', 'O', 'D', 'Y', 0, 0, 0, 9, 0x03, 1, 2, 3, 0, 0xFE, 7, 0x00, 0, 0};
    const Bytes file = iff::encode(pbm);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "PBM ");
    // BODY is the last chunk, so comparing the file's tail is enough to check it.
    EXPECT_EQ(Bytes(file.end() - static_cast<long>(body.size()), file.end()), body);
    pbm.compress = false;
    const Bytes plain = iff::encode(pbm);
    EXPECT_EQ(Bytes(plain.end() - 16, plain.end()), (Bytes{'B', 'O', 'D', 'Y', 0, 0, 0, 8, 1, 2, 3, 0, 7, 7, 7, 0}));

    // One plane and a mask, 9 wide: the mask's bits follow each row's plane.
    iff::Picture masked(iff::Form::ilbm, 9, 1, 1);
    masked.compress = false;
    masked.masking = iff::Masking::plane;
    // Nine pixels need a second byte, and rows are padded to 16 bits: 10101010 1 becomes 0xAA
    // 0x80, and the mask 11001100 1 becomes 0xCC 0x80.
    masked.pixels = {1, 0, 1, 0, 1, 0, 1, 0, 1};
    masked.mask = {1, 1, 0, 0, 1, 1, 0, 0, 1};
    const Bytes with_mask = iff::encode(masked);
    EXPECT_EQ(Bytes(with_mask.end() - 4, with_mask.end()), (Bytes{0xAA, 0x80, 0xCC, 0x80}));
    // 12 bytes of FORM header, 8 of chunk header, then the masking byte at offset 9 of BMHD, after
    // four 16-bit fields and the plane count.
    EXPECT_EQ(with_mask[12 + 8 + 9], 1);  // BMHD's masking byte
}

TEST(IffWriter, RefusesPicturesItCannotStoreAndNamesTheFault) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*spoil)(iff::Picture&);
        const char* named;
    };
    const Case cases[] = {
        {"no width", [](iff::Picture& p) { p.width = 0; }, "size"},
        {"nine planes", [](iff::Picture& p) { p.planes = 9; }, "planes"},
        {"PBM of four planes", [](iff::Picture& p) { p.form = iff::Form::pbm; }, "PBM has 8"},
        {"pixels of another size", [](iff::Picture& p) { p.pixels.pop_back(); }, "pixels"},
        {"an index beyond the planes", [](iff::Picture& p) { p.pixels[3] = 16; }, "index 16"},
        {"more colours than the planes hold", [](iff::Picture& p) { p.palette.resize(17); }, "17 colours"},
        {"a mask plane in PBM",
         [](iff::Picture& p) {
             p.form = iff::Form::pbm;
             // With 8 planes the form itself is valid, so the mask is what the writer has to
             // complain about.
             p.planes = 8;
             p.masking = iff::Masking::plane;
         },
         "mask"},
        {"mask data of another size",
         [](iff::Picture& p) {
             p.masking = iff::Masking::plane;
             p.mask = {1};
         },
         "mask"},
        {"a chunk id of three characters", [](iff::Picture& p) { p.extra.push_back({"ABC", {}}); }, "ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case spoils a fresh picture. Four planes hold 16 colours and the palette is filled
        // to exactly that, so index 16 and a 17th colour are the first values past the limit.
        iff::Picture p(iff::Form::ilbm, 4, 2, 4);
        p.palette.resize(16);
        c.spoil(p);
        try {
            iff::encode(p);
            // Reached only when encode() returned without throwing. An exception of another type
            // is not caught here and fails the test as well.
            ADD_FAILURE() << "written";
        } catch (const std::invalid_argument& fault) {
            EXPECT_NE(std::string(fault.what()).find(c.named), std::string::npos) << fault.what();
        }
    }
}

// The "-" makes the tool read the description from standard input, which is why its messages name
// "standard input" as the source.
process::Result write_test_ilbm(const std::string& description, const std::string& output) {
    return process::run({.argv = {WRITE_TEST_ILBM, "-", output}, .stdin_data = description});
}

TEST(WriteTestIlbm, WritesTheSameFileFromItsTextDescription) {
    const std::string dir = process::temp_dir();
    // The ramp's two steps are its end points, green and blue, the last two colours of the table.
    // The chunk's data is hex, so 616263 is "abc", and 3*2 means the value 3 twice.
    const std::string description =
        "# one chunk of every kind\n"
        "size 3 2\nplanes 2\ncompress 0\naspect 10 11\npage 320 200\ncamg 0x8004\n"
        "colour 0 0 0\ncolour 255 0 0\nramp 2 0 255 0 0 0 255\n"
        "crng 1 3 4915 3\n"
        "ccrt -1 2 3 1 500000\n"
        "drng 0 2 2048 1 c 1 10 20 30 r 0 2 r 2 3\n"
        "chunk NAME 616263\n"
        "row 0 1 2\n"
        "row 3*2 0   # the second row\n";
    const auto result = write_test_ilbm(description, dir + "/out.lbm");
    // ASSERT stops the test here, since without a successful run there is no output file to
    // compare.
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(fixture::read_file(dir + "/out.lbm"), EVERY_CHUNK_FILE);

    // "xN" repeats a row; a mask row for each row; PBM.
    const auto pbm = write_test_ilbm("form pbm\nsize 3 2\ncolour 1 2 3\nrow x2 1 2 7\n", dir + "/pbm.lbm");
    ASSERT_EQ(pbm.status, 0) << pbm.err;
    // The description names neither planes nor compression, so this also checks that the tool's
    // defaults for PBM match 8 planes and the compression a new Picture starts with.
    iff::Picture expected(iff::Form::pbm, 3, 2, 8);
    expected.palette = {{1, 2, 3}};
    expected.pixels = {1, 2, 7, 1, 2, 7};
    EXPECT_EQ(fixture::read_file(dir + "/pbm.lbm"), iff::encode(expected));
}

TEST(WriteTestIlbm, RefusesADescriptionItCannotFollowWithOneLineAndNoFile) {
    struct Case {
        const char* name;
        const char* description;
        const char* said;
    };
    // Entries with ":2:" or ":3:" also pin the line number, counted from 1, of the statement at
    // fault.
    const Case cases[] = {
        {"no size", "planes 1\n", "no size"},
        {"a row before the size", "row 1\nsize 1 1\n", "standard input:1: a row before the size"},
        {"a row too long", "size 2 1\nplanes 1\nrow 1 1 1\n", ":3: the row holds more than 2 values"},
        {"a row too short", "size 3 1\nrow 1*2\n", ":2: the row holds 2 values, not 3"},
        {"too few rows", "size 1 2\nrow 0\n", "1 rows, not 2"},
        {"too many rows", "size 1 1\nrow x2 0\n", "more than 1 rows"},
        {"an index the planes cannot hold", "size 1 1\nplanes 2\nrow 4\n", "index 4 does not fit 2 planes"},
        {"an unknown statement", "size 1 1\nsparkle 3\n", ":2: unknown statement \"sparkle\""},
        {"not a number", "size 1 x\n", "\"x\" is not a number"},
        {"out of its field", "size 1 1\ncrng 0 300 1 1\n", "300 is outside 0..255"},
        {"a value too many", "size 1 1 1\n", "one value too many"},
        {"a value missing", "size 1 1\ncolour 1 2\n", "\"colour\" needs more values"},
        {"a DRNG cell of no kind", "size 1 1\ndrng 0 1 1 1 q 0 1\n", "\"c CELL R G B\" or \"r CELL INDEX\""},
        {"mask rows without all rows", "size 1 2\nmasking plane\nrow x2 0\nmask 1\n", "1 mask rows, not 2"},
    };
    // All cases share one directory that must stay empty, so each check also depends on the
    // earlier cases having left nothing.
    const std::string dir = process::temp_dir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = write_test_ilbm(c.description, dir + "/out.lbm");
        EXPECT_EQ(result.status, 1);
        // rfind with position 0 can match only at the start, so this tests the message's prefix.
        EXPECT_EQ(result.err.rfind("write_test_ilbm: standard input", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
        // Exactly one newline means one line of message, with no second complaint following from
        // the first.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_TRUE(fs::is_empty(dir)) << "a file was left";
    }
    // A file it cannot write, a description it cannot read, no arguments.
    const auto unwritable = write_test_ilbm("size 1 1\nrow 0\n", dir + "/missing/out.lbm");
    // The output's directory does not exist, so a valid description still fails, and the message
    // must name the output path.
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find(dir + "/missing/out.lbm: "), std::string::npos) << unwritable.err;
    const auto unreadable = process::run({.argv = {WRITE_TEST_ILBM, dir + "/none.txt", dir + "/out.lbm"}});
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_NE(unreadable.err.find("none.txt: cannot be read"), std::string::npos) << unreadable.err;
    // Wrong usage exits with 2, apart from the 1 for a bad description or file.
    EXPECT_EQ(process::run({.argv = {WRITE_TEST_ILBM}}).status, 2);
    EXPECT_TRUE(fs::is_empty(dir)) << "a file was left";
}

}  // namespace
