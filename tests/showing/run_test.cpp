// SPDX-License-Identifier: MIT
// Whole showing runs on the scripted platform: the order of the adapter
// calls, the mode put back, detection and its report, the animation report
// and its key, and the exits before the mode switch.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/showing/showing_helpers.h"

namespace {

// Runs the whole program against the scripted platform and checks what it leaves behind: the
// recorded adapter calls, the captured output and the exit status. A test writes a picture file,
// installs a script with scripted::reset, calls scripted::run and then reads the log. The reset
// has to come before the run, since the log, clock and keys are shared by the tests of the
// process. The parameterised suites cover early exits and adapter reports, and the last tests
// follow the report of -i and the keys it takes.
const char ADAPTER_LINES[] =
    "VESA 2.0 BIOS detected\n"
    "Memory size: 16 banks of 64k\n"
    "Supported VESA modes:\t0x0100\t0x0101\t\n";

// The calls of the run other than pixels, keys and the clock, in order.
std::vector<std::string> adapter_calls() {
    // A name is added only when it differs from the last one kept, so repeats in a row collapse
    // into one entry. Window changes stand for the drawing: set_mode, window, window, dac, dac
    // becomes vbe_set_mode, draw, bios_set_dac_block. Number and timing of the calls are lost here
    // and need calls_named.
    std::vector<std::string> names;
    for (const scripted::Call& call : scripted::calls()) {
        for (const char* name : {"bios_get_video_mode", "bios_set_video_mode", "platform_alloc", "platform_free",
                                 "vbe_get_controller_info", "vbe_set_mode", "vbe_set_dac_width",
                                 "bios_set_dac_block", "read_key"}) {
            if (std::strcmp(call.name, name) == 0 && (names.empty() || names.back() != name)) {
                names.push_back(name);
            }
        }
        if (std::strcmp(call.name, "vbe_set_window") == 0 && (names.empty() || names.back() != "draw")) {
            names.push_back("draw");
        }
    }
    return names;
}

TEST(Run, ShowingPutsBackExactlyTheModeItFound) {
    const std::string path = showing::picture_file({.cycle_start = 254});
    // 0x13 differs from the script's default mode 3, so a run that put back a fixed mode 3 would
    // fail the check on the last call.
    scripted::reset({.adapter = {.start_mode = 0x13}});
    const auto outcome = scripted::run({"-1", path});
    ASSERT_FALSE(outcome.exited);
    EXPECT_EQ(outcome.out, "");
    const std::vector<std::string> expected = {
        "bios_get_video_mode", "platform_alloc", "vbe_get_controller_info", "platform_free",
        "vbe_set_mode",        "vbe_set_dac_width", "bios_set_dac_block", "draw",
        "bios_set_dac_block",  "bios_set_video_mode"};
    EXPECT_EQ(adapter_calls(), expected);
    // Without -b the run asks for mode 0x100; the exit cases below show 0x101 with it.
    EXPECT_EQ(scripted::calls_named("vbe_set_mode")[0].args[0], 0x100);
    EXPECT_EQ(scripted::calls_named("vbe_set_dac_width")[0].args[0], 6);
    EXPECT_EQ(scripted::calls().back().args[0], 0x13);
    EXPECT_STREQ(scripted::calls().back().name, "bios_set_video_mode");
}

struct ExitCase {
    // Also becomes the test's name suffix through the lambda at the instantiation, so it may hold
    // letters and digits only and must be unique.
    const char* name;
    scripted::Adapter adapter;
    std::vector<std::string> options;
    std::string out;
    // True when vbe_set_mode is called at all. A refused mode counts too, because the platform
    // records the call before it looks at the refusal list.
    bool mode_set_tried;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class EarlyExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(EarlyExit, PrintsOneLineEndsWithStatusOneAndRestoresNothing) {
    const ExitCase& c = GetParam();
    const std::string path = showing::picture_file();
    // The waiting key answers the prompt of -i in RefusedAfterReport. With no key there, read_key
    // would cut the run short with OUT_OF_KEYS, and the status would be -100 instead of 1.
    scripted::reset({.adapter = c.adapter, .keys = showing::keys_at(0, "x")});
    std::vector<std::string> arguments = c.options;
    arguments.push_back(path);
    const auto outcome = scripted::run(arguments);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(scripted::calls_named("vbe_set_mode").size(), c.mode_set_tried ? 1u : 0u);
    // Without memory for its block the adapter is never asked.
    EXPECT_EQ(scripted::calls_named("vbe_get_controller_info").size(), c.adapter.alloc_fails ? 0u : 1u);
    EXPECT_TRUE(scripted::calls_named("bios_set_video_mode").empty());
    EXPECT_TRUE(scripted::calls_named("bios_set_dac_block").empty());
    // Only bios_set_video_mode changes this value after a reset, so it is still the default start
    // mode 3.
    EXPECT_EQ(scripted::current_bios_mode(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EarlyExit,
    ::testing::Values(
        ExitCase{"RefusedMode", {.refused_modes = {0x101}}, {"-b"}, "Video mode 0x0101 not supported\n", true},
        ExitCase{"RefusedDefaultMode", {.refused_modes = {0x100}}, {}, "Video mode 0x0100 not supported\n", true},
        ExitCase{"RefusedAfterReport",
                 {.refused_modes = {0x101}},
                 {"-i", "-b"},
                 "Number of colors in animation: 56\nAnimation speed: 100 msec/frame\n"
                 "Press <key> to continue, <key> again after viewing\nVideo mode 0x0101 not supported\n",
                 true},
        ExitCase{"NoMemory", {.alloc_fails = true}, {"-d"}, "Cannot alloc memory\n", false},
        ExitCase{"NoAnswer", {.info_ok = false}, {"-d"}, "No VESA support found!\n", false},
        ExitCase{"OtherSignature", {.signature = "VESB"}, {"-d"}, "No VESA support found!\n", false}),
    [](const auto& info) { return info.param.name; });

struct AdapterCase {
    scripted::Adapter adapter;
    // The complete expected output, tabs and line ends included, since it is compared for
    // equality.
    std::string lines;
};

void PrintTo(const AdapterCase& c, std::ostream* os) {
    *os << "version " << std::hex << c.adapter.version << ", " << std::dec << c.adapter.modes.size() << " modes";
}

class AdapterReport : public ::testing::TestWithParam<AdapterCase> {};

TEST_P(AdapterReport, DebugPrintsVersionMemoryAndModesInTheBiosOrder) {
    const AdapterCase& c = GetParam();
    // Only one entry, 256 - 255, lies in the cycling range.
    const std::string path = showing::picture_file({.cycle_start = 255});
    scripted::reset({.adapter = c.adapter});
    const auto outcome = scripted::run({"-d", "-1", path});
    EXPECT_FALSE(outcome.exited);
    EXPECT_EQ(outcome.out, c.lines);
    EXPECT_EQ(scripted::calls_named("platform_free").size(), 1u);
}

// The cases fix how odd values are printed: version 0x03F5 gives 3.5, taking the low four bits of
// its low byte, and a bank count of -1 keeps its sign. The mode list is neither sorted nor cleared
// of duplicates, and 0x4F is padded to 0x004f.
INSTANTIATE_TEST_SUITE_P(
    Adapters, AdapterReport,
    ::testing::Values(
        AdapterCase{{}, ADAPTER_LINES},
        AdapterCase{{.modes = {}}, "VESA 2.0 BIOS detected\nMemory size: 16 banks of 64k\nSupported VESA modes:\t\n"},
        AdapterCase{{.version = 0x0102, .memory_banks = 4, .modes = {0x101, 0x100, 0x101, 0x4F}},
                    "VESA 1.2 BIOS detected\nMemory size: 4 banks of 64k\n"
                    "Supported VESA modes:\t0x0101\t0x0100\t0x0101\t0x004f\t\n"},
        AdapterCase{{.version = 0x03F5, .memory_banks = -1, .modes = {0x100}},
                    "VESA 3.5 BIOS detected\nMemory size: -1 banks of 64k\nSupported VESA modes:\t0x0100\t\n"}));

TEST(Run, WithoutDebugAPresentAdapterPrintsNothing) {
    const std::string path = showing::picture_file({.cycle_start = 255});
    scripted::reset();
    EXPECT_EQ(scripted::run({"-1", path}).out, "");
}

// ---- The animation report of -i ----

TEST(Report, ExtendedKeyAtThePromptIsTakenWholeAndTheShowingRunsOn) {
    const std::string path = showing::picture_file({.cycle_start = 0, .loop_mode = 1});
    const int64_t later = 5000 * scripted::MS;
    // An extended key arrives as two codes, 0 and then 0x48, both waiting at the start. The x
    // becomes visible five virtual seconds in, so it cannot answer the prompt.
    scripted::reset({.keys = {{0, 0}, {0, 0x48}, {later, 'x'}}});
    const auto outcome = scripted::run({"-d", "-i", "-c", "56", path});
    ASSERT_FALSE(outcome.exited);
    EXPECT_EQ(outcome.out, std::string(ADAPTER_LINES) +
                               "Number of colors in animation: 56\n"
                               "Loop animation: 1\n"
                               "Using command line overrides\n"
                               "Animation speed: 100 msec/frame\n"
                               "Press <key> to continue, <key> again after viewing\n");
    std::vector<std::string> order;
    for (const scripted::Call& call : scripted::calls()) {
        if (std::strcmp(call.name, "read_key") == 0 || std::strcmp(call.name, "vbe_set_mode") == 0) {
            order.push_back(call.name);
        }
    }
    // Two reads come before the mode switch and one after it. If the prompt took only the 0, the
    // 0x48 would be left over and would end the showing at once.
    const std::vector<std::string> both_codes_at_the_prompt = {"read_key", "read_key", "vbe_set_mode", "read_key"};
    EXPECT_EQ(order, both_codes_at_the_prompt);
    EXPECT_GE(scripted::calls_named("read_key").back().at_ns, later) << "the showing ends on the later key only";
    // Five seconds at 100 msec a frame make room for about 50 frames, so more than 40 uploads show
    // that the animation kept going until the key.
    EXPECT_GT(scripted::uploads().size(), 40u);
    EXPECT_EQ(scripted::keys_left(), 0u);
}

// Start 0 reports no animation, start 200 gives 256 - 200 = 56 colours, and a loop mode of 9 is
// printed as stored. The last case expects a speed below zero: -3036 is 62500 - 65536, the signed
// 16-bit reading of 62500.
TEST(Report, LinesFollowTheShowingsOwnValues) {
    const struct {
        fixture::Options picture;
        std::vector<std::string> options;
        std::string lines;
    } cases[] = {
        {{.cycle_start = 0}, {"-l"},
         "This image does not contain animation\nUsing command line overrides\nAnimation speed: 100 msec/frame\n"},
        {{.cycle_start = 200, .loop_mode = 9}, {"-k"},
         "Number of colors in animation: 56\nLoop animation: 9\n"
         "Animation will step each time the key 's' is pressed\n"},
        {{.cycle_start = 200}, {"-c", "0", "-s", "-s", "-s", "-s"},
         "Number of colors in animation: 0\nUsing command line overrides\nAnimation speed: -3036 msec/frame\n"},
    };
    for (const auto& c : cases) {
        const std::string path = showing::picture_file(c.picture);
        // One x is for the prompt and one ends the viewing. Each run needs both, as a read with no
        // key left would set exited.
        scripted::reset({.keys = showing::keys_at(0, "xx")});
        std::vector<std::string> arguments = {"-i"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(path);
        const auto outcome = scripted::run(arguments);
        EXPECT_FALSE(outcome.exited);
        EXPECT_EQ(outcome.out, c.lines + "Press <key> to continue, <key> again after viewing\n");
    }
}

}  // namespace
