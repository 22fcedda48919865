// SPDX-License-Identifier: MIT
// The animation loop and its frame pace, on the virtual clock.
#include <gtest/gtest.h>

#include <cstring>

#include "animation/animation.h"
#include "tests/showing/showing_helpers.h"

namespace {

using scripted::MS;
using scripted::tick_start_ns;

// Computed as the difference of two tick starts, so tick lengths always add up exactly to the
// distance between boundaries, whatever rounding tick_start_ns applies.
int64_t tick_length_ns(int64_t tick) { return tick_start_ns(tick + 1) - tick_start_ns(tick); }

// ---- One cycle with -1 ----

struct OnceCase {
    uint8_t cycle_start;  // byte 50 of the file
    uint8_t loop_mode;    // byte 51
    // Placed before -1 and the path. The test takes a non-empty list to mean that no palette entry
    // rotates, so an option that keeps the rotation does not fit here.
    std::vector<std::string> options;
    // Counts uploads after the first one, which shows the picture before any frame has run.
    int frames;
    // State 0 is the palette exactly as the picture first shows it.
    int last_state;       // rotation state of the last upload
};

void PrintTo(const OnceCase& c, std::ostream* os) {
    *os << "cycle_start " << int(c.cycle_start) << ", loop_mode " << int(c.loop_mode);
    for (const std::string& option : c.options) *os << " " << option;
}

class OnceShowing : public ::testing::TestWithParam<OnceCase> {};

// Checks the order of calls as well as their number: a pass that uploads twice, or tests the keys
// twice without an upload, fails even when the total is right.
TEST_P(OnceShowing, RunsItsFramesWithOneUploadPerPass) {
    const OnceCase& c = GetParam();
    const std::string path = showing::picture_file({.cycle_start = c.cycle_start, .loop_mode = c.loop_mode});
    scripted::reset();
    std::vector<std::string> arguments = c.options;
    arguments.push_back("-1");
    arguments.push_back(path);
    const auto outcome = scripted::run(arguments);
    ASSERT_FALSE(outcome.exited) << outcome.out;

    const auto uploads = scripted::uploads();
    ASSERT_EQ(static_cast<int>(uploads.size()), 1 + c.frames) << "the first upload shows the picture";
    // Every pass begins with a key test and uploads once.
    int uploads_in_pass = -1;
    // The counter stays at -1 until the first key test, so the upload that shows the picture is
    // not charged to any pass.
    for (const scripted::Call& call : scripted::calls()) {
        if (std::strcmp(call.name, "key_available") == 0) {
            // The first key test has no finished pass behind it and compares -1 with itself; each
            // later one demands exactly one upload in the pass it closes.
            EXPECT_EQ(uploads_in_pass, uploads_in_pass < 0 ? -1 : 1);
            uploads_in_pass = 0;
        } else if (std::strcmp(call.name, "bios_set_dac_block") == 0 && uploads_in_pass >= 0) {
            ++uploads_in_pass;
            EXPECT_EQ(call.args[0], 0);
            EXPECT_EQ(call.args[1], 256);
        }
    }
    // No key test follows the last pass, so its count is checked here. A further key test after
    // the last upload would have reset the count to 0.
    EXPECT_EQ(uploads_in_pass, 1) << "the showing ends right after its last upload";
    // 256 lies one past the last palette entry, so the expected palette has nothing to rotate.
    const int cycle_start = c.options.empty() ? c.cycle_start : 256;
    EXPECT_EQ(uploads.front(), showing::rotated_palette(1, cycle_start, 0));
    EXPECT_EQ(uploads.back(), showing::rotated_palette(1, cycle_start, c.last_state));
}

// From 200, 56 entries rotate: loop mode 0 takes 256 - 200 - 1 = 55 steps and ends at state 55,
// while mode 1 goes out and back in 2 * 55 = 110 and ends at state 0. From 254 only two entries
// are left, giving 1 and 2 frames. Starts 0 and 255 move nothing, so their last state is 0 however
// many frames they run.
INSTANTIATE_TEST_SUITE_P(
    CycleStarts, OnceShowing,
    ::testing::Values(OnceCase{0, 0, {}, 255, 0}, OnceCase{0, 1, {}, 2, 0},
                      OnceCase{200, 0, {}, 55, 55}, OnceCase{200, 1, {}, 110, 0},
                      OnceCase{254, 0, {}, 1, 1}, OnceCase{254, 1, {}, 2, 0},
                      OnceCase{255, 0, {}, 1, 0}, OnceCase{255, 1, {}, 1, 0},
                      OnceCase{10, 0, {"-c", "0"}, 1, 0}));

// ---- Keys ----

TEST(AnimationKeys, StepModeStepsOnLowerCaseSAndEndsOnAnyOtherKey) {
    const std::string path = showing::picture_file();
    // All four keys wait from time 0. Each of the first two gives one step, the S is read and ends
    // the showing, and the last s stays unread.
    scripted::reset({.keys = showing::keys_at(0, "ssSs")});
    const auto outcome = scripted::run({"-k", path});
    ASSERT_FALSE(outcome.exited);
    const auto uploads = scripted::uploads();
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(uploads[1], showing::rotated_palette(1, 200, 1));
    EXPECT_EQ(uploads[2], showing::rotated_palette(1, 200, 2));
    EXPECT_EQ(scripted::keys_left(), 1u) << "the showing ends at the S";
}

TEST(AnimationKeys, KeyWaitingAtTheStartEndsTheShowingBeforeItsFirstFrame) {
    const std::string path = showing::picture_file();
    // The a is read and ends the showing; the b must remain, which proves that the key is read
    // once and the rest of the input is left alone.
    scripted::reset({.keys = showing::keys_at(0, "ab")});
    const auto outcome = scripted::run({path});
    ASSERT_FALSE(outcome.exited);
    EXPECT_EQ(scripted::uploads().size(), 1u);
    EXPECT_EQ(scripted::calls_named("read_key").size(), 1u);
    EXPECT_EQ(scripted::keys_left(), 1u);
}

TEST(AnimationKeys, KeyDuringTheShowingIsReadAloneAfterTheFrameItArrivedIn) {
    const std::string path = showing::picture_file();
    // Frames are two ticks; the keys arrive 1 ms into the fourth frame's wait.
    const int64_t key_time = tick_start_ns(6) + MS;
    // One key press that arrives as two codes, a 0 and then 0x48, both at the same moment.
    scripted::reset({.keys = {{key_time, 0}, {key_time, 0x48}}});
    const auto outcome = scripted::run({path});
    ASSERT_FALSE(outcome.exited);
    const auto reads = scripted::calls_named("read_key");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(scripted::keys_left(), 1u) << "the second code of the key stays waiting";
    const auto uploads = scripted::calls_named("bios_set_dac_block");
    EXPECT_GE(uploads.back().at_ns, key_time) << "the frame in progress is still shown";
    // Waits end at ticks 2, 4, 6 and 8. The key comes just after tick 6, so the wait until tick 8
    // and its upload still complete: four frames on top of the first upload.
    EXPECT_EQ(uploads.size(), 1u + 4u);
}

// ---- Frame pacing ----

TEST(FramePacing, FirstWaitCountsFromItsOwnCall) {
    for (int16_t frame_ms : {50, 100, 150}) {
        const int wait_ticks = frame_ms / 50;
        // The phase is how far into tick 10 the wait is called: at its start, part way through,
        // and just before its end.
        for (double phase : {0.0, 0.4, 0.999}) {
            scripted::reset();
            const int64_t start = tick_start_ns(10) + static_cast<int64_t>(phase * tick_length_ns(10));
            // The clock stands at 0 after the reset, so advancing by start sets it to that
            // absolute time.
            scripted::advance_ns(start);
            wait_frame(frame_ms);
            SCOPED_TRACE(testing::Message() << frame_ms << " ms from phase " << phase);
            // Ticks are counted, not elapsed time: 100 ms called at phase 0.4 ends at the start of
            // tick 12, about 1.6 ticks later. A first wait can thus fall short by almost one tick,
            // but never runs longer than its whole ticks.
            EXPECT_EQ(scripted::now_ns(), tick_start_ns(10 + wait_ticks));
            EXPECT_LE(scripted::now_ns() - start, tick_start_ns(10 + wait_ticks) - tick_start_ns(10));
            EXPECT_EQ(first_wait, 0);
            EXPECT_EQ(last_frame_tick, 10 + wait_ticks);
        }
    }
}

TEST(FramePacing, LaterWaitsEndWholeTicksAfterThePreviousOne) {
    // The tick count is the frame time divided by 50, rounded down: 99 gives 1, 149 gives 2, and
    // 32767 gives 655.
    const struct {
        int16_t frame_ms;
        int ticks;
    } cases[] = {{50, 1}, {99, 1}, {100, 2}, {149, 2}, {150, 3}, {32767, 655}};
    for (const auto& c : cases) {
        scripted::reset();
        wait_frame(c.frame_ms);
        for (int frame = 0; frame < 3; ++frame) {
            const int32_t previous = last_frame_tick;
            scripted::advance_ns(3 * MS);  // the work of a frame
            wait_frame(c.frame_ms);
            // The end is reckoned from the previous wait's tick, so the 3 ms of work are absorbed
            // and do not add up over the frames.
            EXPECT_EQ(scripted::now_ns(), tick_start_ns(previous + c.ticks)) << c.frame_ms << " ms";
            EXPECT_EQ(last_frame_tick, previous + c.ticks);
        }
    }
}

TEST(FramePacing, WorkLongerThanTheWaitIsNotMadeUpLater) {
    scripted::reset();
    wait_frame(100);
    const int32_t end_of_first = last_frame_tick;
    // Puts the clock 5 ms into the third tick after the first wait. The next wait was due to end
    // at the second, so it is already overdue when called.
    scripted::advance_ns(tick_start_ns(end_of_first + 3) + 5 * MS - scripted::now_ns());
    const size_t calls_before = scripted::calls().size();
    const int64_t called_at = scripted::now_ns();
    wait_frame(100);
    EXPECT_EQ(scripted::now_ns(), called_at) << "returns at its first reading";
    EXPECT_EQ(scripted::calls().size() - calls_before, 2u) << "one reading in the loop, one after it, no pause";
    EXPECT_EQ(last_frame_tick, end_of_first + 3);
    // The schedule restarts from the tick actually reached, so this wait ends at 3 + 2 = 5 ticks
    // after the first, not at 4 as it would if the lost tick were caught up.
    wait_frame(100);
    EXPECT_EQ(scripted::now_ns(), tick_start_ns(end_of_first + 5));
}

TEST(FramePacing, BelowFiftyMillisecondsWaitsTheSixteenBitsAsADelay) {
    // Negative times are taken modulo 65536: -1 waits 65535 ms, and -3036 waits 65536 - 3036 =
    // 62500 ms.
    const struct {
        int16_t frame_ms;
        int32_t delay;
    } cases[] = {{49, 49}, {20, 20}, {0, 0}, {-1, 65535}, {-32768, 32768}, {-3036, 62500}};
    for (const auto& c : cases) {
        scripted::reset();
        // A marker value: finding it unchanged afterwards shows that the delay path does not touch
        // the tick schedule.
        last_frame_tick = 1234;
        wait_frame(c.frame_ms);
        // A single call means that the clock is not read at all on this path.
        ASSERT_EQ(scripted::calls().size(), 1u) << c.frame_ms;
        EXPECT_STREQ(scripted::calls()[0].name, "delay_ms");
        EXPECT_EQ(scripted::calls()[0].args[0], c.delay) << c.frame_ms;
        EXPECT_EQ(scripted::now_ns(), c.delay * MS);
        EXPECT_EQ(first_wait, 1);
        EXPECT_EQ(last_frame_tick, 1234);
    }
}

// The whole loop: the work of a frame (here the upload) shorter than the
// frame leaves the pace on the tick boundaries; longer work sets the pace.
TEST(FramePacing, ShowingKeepsTheTickScheduleWhateverShorterWorkTakes) {
    const std::string path = showing::picture_file({.cycle_start = 240});
    // A default frame is two ticks, about 110 ms, so 30 ms of work fits inside it and 150 ms does
    // not.
    const struct {
        int64_t work_ns;
        bool on_ticks;
    } cases[] = {{30 * MS, true}, {150 * MS, false}};
    for (const auto& c : cases) {
        scripted::reset({.cost_ns = {{"bios_set_dac_block", c.work_ns}}});
        ASSERT_FALSE(scripted::run({"-1", path}).exited);
        const auto uploads = scripted::calls_named("bios_set_dac_block");
        // Entries 240 to 255 rotate, which makes 15 frames after the picture's own upload.
        ASSERT_EQ(uploads.size(), 16u);
        // Starts at 2 because each comparison looks back one upload, and upload 0 shows the
        // picture without a wait before it, so it need not fall on a tick boundary.
        for (size_t k = 2; k < uploads.size(); ++k) {
            const int64_t at = uploads[k].at_ns, before = uploads[k - 1].at_ns;
            if (c.on_ticks) {
                const int64_t tick = scripted::tick_at_ns(at);
                EXPECT_EQ(at, tick_start_ns(tick)) << "frame " << k;
                EXPECT_EQ(before, tick_start_ns(tick - 2)) << "frame " << k;
            } else {
                // An overdue wait returns at once, so uploads follow each other at exactly the
                // cost of one upload.
                EXPECT_EQ(at - before, c.work_ns) << "frame " << k;
            }
        }
    }
}

}  // namespace
