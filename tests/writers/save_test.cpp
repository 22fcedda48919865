// SPDX-License-Identifier: MIT
// Saving through tintwave-convert, with real files and the host's programs:
// the sample scenes saved as ILBM and as Canvas Cycle JSON, and the sample
// worlds and Maker files as their own kinds, list the same ranges (and day) in tintwave-play --info and export to the very same GIF and WebP
// files with tintwave-export; saving a saved file again gives the same
// bytes; netpbm's ilbmtoppm and Python's strict JSON reader read the saved
// files; --range gives a picture its ranges; and a refused save leaves no
// file.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace {

// A program run as process::run runs it, without a person's own settings.
process::Result run(const char* program, const std::vector<std::string>& args) {
    process::Command command;
    command.argv.push_back(program);
    command.argv.insert(command.argv.end(), args.begin(), args.end());
    command.timeout_s = 120;
    return process::run(command);
}

process::Result convert(const std::vector<std::string>& args) { return run(CONVERT_BINARY, args); }

std::string sample(const std::string& name) { return std::string(SAMPLE_DIR) + "/" + name; }

// --info's lines after the file's name, each without where its range came
// from (an ILBM's chunk, "JSON"); a day's plan for one seed.
std::string ranges_listed(const std::string& file) {
    const process::Result result = run(PLAYER_BINARY, {"--info", "--seed", "5", file});
    EXPECT_EQ(result.status, 0) << result.err;
    std::istringstream in(result.out);
    std::string line, listed;
    std::getline(in, line);
    listed = line.substr(line.find(": ") + 2) + "\n";
    while (std::getline(in, line)) listed += line.substr(0, line.rfind(", from ")) + "\n";
    return listed;
}

std::vector<uint8_t> exported(const std::string& file, const std::string& output, std::vector<std::string> options) {
    options.insert(options.end(), {"--quiet", file, output});
    const process::Result result = run(EXPORT_BINARY, options);
    EXPECT_EQ(result.status, 0) << result.err;
    return fixture::read_file(output);
}

// An export: its options and the output's extension.
struct Export {
    std::vector<std::string> options;
    const char* extension;
};

struct Save {
    const char* sample;
    const char* saved;
    const char* kind;  // as the converter names what it wrote
    std::vector<Export> exports;
};

const Save SAVES[] = {
    {"harbour.lbm", "harbour.lbm", "ILBM", {{{}, ".gif"}}},
    {"volcano.lbm", "volcano.lbm", "ILBM", {{{}, ".gif"}, {{"--blend"}, ".webp"}}},
    {"fairground.lbm", "fairground.lbm", "ILBM", {{{}, ".gif"}, {{"--blend", "--speed", "3"}, ".webp"}}},
    // The volcano's rates are whole in the JSON scenes' unit (the
    // harbour's 4.6875 steps a second, 1312.5, is not).
    {"volcano.lbm", "volcano.json", "Canvas Cycle JSON scene", {{{}, ".gif"}, {{"--blend"}, ".webp"}}},
    // The worlds file's day: from 07:00, a whole day in a minute, and a
    // blended dusk.
    {"valley_day.json", "valley_day.json", "worlds file",
     {{{"--time", "07:00", "--seconds", "10"}, ".gif"},
      {{"--time", "05:00", "--day-length", "60", "--seconds", "60"}, ".gif"},
      {{"--blend", "--time", "18:30", "--seconds", "2"}, ".webp"}}},
    // The Maker file's: its plan for a seed from 05:00, the first eight
    // hours of a day in a minute (modes, fades, events), and a mode held
    // through a blended dusk.
    {"valley.json", "valley.json", "Living Worlds Maker file",
     {{{"--seed", "5", "--time", "05:00", "--seconds", "10"}, ".gif"},
      {{"--seed", "5", "--time", "00:00", "--day-length", "60", "--seconds", "20"}, ".gif"},
      {{"--mode", "rain", "--blend", "--time", "18:40", "--seconds", "1"}, ".webp"}}},
};

// Each sample, saved, plays and exports as the sample does.
class SavedSample : public ::testing::TestWithParam<Save> {};

TEST_P(SavedSample, PlaysAndExportsExactlyAsBefore) {
    const Save& c = GetParam();
    const std::string dir = process::temp_dir();
    const std::string saved = dir + "/" + c.saved;
    const process::Result result = convert({sample(c.sample), saved});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.rfind("Wrote file: " + saved + ": " + c.kind + ", ", 0), 0u) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    EXPECT_EQ(ranges_listed(saved), ranges_listed(sample(c.sample)));
    for (const Export& e : c.exports) {
        const std::string from_saved = dir + "/saved" + e.extension;
        const std::string from_sample = dir + "/sample" + e.extension;
        EXPECT_EQ(exported(saved, from_saved, e.options), exported(sample(c.sample), from_sample, e.options))
            << e.extension;
        fs::remove(from_saved);
        fs::remove(from_sample);
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, SavedSample, ::testing::ValuesIn(SAVES),
    [](const auto& info) {
        std::string name = std::string(info.param.sample) + "_as_" + info.param.saved;
        for (char& c : name) c = c == '.' ? '_' : c;
        return name;
    });

