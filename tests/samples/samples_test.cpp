// SPDX-License-Identifier: MIT
// The sample pictures: drawn the same every time, loaded by the program
// with the parameters each one is meant to have; the manual page; the
// installed program with its samples, scenes and settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/support/fixture.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace {

// One row drives the generator, header, report and install tests, so a new sample or a changed
// parameter is entered here once. The lake's 64 colours and mode 1, for instance, mean byte 50 is
// 192 and byte 51 is 1.
struct Sample {
    const char* name;
    int colours;    // 256 - byte 50
    int loop_mode;  // byte 51
};

// Between them: continuous and back and forth, long and short cycles.
const Sample SAMPLES[] = {
    {"waterfall", 32, 0},
    {"lake", 64, 1},
    {"plasma", 240, 0},
    {"campfire", 12, 0},
    {"aurora", 20, 1},
};

std::string sample_path(const std::string& dir, const Sample& sample) { return dir + "/" + sample.name + ".bmp"; }

// The -i report of a showing with no display; the second key ends it.
process::Result report(const std::string& program, const std::string& picture) {
    return process::run({.argv = {program, "-i", picture}, .env = {{"TINTWAVE_DISPLAY", "none"}}, .stdin_data = "xx"});
}

// The whole text is compared, line breaks included, so a changed word in the program's report must
// be changed here too.
std::string expected_report(const Sample& sample, int frame_ms) {
    std::string text = "Number of colors in animation: " + std::to_string(sample.colours) + "\n";
    // Mode 0 has no line of its own: the waterfall's report goes straight from the colours to the
    // speed.
    if (sample.loop_mode != 0) text += "Loop animation: " + std::to_string(sample.loop_mode) + "\n";
    return text + "Animation speed: " + std::to_string(frame_ms) +
           " msec/frame\nPress <key> to continue, <key> again after viewing\n";
}

// Reads the least significant byte first. The caller must know that four bytes are there, as
// nothing is checked. The top byte is made unsigned before its shift, because 128 or more moved up
// 24 places does not fit a signed int.
uint32_t le32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

}  // namespace

TEST(Samples, GeneratorDrawsTheSameBytesEveryRunAsTheBuildDid) {
    // Two empty places, so that the second run cannot find or reuse what the first one drew.
    const std::string first = process::temp_dir(), second = process::temp_dir();
    for (const auto& dir : {first, second}) {
        const auto result = process::run({.argv = {MAKE_SAMPLES, dir}});
        ASSERT_EQ(result.status, 0) << result.err;
    }
    // Comparing sets of names catches a missing picture as well as an extra one, and does not
    // depend on the directory's order, which is unspecified.
    std::set<std::string> drawn;
    for (const auto& entry : fs::directory_iterator(first)) drawn.insert(entry.path().filename().string());
    std::set<std::string> expected;
    for (const auto& sample : SAMPLES) expected.insert(std::string(sample.name) + ".bmp");
    EXPECT_EQ(drawn, expected);
    for (const auto& sample : SAMPLES) {
        const auto bytes = fixture::read_file(sample_path(first, sample));
        EXPECT_EQ(bytes, fixture::read_file(sample_path(second, sample))) << sample.name;
        // The third copy is the one the build drew, which the other tests here read.
        EXPECT_EQ(bytes, fixture::read_file(sample_path(SAMPLE_DIR, sample))) << sample.name;
    }
}

TEST(Samples, HeadersAreOrdinaryBitmapsWithTheParametersInBytes50And51) {
    for (const auto& sample : SAMPLES) {
        SCOPED_TRACE(sample.name);
        const auto bytes = fixture::read_file(sample_path(SAMPLE_DIR, sample));
        // 14 bytes of file header, 40 of information header and 256 colours of 4 bytes make 1078;
        // 320 x 400 pixels of one byte add 128000. Rows of 320 need no padding. A wrong size stops
        // the test before the reads at fixed places below.
        ASSERT_EQ(bytes.size(), 129078u);
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
        EXPECT_EQ(le32(bytes, 2), 129078u);   // file size
        EXPECT_EQ(le32(bytes, 10), 1078u);    // pixel offset
        EXPECT_EQ(le32(bytes, 14), 40u);      // information header
        EXPECT_EQ(le32(bytes, 18), 320u);
        EXPECT_EQ(le32(bytes, 22), 400u);     // positive: bottom-up rows
        // Two 16-bit fields read as one number: planes in the low half, bits per pixel in the high
        // half.
        EXPECT_EQ(le32(bytes, 26), 1u | 8u << 16);  // one plane, 8 bits
        EXPECT_EQ(le32(bytes, 30), 0u);       // uncompressed
        EXPECT_EQ(le32(bytes, 46), 256u);     // colours used
        // Bytes 50 to 53 are the header's count of important colours. Reading all four also proves
        // that 52 and 53 are zero: the lake gives 192 + 256 = 448.
        EXPECT_EQ(le32(bytes, 50), static_cast<uint32_t>(256 - sample.colours + 256 * sample.loop_mode));
    }
}

TEST(Samples, ProgramLoadsEverySampleWithItsParameters) {
    for (const auto& sample : SAMPLES) {
        const auto result = report(process::tintwave_path(), sample_path(SAMPLE_DIR, sample));
        EXPECT_EQ(result.status, 0) << sample.name << ": " << result.out;
        EXPECT_EQ(result.out, expected_report(sample, 100)) << sample.name;
    }
}

