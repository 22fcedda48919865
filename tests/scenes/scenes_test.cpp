// SPDX-License-Identifier: MIT
// The sample scenes as the build wrote them: the same bytes every run,
// every pixel as netpbm's ilbmtoppm reads it equal to what the scene drew,
// headers and ranges as each scene is meant to have them, read from the
// files' own chunks. Prints each scene's ranges, its share of pixels in
// them and the time after which the whole scene repeats.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <numeric>
#include <set>
#include <sstream>

#include "tests/scenes/iff_check.h"
#include "tests/support/fixture.h"
#include "tests/support/process.h"
#include "samples/scenes/scenes.h"

namespace fs = std::filesystem;
using iff_check::be16;
using iff_check::be32;

namespace {

// Checks the generated sample scene files against a table of expected values and against the
// pictures the scene code draws in memory. A file is read into its chunks, ranges_of turns the
// cycling chunks into a common Range form, and period_of and share_in_ranges work from that list
// alone. The picture comes from drawn, which looks a scene up by name, so table and sample code
// must agree on names. The tests share no changing state and can run in any order, but the last
// three pick their scene by its position in SCENES.
struct Expected {
    const char* name;
    const char* form;
    int width, height, planes, compression, x_aspect, y_aspect;
    bool camg;
    int cycling;                      // ranges that move
    // Give these in lowest terms, as they are compared part by part with a reduced fraction: 32/15
    // can match, 64/30 never would.
    uint64_t period_num, period_den;  // seconds after which every range is back where it started
};

const Expected SCENES[] = {
    {"harbour", "ILBM", 640, 480, 8, 1, 1, 1, false, 16, 256, 15},
    {"volcano", "PBM ", 320, 200, 8, 1, 5, 6, false, 6, 16, 5},
    {"fairground", "ILBM", 640, 400, 6, 0, 0, 0, true, 4, 32, 15},
};

std::string scene_path(const std::string& dir, const Expected& scene) { return dir + "/" + scene.name + ".lbm"; }

// An unknown name records a failure without stopping the test, and the caller goes on with an
// empty picture.
iff::Picture drawn(const Expected& scene) {
    for (size_t i = 0; i < samples::SCENE_COUNT; ++i) {
        if (std::string(samples::SCENES[i].name) == scene.name) return samples::SCENES[i].draw();
    }
    ADD_FAILURE() << "no scene " << scene.name;
    return {};
}

// A time in seconds as a fraction.
struct Seconds {
    uint64_t num = 0, den = 1;
    // Reducing here lets lcm work on the parts and lets tests compare them directly. A zero time
    // becomes 0/1, since gcd(0, d) is d; the denominator must not be 0.
    Seconds(uint64_t n, uint64_t d) : num(n / std::gcd(n, d)), den(d / std::gcd(n, d)) {}
    double value() const { return static_cast<double>(num) / static_cast<double>(den); }
};
// For fractions in lowest terms the least common multiple is the lcm of the numerators over the
// gcd of the denominators: 4/5 and 1/3 give 4/1. With unreduced parts the result could be too
// large.
Seconds lcm(const Seconds& a, const Seconds& b) { return {std::lcm(a.num, b.num), std::gcd(a.den, b.den)}; }

// One range as a player takes it from the file.
struct Range {
    std::string kind;
    int rate = 0;  // CRNG, DRNG
    int flags = 0;
    std::vector<int> entries;  // in cycling order
    int steps = 0;             // steps a cycle
    bool reverse = false;
    bool moves = false;
    Seconds step{0, 1};
};

// CRNG and DRNG rates: 16384 is 60 steps a second. A file in which no CRNG
// range has its active bit set is written the PC way: there, every CRNG
// range with a rate and two or more entries moves.
std::vector<Range> ranges_of(const iff_check::Form& form) {
    // This needs a pass of its own: whether a CRNG without the active bit moves depends on all the
    // CRNG chunks, including those after it.
    bool any_active_crng = false;
    for (const auto& chunk : form.chunks) {
        if (chunk.id == "CRNG" && (be16(chunk.data, 4) & 1)) any_active_crng = true;
    }
    std::vector<Range> ranges;
    for (const auto& chunk : form.chunks) {
        const auto& d = chunk.data;
        Range r;
        r.kind = chunk.id;
        if (chunk.id == "CRNG") {
            r.rate = be16(d, 2);
            r.flags = be16(d, 4);
            // Both ends belong to the range. If the upper one is below the lower, the list stays
            // empty and the range counts as still.
            for (int i = d[6]; i <= d[7]; ++i) r.entries.push_back(i);
            r.reverse = (r.flags & 2) != 0;
            r.moves = r.rate > 0 && r.entries.size() >= 2 && ((r.flags & 1) || !any_active_crng);
            // A step lasts 16384 / (60 x rate) seconds, which shortens to 4096 / (15 x rate); rate
            // 16384 gives 1/60. A rate of 0 would divide by zero, so the step stays 0.
            if (r.rate > 0) r.step = {4096, 15u * r.rate};
        } else if (chunk.id == "CCRT") {
            // The 16 bits are read as signed, so 0xFFFF is -1 and means backward; 0 means the
            // range stands still.
            const int direction = static_cast<int16_t>(be16(d, 0));
            for (int i = d[2]; i <= d[3]; ++i) r.entries.push_back(i);
            // The delay is stored as whole seconds and microseconds. The 64-bit factor keeps large
            // second counts from overflowing: 1 s and 250000 us give 1250000, a step of 5/4 s.
            const uint64_t micros = be32(d, 4) * 1000000ull + be32(d, 8);
            r.reverse = direction < 0;
            r.moves = direction != 0 && r.entries.size() >= 2 && micros > 0;
            if (micros > 0) r.step = {micros, 1000000};
        } else if (chunk.id == "DRNG") {
            r.rate = be16(d, 2);
            r.flags = be16(d, 4);
            const int colours = d[6], registers = d[7];
            // After 8 bytes of header come 4 bytes for each true colour cell, then 2 for each
            // register cell.
            EXPECT_EQ(d.size(), 8u + 4 * colours + 2 * registers);
            std::vector<std::pair<int, int>> cells;  // cell, register
            // The register pairs start behind the colours: with 2 colours, the first pair is at
            // bytes 16 and 17.
            for (int j = 0; j < registers; ++j) cells.push_back({d[8 + 4 * colours + 2 * j], d[9 + 4 * colours + 2 * j]});
            // The file may list cells in any order, but the cycle runs by cell number, so sorting
            // on the cell puts the registers in cycling order.
            std::sort(cells.begin(), cells.end());
            for (const auto& [cell, index] : cells) r.entries.push_back(index);
            // True colour cells take up places in the cycle though they name no register, so steps
            // can exceed the number of entries: 2 colours and 6 registers make 8 steps with 6
            // entries.
            r.steps = colours + registers;
            r.moves = (r.flags & 1) && r.rate > 0 && r.steps >= 2;
            if (r.rate > 0) r.step = {4096, 15u * r.rate};
        } else {
            continue;
        }
        // A DRNG has already set its steps, colours included; taking the entry count there would
        // shorten its cycle.
        if (r.kind != "DRNG") r.steps = static_cast<int>(r.entries.size());
        ranges.push_back(r);
    }
    return ranges;
}

Seconds period_of(const std::vector<Range>& ranges) {
    // The first moving range replaces this value, so it is returned only when nothing moves.
    Seconds period{1, 1000000};  // the lcm's start: any time divides into it
    bool first = true;
    for (const Range& r : ranges) {
        if (!r.moves) continue;
        // A range is back at its start after as many steps as its cycle has places: 16 steps of
        // 1/30 s take 8/15 s.
        const Seconds cycle{r.step.num * r.steps, r.step.den};
        period = first ? cycle : lcm(period, cycle);
        first = false;
    }
    return period;
}

double share_in_ranges(const iff::Picture& picture, const std::vector<Range>& ranges) {
    // A set, so that an entry shared by several ranges counts its pixels once.
    std::set<int> cycled;
    for (const Range& r : ranges) {
        if (r.moves) cycled.insert(r.entries.begin(), r.entries.end());
    }
    const auto in = std::count_if(picture.pixels.begin(), picture.pixels.end(), [&](uint8_t p) { return cycled.count(p) != 0; });
    return 100.0 * static_cast<double>(in) / static_cast<double>(picture.pixels.size());
}

iff_check::Form form_of(const Expected& scene) { return iff_check::read_form(fixture::read_file(scene_path(SAMPLE_DIR, scene))); }

// Returns the first chunk with this id, or null. The pointer leads into the form, so the form must
// outlive it; don't pass a temporary.
const iff_check::Chunk* find(const iff_check::Form& form, const char* id) {
    for (const auto& chunk : form.chunks) {
        if (chunk.id == id) return &chunk;
    }
    return nullptr;
}

TEST(Scenes, AreDrawnTheSameEveryRunAsTheBuildDidThem) {
    const std::string first = process::temp_dir(), second = process::temp_dir();
    for (const auto& dir : {first, second}) {
        const auto result = process::run({.argv = {MAKE_SCENES, dir}, .timeout_s = 120});
        ASSERT_EQ(result.status, 0) << result.err;
    }
    std::set<std::string> written, expected;
    // Comparing the whole directory listing catches a surplus file as well as a missing one.
    for (const auto& entry : fs::directory_iterator(first)) written.insert(entry.path().filename().string());
    for (const auto& scene : SCENES) expected.insert(std::string(scene.name) + ".lbm");
    EXPECT_EQ(written, expected);
    for (const auto& scene : SCENES) {
        const auto bytes = fixture::read_file(scene_path(first, scene));
        EXPECT_EQ(bytes, fixture::read_file(scene_path(second, scene))) << scene.name;
        EXPECT_EQ(bytes, fixture::read_file(scene_path(SAMPLE_DIR, scene))) << scene.name;
    }
}

TEST(Scenes, NetpbmReadsEveryPixelAsTheSceneDrewIt) {
    if (!iff_check::have_ilbmtoppm()) GTEST_SKIP() << "netpbm's ilbmtoppm is missing (" ILBMTOPPM ")";
    for (const auto& scene : SCENES) {
        SCOPED_TRACE(scene.name);
        const iff::Picture picture = drawn(scene);
        EXPECT_EQ(iff_check::first_difference(iff_check::ilbmtoppm(scene_path(SAMPLE_DIR, scene)), picture), "");
    }
}

TEST(Scenes, HeadersGiveEachItsFormSizeAndPixelShape) {
    for (const auto& scene : SCENES) {
        SCOPED_TRACE(scene.name);
        const iff_check::Form form = form_of(scene);
        EXPECT_EQ(form.type, scene.form);
        ASSERT_FALSE(form.chunks.empty());
        EXPECT_EQ(form.chunks.front().id, "BMHD");
        EXPECT_EQ(form.chunks.back().id, "BODY");
        const auto& bmhd = form.chunks.front().data;
        // Must stop the test here, since the fixed offsets below reach up to byte 19.
        ASSERT_EQ(bmhd.size(), 20u);
        EXPECT_EQ(be16(bmhd, 0), scene.width);
        EXPECT_EQ(be16(bmhd, 2), scene.height);
        EXPECT_EQ(bmhd[8], scene.planes);
        EXPECT_EQ(bmhd[9], 0) << "masking";
        EXPECT_EQ(bmhd[10], scene.compression);
        EXPECT_EQ(bmhd[14], scene.x_aspect);
        EXPECT_EQ(bmhd[15], scene.y_aspect);
        EXPECT_EQ(be16(bmhd, 16), scene.width) << "page width";
        EXPECT_EQ(be16(bmhd, 18), scene.height) << "page height";
        const auto* cmap = find(form, "CMAP");
        ASSERT_NE(cmap, nullptr);
        // Three bytes for each of 2^planes colours: 768 for 8 planes, 192 for 6.
        EXPECT_EQ(cmap->data.size(), 3u << scene.planes) << "a full colour table";
        EXPECT_EQ(find(form, "CAMG") != nullptr, scene.camg);
    }
}

TEST(Scenes, RangesCycleAtPlausiblePacesAndEachSceneRepeatsWhole) {
    for (const auto& scene : SCENES) {
        SCOPED_TRACE(scene.name);
        const auto ranges = ranges_of(form_of(scene));
        std::cout << scene.name << ":\n";
        int moving = 0;
        for (const Range& r : ranges) {
            std::cout << "  " << r.kind << " " << std::setw(3) << r.entries.front() << ".." << std::setw(3)
                      << r.entries.back() << " " << std::setw(2) << r.steps << " steps";
            if (r.kind == "CCRT") {
                std::cout << ", " << std::setw(6) << r.step.num * 1000000 / r.step.den << " us a step";
            } else {
                std::cout << ", rate " << std::setw(5) << r.rate;
            }
            std::cout << std::fixed << std::setprecision(2) << " (" << (r.step.num ? 1 / r.step.value() : 0.0)
                      << " steps/s)" << (r.reverse ? ", backward" : "") << (r.moves ? "" : ", still") << "\n";
            // Still ranges are printed but not held to the pace limits, as their rate may be 0.
            if (!r.moves) continue;
            ++moving;
            if (r.kind == "CCRT") {
                // In whole microseconds the shortest delay that passes is 16667, because 16666 is
                // just under 1/60 s.
                EXPECT_GE(r.step.value(), 1 / 60.0);
                EXPECT_LE(r.step.value(), 2.0);
            } else {
                // Rate 1000 is about 3.66 steps a second, 16384 is 60.
                EXPECT_GE(r.rate, 1000);
                EXPECT_LE(r.rate, 16384);
            }
        }
        EXPECT_EQ(moving, scene.cycling);
        const Seconds period = period_of(ranges);
        std::cout << "  " << std::setprecision(2) << share_in_ranges(drawn(scene), ranges)
                  << " % of the pixels in cycling entries; the whole scene repeats every " << std::setprecision(3)
                  << period.value() << " s (" << period.num << "/" << period.den << ")\n";
        EXPECT_EQ(period.num, scene.period_num);
        EXPECT_EQ(period.den, scene.period_den);
    }
}

TEST(Scenes, HarbourHasSixteenActiveRangesEachAtItsOwnRateOverAQuarterOfThePixels) {
    const auto ranges = ranges_of(form_of(SCENES[0]));
    ASSERT_EQ(ranges.size(), 16u);
    std::set<int> rates;
    int backward = 0;
    for (const Range& r : ranges) {
        EXPECT_EQ(r.kind, "CRNG");
        EXPECT_TRUE(r.flags & 1) << "active bit";
        rates.insert(r.rate);
        backward += r.reverse;
    }
    EXPECT_EQ(rates.size(), 16u) << "rates";
    // With 16 ranges in all, 3 to 13 backward also means that at least 3 run forward.
    EXPECT_GE(backward, 3);
    EXPECT_LE(backward, 13);
    const double share = share_in_ranges(drawn(SCENES[0]), ranges);
    std::cout << "harbour: " << std::fixed << std::setprecision(2) << share << " % of the pixels in its ranges\n";
    RecordProperty("share_percent", std::to_string(share));
    EXPECT_GE(share, 22.0);
    EXPECT_LE(share, 28.0);
}

TEST(Scenes, VolcanoCyclesTheWayAPcPaintProgramWritesItsRanges) {
    const auto ranges = ranges_of(form_of(SCENES[1]));
    int ccrt = 0, backward = 0, still = 0;
    for (const Range& r : ranges) {
        if (r.kind == "CRNG") {
            // One active bit among them would make ranges_of treat every CRNG without it as still.
            EXPECT_FALSE(r.flags & 1) << "no CRNG range has its active bit";
        }
        ccrt += r.kind == "CCRT";
        backward += r.moves && r.reverse;
        still += !r.moves;
    }
    EXPECT_GE(ccrt, 1);
    EXPECT_GE(backward, 2) << "a CRNG with the reverse bit and a CCRT running backward";
    EXPECT_EQ(still, 2) << "the idle CRNG chunks: one entry, and rate 0";
    const auto flagged = std::count_if(ranges.begin(), ranges.end(),
                                       [](const Range& r) { return r.kind == "CRNG" && r.moves && r.reverse; });
    // Together with the two or more backward ranges above, this leaves at least one for a CCRT, as
    // ranges_of never marks a DRNG as reverse.
    EXPECT_EQ(flagged, 1);
}

TEST(Scenes, FairgroundChasesOverRegistersThatAreNotNeighbours) {
    const auto ranges = ranges_of(form_of(SCENES[2]));
    int drng = 0;
    for (const Range& r : ranges) {
        if (r.kind == "CRNG") {
            EXPECT_TRUE(r.flags & 1) << "active bit";
        }
        if (r.kind != "DRNG") continue;
        ++drng;
        EXPECT_TRUE(r.moves);
        bool apart = false;
        // One gap or step down is enough: 5, 6, 9 counts as apart because 9 is not 7. A single
        // entry would leave this false and fail.
        for (size_t i = 1; i < r.entries.size(); ++i) apart |= r.entries[i] != r.entries[i - 1] + 1;
        EXPECT_TRUE(apart) << "registers side by side";
    }
    EXPECT_EQ(drng, 1);
}

}  // namespace