TEST(Save, ASavedFileSavedAgainIsTheSameFile) {
    // ILBM to JSON and back, and ILBM to ILBM: the writers write one file for
    // one scene, whatever it was read from.
    const std::string dir = process::temp_dir();
    ASSERT_EQ(convert({sample("harbour.lbm"), dir + "/a.lbm"}).status, 0);
    ASSERT_EQ(convert({dir + "/a.lbm", dir + "/b.json"}).status, 0);
    ASSERT_EQ(convert({dir + "/b.json", dir + "/c.lbm"}).status, 0);
    ASSERT_EQ(convert({dir + "/c.lbm", dir + "/d.json"}).status, 0);
    EXPECT_EQ(fixture::read_file(dir + "/a.lbm"), fixture::read_file(dir + "/c.lbm"));
    EXPECT_EQ(fixture::read_file(dir + "/b.json"), fixture::read_file(dir + "/d.json"));
}

TEST(Save, IndependentReadersReadTheSavedFiles) {
    const std::string dir = process::temp_dir();
    ASSERT_EQ(convert({sample("harbour.lbm"), dir + "/h.lbm"}).status, 0);
    ASSERT_EQ(convert({sample("harbour.lbm"), dir + "/h.json"}).status, 0);
    if (std::string(ILBMTOPPM).find("NOTFOUND") == std::string::npos) {
        const process::Result saved = run(ILBMTOPPM, {dir + "/h.lbm"});
        const process::Result drawn = run(ILBMTOPPM, {sample("harbour.lbm")});
        ASSERT_EQ(saved.status, 0) << saved.err;
        EXPECT_TRUE(saved.out == drawn.out) << "ilbmtoppm shows other pixels";
    } else {
        ADD_FAILURE() << "netpbm's ilbmtoppm is not installed (scripts/packages/convert.txt)";
    }
    const process::Result json = run(SYSTEM_PYTHON, {"-c",
                                                     "import json, sys\n"
                                                     "s = json.load(open(sys.argv[1]))\n"
                                                     "print(s['width'], s['height'], len(s['colors']), "
                                                     "len(s['cycles']), len(s['pixels']))",
                                                     dir + "/h.json"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out, "640 480 256 16 307200\n");
}

TEST(Save, RangeGivesAPictureItsRanges) {
    const std::string dir = process::temp_dir();
    const std::string gif = std::string(SOURCE_DIR) + "/docs/waterfall.gif";
    const process::Result result =
        convert({"--range", "2-5:7.5:reverse", "--range", "40-60", gif, dir + "/w.lbm"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string listed = ranges_listed(dir + "/w.lbm");
    EXPECT_NE(listed.find("2 ranges\n  entries 2-5 (4), 7.500 steps/s, reverse\n"
                          "  entries 40-60 (21), 10.000 steps/s, forward\n"),
              std::string::npos)
        << listed;
}

TEST(Save, AsAsksForAWorldsFile) {
    // A picture as a worlds file: its base alone, which plays as the picture
    // until a day is given it.
    const std::string dir = process::temp_dir();
    const process::Result result = convert({"--as", "worlds", sample("volcano.lbm"), dir + "/v.json"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.rfind("Wrote file: " + dir + "/v.json: worlds file, ", 0), 0u) << result.err;
    EXPECT_EQ(fixture::read_file(dir + "/v.json")[4], '"');  // {\n  "base"
    EXPECT_EQ(ranges_listed(dir + "/v.json"), ranges_listed(sample("volcano.lbm")));
}

struct Refused {
    const char* name;
    std::vector<std::string> args;  // INPUT and OUTPUT last, OUTPUT in the test's folder
    const char* says;
};

TEST(Save, RefusedSavesSayWhyInOneLineAndLeaveNoFile) {
    const std::string dir = process::temp_dir();
    const Refused cases[] = {
        {"picked entries in JSON", {sample("fairground.lbm"), "f.json"}, "save it as ILBM"},
        {"a swing in ILBM", {sample("lake.bmp"), "l.lbm"}, "ILBM ranges cycle in one direction"},
        {"the viewer's motion options", {"--loop", sample("harbour.lbm"), "h.lbm"}, "--loop is for a Tintwave picture"},
        {"a range past the palette", {"--range", "250-256", sample("harbour.lbm"), "h.lbm"}, "--range"},
        {"another picture format", {sample("harbour.lbm"), "h.gif"}, "name it"},
        {"a day in Canvas Cycle JSON", {"--as", "canvas-cycle", sample("valley_day.json"), "v.json"},
         "save it as a worlds file"},
        {"a day in an ILBM", {sample("valley_day.json"), "v.lbm"}, "save it as a worlds file"},
        {"a kind of JSON it does not write", {"--as", "svg", sample("harbour.lbm"), "h.json"}, "--as takes"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.back() = dir + "/" + args.back();
        const process::Result result = convert(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
        EXPECT_FALSE(fs::exists(args.back()));
    }
    // A name that is taken is left as it is.
    fixture::write_file(dir + "/taken.lbm", {1, 2, 3});
    const process::Result taken = convert({sample("harbour.lbm"), dir + "/taken.lbm"});
    EXPECT_EQ(taken.status, 1);
    EXPECT_EQ(taken.err, "tintwave-convert: " + dir + "/taken.lbm: the file already exists\n");
    EXPECT_EQ(fixture::read_file(dir + "/taken.lbm"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