TEST(ManualPage, DocumentsEveryOptionOfTheUsageTextAndTheDebuggingOnes) {
    const auto usage = process::run({.argv = {process::tintwave_path()}});
    ASSERT_EQ(usage.status, 0);
    std::ifstream in(MANUAL_PAGE);
    std::stringstream manual;
    manual << in.rdbuf();
    // These two are put in by hand, so the manual must have them whether or not the usage text
    // lists them.
    std::set<std::string> options = {"d", "C"};
    // Usage lines read "\t -x: ..." or "\t -x parameter: ...".
    for (size_t at = usage.out.find("\t -"); at != std::string::npos; at = usage.out.find("\t -", at + 1)) {
        // The letter follows the tab, the space and the hyphen, hence 3 places on.
        options.insert(usage.out.substr(at + 3, 1));
    }
    // The count includes the two put in by hand. It guards against a usage layout the search no
    // longer matches, and must be raised when an option is added.
    EXPECT_EQ(options.size(), 13u) << usage.out;
    const std::string text = manual.str();
    for (const auto& option : options) {
        // Each option has its own tagged paragraph: .TP, then .B or .BI.
        const std::string tag = ".TP\n.B \\-" + option + "\n", tag_with_parameter = ".TP\n.BI \\-" + option + " ";
        EXPECT_TRUE(text.find(tag) != std::string::npos || text.find(tag_with_parameter) != std::string::npos)
            << "-" << option;
    }
    for (const char* needed : {"tintwave.ini", "TINTWAVE.INI", "TINTWAVE_DISPLAY", "fullscreen", "window",
                               "terminal", "none", "byte 50", "byte 51", ".SH EXIT STATUS", ".SH EXAMPLES"}) {
        EXPECT_NE(text.find(needed), std::string::npos) << needed;
    }
}

TEST(ManualPage, RendersWithoutWarnings) {
    // CMake leaves a value ending in NOTFOUND when it cannot find a program.
    if (std::string(GROFF).empty() || std::string(GROFF).find("NOTFOUND") != std::string::npos) {
        GTEST_SKIP() << "groff is not installed";
    }
    // With -z groff formats the page but prints nothing, and -ww turns on every warning. Warnings
    // need not change the exit status, so the error output is checked as well.
    const auto result = process::run({.argv = {GROFF, "-man", "-Tutf8", "-ww", "-z", MANUAL_PAGE}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

TEST(Install, PutsProgramManualSamplesAndDesktopEntryInPlaceAndReadsTheSettingsFileBesideTheProgram) {
    const std::string prefix = process::temp_dir();
    const auto install = process::run({.argv = {CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix}, .timeout_s = 60});
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    const std::string program = prefix + "/bin/tintwave";
    const std::string samples = prefix + "/share/tintwave";
    EXPECT_TRUE(fs::exists(prefix + "/share/man/man1/tintwave.1"));
    EXPECT_TRUE(fs::exists(prefix + "/share/icons/hicolor/128x128/apps/tintwave.png"));
    EXPECT_TRUE(fs::exists(prefix + "/share/metainfo/io.github.tintwave.Tintwave.metainfo.xml"));
    // The desktop entries name the launcher under this prefix, not the
    // build's default one.
    const std::string launcher = prefix + "/libexec/tintwave/desktop-start";
    EXPECT_EQ(fs::status(launcher).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    for (const auto& [entry, exec] : {std::pair{"tintwave.desktop", " tintwave %f"},
                                      std::pair{"tintwave-play.desktop", " tintwave-play %F"},
                                      std::pair{"io.github.tintwave.Tintwave.desktop", " tintwave-play"}}) {
        const auto bytes = fixture::read_file(prefix + "/share/applications/" + entry);
        const std::string text(bytes.begin(), bytes.end());
        // The line breaks at both ends make the whole line count: without the last one, an entry
        // ending in "tintwave-play" would also match one that goes on with %F.
        EXPECT_NE(text.find("\nExec=" + launcher + exec + "\n"), std::string::npos) << entry << ":\n" << text;
    }
    for (const auto& sample : SAMPLES) {
        EXPECT_EQ(fixture::read_file(sample_path(samples, sample)), fixture::read_file(sample_path(SAMPLE_DIR, sample)))
            << sample.name;
    }
    // The IFF scenes beside them.
    int scenes = 0;
    for (const auto& entry : fs::directory_iterator(SAMPLE_DIR)) {
        if (entry.path().extension() != ".lbm") continue;
        ++scenes;
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(fixture::read_file(samples + "/" + name), fixture::read_file(entry.path().string())) << name;
    }
    // The loop passes when it finds no scenes at all, so their number is fixed here; a new scene
    // changes it.
    EXPECT_EQ(scenes, 3);

    // Runs before the settings file below is written. Without -i there is no report, and no keys
    // are supplied: the program must end by itself and print nothing.
    const auto once = process::run({.argv = {program, "-1", "-f", "-f", "-f", sample_path(samples, SAMPLES[0])},
                                    .env = {{"TINTWAVE_DISPLAY", "none"}}});
    EXPECT_EQ(once.status, 0) << once.out;
    EXPECT_EQ(once.out, "");

    // The lines are 40 and 250. The second comes back in the report as 250 msec/frame, where the
    // samples' own test expects 100.
    fixture::write_file(prefix + "/bin/tintwave.ini", {'4', '0', '\n', '2', '5', '0', '\n'});
    const auto with_settings = report(program, sample_path(samples, SAMPLES[1]));
    EXPECT_EQ(with_settings.out, expected_report(SAMPLES[1], 250));
}
