// SPDX-License-Identifier: MIT
// The values every program reads the same way: whole numbers and exact
// decimal numbers within each program's limits, the --range option, and a
// file read whole with the readers' 64 MiB limit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "cli/options.h"
#include "cli/whole_file.h"
#include "formats/source_image.h"
#include "tests/support/fixture.h"
#include "tests/support/process.h"

namespace {

// Checks the parsers and the file reader at the edges of what they accept. The number tests run
// tables of texts through one parser each and look at both the answer and the output value, which
// a refusal must leave alone. The range test checks the wording of a refused rate and the finest
// rate that is taken. The file tests make real files in a temporary directory and compare the
// result code together with the bytes, so that an empty file, a refused one and one cut to its
// head can be told apart.
struct DecimalCase {
    const char* text;
    // The most digits and the most places after the point: {9, 6} takes 0.000001 but not
    // 0.0000001, which {12, 9} would have room for.
    cli::DecimalLimits limits;
    bool read;
    // Counts only where read is true; refused rows leave it at its default.
    scene::Fraction value;
};

TEST(CliDecimal, ReadsExactlyWithinTheLimits) {
    const DecimalCase cases[] = {
        {"2.5", {9, 6}, true, {5, 2}},
        {".5", {9, 6}, true, {1, 2}},
        {"5.", {9, 6}, true, {5, 1}},
        {"0", {9, 6}, true, {0, 1}},
        {"0.125", {9, 6}, true, {1, 8}},
        // Six places, and no more.
        {"0.000001", {9, 6}, true, {1, 1000000}},
        {"0.0000001", {9, 6}, false, {}},
        {"0.000000001", {12, 9}, true, {1, 1000000000}},
        // The digits read as one number stay below 10^digits; leading
        // zeros count for nothing.
        {"999999999", {9, 6}, true, {999999999, 1}},
        {"1000000000", {9, 6}, false, {}},
        {"99999999.9", {9, 6}, true, {999999999, 10}},
        {"0000000000007", {9, 6}, true, {7, 1}},
        {"9999999999999", {13, 6}, true, {9999999999999, 1}},
        // So many zeros after the point that a count of places would
        // overflow: refused, never a wrong value.
        {"0.00000000000000000000000000000000000000000000000000000000000000000000000001", {9, 6}, false, {}},
        {"", {9, 6}, false, {}},
        {".", {9, 6}, false, {}},
        {"1.2.3", {9, 6}, false, {}},
        {"-1", {9, 6}, false, {}},
        {"+1", {9, 6}, false, {}},
        {" 1", {9, 6}, false, {}},
        {"1e3", {9, 6}, false, {}},
    };
    for (const DecimalCase& c : cases) {
        // 77 is the expected value of no row, so a parser that wrote nothing on success, or
        // something on refusal, would show.
        scene::Fraction value{77, 1};
        EXPECT_EQ(cli::parse_decimal(c.text, c.limits, &value), c.read) << c.text;
        EXPECT_EQ(value, (c.read ? c.value : scene::Fraction{77, 1})) << c.text;
    }
}

// Both bounds belong to the range: 0 and 9 are read within 0 to 9, while 10 is refused, as is 0
// when the low bound is 1.
TEST(CliWhole, ReadsDigitsWithinTheBoundsAndNothingElse) {
    const struct {
        const char* text;
        uint64_t low, high;
        // Allows the 0x form, and the rows show that the prefix is then needed for hex digits: 1f
        // is refused. Without the flag 0x1f is refused as well.
        bool hex;
        bool read;
        uint64_t value;
    } cases[] = {
        {"0", 0, 9, false, true, 0},
        {"0009", 0, 9, false, true, 9},
        {"10", 0, 9, false, false, 0},
        {"0", 1, 9, false, false, 0},
        {"18446744073709551615", 0, UINT64_MAX, false, true, UINT64_MAX},
        // Past the top, however many digits: refused, never wrapped.
        {"18446744073709551616", 0, UINT64_MAX, false, false, 0},
        {"99999999999999999999999999999999", 0, UINT64_MAX, false, false, 0},
        {"256", 0, 255, false, false, 0},
        {"", 0, 9, false, false, 0},
        {"-1", 0, 9, false, false, 0},
        {"+1", 0, 9, false, false, 0},
        {" 1", 0, 9, false, false, 0},
        {"1 ", 0, 9, false, false, 0},
        {"1.0", 0, 9, false, false, 0},
        // Hexadecimal only where it is asked for (a window's number).
        {"0x1f", 1, 0xffffffff, true, true, 31},
        {"0XFF", 1, 0xffffffff, true, true, 255},
        {"0xffffffff", 1, 0xffffffff, true, true, 0xffffffff},
        {"0x100000000", 1, 0xffffffff, true, false, 0},
        {"0x", 1, 0xffffffff, true, false, 0},
        {"0x0", 1, 0xffffffff, true, false, 0},
        {"0xg", 1, 0xffffffff, true, false, 0},
        {"1f", 1, 0xffffffff, true, false, 0},
        {"0x1f", 0, 0xffffffff, false, false, 0},
    };
    for (const auto& c : cases) {
        uint64_t value = 77;
        EXPECT_EQ(cli::parse_whole(c.text, c.low, c.high, &value, c.hex), c.read) << c.text;
        // A refused row must leave the 77 from above, so the 0 in its last column is never
        // compared.
        EXPECT_EQ(value, c.read ? c.value : 77) << c.text;
    }
}

TEST(CliRange, RefusesARateThatIsNotAboveZeroOrTooFine) {
    // A zero rate, one of seven places, one far longer and one that is no number all have to give
    // the same message.
    for (const char* text : {"1-5:0", "1-5:0.0000001", "1-5:0.000000000000000000000000000000000001", "1-5:x"}) {
        // Made anew for each text, so that a message left by the one before can't satisfy the
        // check.
        scene::Range range;
        std::string error;
        EXPECT_FALSE(cli::parse_range_option(text, &range, &error)) << text;
        // rfind from position 0 can match only at the very start, so this tests the prefix and
        // leaves the rest of the message open.
        EXPECT_EQ(error.rfind("--range: a rate of steps a second above 0 is wanted, not ", 0), 0u) << error;
    }
    scene::Range range;
    std::string error;
    ASSERT_TRUE(cli::parse_range_option("1-5:0.000001", &range, &error)) << error;
    // Six places is the finest rate taken, and it must arrive as the exact fraction, not a rounded
    // one.
    EXPECT_EQ(range.rate, (scene::Fraction{1, 1000000}));
}

TEST(CliWholeFile, ReadsARegularFileWholeAndRefusesTheRest) {
    const std::string dir = process::temp_dir();
    fixture::write_file(dir + "/small", {1, 2, 3});
    fixture::write_file(dir + "/empty", {});
    const cli::WholeFile small = cli::read_whole_file((dir + "/small").c_str());
    EXPECT_EQ(small.result, cli::FileRead::read);
    EXPECT_EQ(small.bytes, (std::vector<uint8_t>{1, 2, 3}));
    // An empty file is a success with no bytes; callers have to go by result, not by whether bytes
    // is empty.
    const cli::WholeFile empty = cli::read_whole_file((dir + "/empty").c_str());
    EXPECT_EQ(empty.result, cli::FileRead::read);
    EXPECT_TRUE(empty.bytes.empty());

    const cli::WholeFile missing = cli::read_whole_file((dir + "/missing").c_str());
    EXPECT_EQ(missing.result, cli::FileRead::not_opened);
    // The system's error number is handed on with the result, so that a caller can say why the
    // open failed.
    EXPECT_EQ(missing.error, ENOENT);
    // On POSIX a directory can be opened for reading, so a successful open alone doesn't prove a
    // regular file.
    EXPECT_EQ(cli::read_whole_file(dir.c_str()).result, cli::FileRead::not_regular);
    // A FIFO with no writer would block an open that waits.
    const std::string fifo = dir + "/fifo";
    // Asserted, because without the FIFO the read below would meet a missing file and test
    // something else.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A reader that waited for a writer would hang here rather than fail.
    EXPECT_EQ(cli::read_whole_file(fifo.c_str()).result, cli::FileRead::not_regular);
}

TEST(CliWholeFile, OfAFileOverTheLimitReadsOnlyItsHead) {
    const std::string dir = process::temp_dir();
    const std::string name = dir + "/large";
    // Three bytes, one more than the head asked for below, so that the cut at two shows.
    fixture::write_file(name, {'B', 'M', 7});
    // Sparse: no disk is used for the rest.
    ASSERT_EQ(truncate(name.c_str(), static_cast<off_t>(formats::MAX_WORK_BYTES) + 1), 0);
    // Without a head length, a file over the limit gives no bytes at all.
    const cli::WholeFile none = cli::read_whole_file(name.c_str());
    EXPECT_EQ(none.result, cli::FileRead::too_large);
    EXPECT_TRUE(none.bytes.empty());
    // The result stays too_large even though bytes are returned, so a head can't be taken for the
    // whole file.
    const cli::WholeFile head = cli::read_whole_file(name.c_str(), 2);
    EXPECT_EQ(head.result, cli::FileRead::too_large);
    EXPECT_EQ(head.bytes, (std::vector<uint8_t>{'B', 'M'}));
    // One byte shorter puts the file exactly at the limit, which still counts as within it.
    ASSERT_EQ(truncate(name.c_str(), static_cast<off_t>(formats::MAX_WORK_BYTES)), 0);
    const cli::WholeFile at_limit = cli::read_whole_file(name.c_str());
    EXPECT_EQ(at_limit.result, cli::FileRead::read);
    EXPECT_EQ(at_limit.bytes.size(), formats::MAX_WORK_BYTES);
}

}  // namespace
