// SPDX-License-Identifier: MIT
// The showing both players run, in process: the colours it hands a screen
// and when they change, what it tells a player's timer, and the keys of
// the players' table.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "showing/keys.h"
#include "showing/showing.h"

namespace {

constexpr int64_t S = 1000000000;

// 320 x 200 with entries 1 to 3 red, green and blue, cycling at one step a
// second (or following a real number, back and forth).
scene::Scene three_colours(scene::Motion motion = scene::Motion::cycle) {
    scene::Scene s;
    s.width = 320;
    s.height = 200;
    s.pixels.assign(320 * 200, 1);
    s.palette[1] = {255, 0, 0};
    s.palette[2] = {0, 255, 0};
    s.palette[3] = {0, 0, 255};
    scene::Range range = scene::contiguous_range(1, 3);
    range.rate = {1, 1};
    range.motion = motion;
    s.ranges.push_back(range);
    return s;
}

TEST(PlayShowing, HandsOnTheColoursAsBytesAndTellsWhenTheyChange) {
    const scene::Scene s = three_colours();
    showing::Showing showing;
    showing.show(s, 10 * S);
    const uint8_t* bytes = showing.palette();
    EXPECT_EQ((std::vector<uint8_t>(bytes + 3, bytes + 12)),
              (std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255}));
    // 320 x 200 fills 4:3, so each pixel is 5 wide for 6 high.
    EXPECT_EQ(showing.pixel_x(), 5);
    EXPECT_EQ(showing.pixel_y(), 6);
    EXPECT_EQ(showing.next_step_ns(10 * S), 11 * S);
    EXPECT_FALSE(showing.bring_to(10 * S + S / 2));
    EXPECT_TRUE(showing.bring_to(11 * S));
    EXPECT_EQ((std::vector<uint8_t>(bytes + 3, bytes + 6)), (std::vector<uint8_t>{0, 0, 255}));
    EXPECT_FALSE(showing.bring_to(11 * S));
}

TEST(PlayShowing, ANewSceneStartsAtItsTimeZeroAndKeepsSpeedAndBlend) {
    const scene::Scene first = three_colours();
    const scene::Scene second = three_colours();
    showing::Showing showing;
    showing.set_blend(true);
    showing.clock().set_speed({2, 1}, 0);
    showing.show(first, 0);
    showing.clock().set_paused(true, S);
    showing.show(second, 5 * S);
    EXPECT_EQ(showing.scene(), &second);
    EXPECT_FALSE(showing.clock().paused());
    EXPECT_TRUE(showing.blend());
    EXPECT_EQ(showing.clock().speed(), (scene::Fraction{2, 1}));
    EXPECT_EQ(showing.clock().scene_ns(6 * S), 2 * S);
}

// What the showing tells a player's timer: a step to wake for, or that every
// refresh must be looked at, or nothing.
struct MotionCase {
    const char* name;
    scene::Motion motion;
    bool blend;
    bool paused;
    bool every_moment;
    int64_t next_step_ns;  // after time 0
};

class PlayShowingMotion : public ::testing::TestWithParam<MotionCase> {};

TEST_P(PlayShowingMotion, TellsThePlayerWhenToLookAgain) {
    const MotionCase& c = GetParam();
    const scene::Scene s = three_colours(c.motion);
    showing::Showing showing;
    showing.set_blend(c.blend);
    showing.show(s, 0);
    showing.clock().set_paused(c.paused, 0);
    EXPECT_EQ(showing.changing_every_moment(), c.every_moment);
    EXPECT_EQ(showing.next_step_ns(0), c.next_step_ns);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayShowingMotion,
    ::testing::Values(MotionCase{"steps", scene::Motion::cycle, false, false, false, S},
                      MotionCase{"blend", scene::Motion::cycle, true, false, true, S},
                      MotionCase{"paused_blend", scene::Motion::cycle, true, true, false, INT64_MAX},
                      MotionCase{"smooth", scene::Motion::back_and_forth, false, false, true, INT64_MAX},
                      MotionCase{"paused_smooth", scene::Motion::back_and_forth, false, true, false, INT64_MAX}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlayShowing, ASceneWhereNothingMovesNeverWakesThePlayer) {
    scene::Scene s = three_colours();
    s.ranges[0].rate = {0, 1};
    showing::Showing showing;
    showing.set_blend(true);
    EXPECT_EQ(showing.next_step_ns(0), INT64_MAX);  // nothing shown yet
    showing.show(s, 0);
    EXPECT_FALSE(showing.changing_every_moment());
    EXPECT_EQ(showing.next_step_ns(0), INT64_MAX);
}

TEST(PlayShowingKeys, EveryKeyOfTheTableDoesItsAction) {
    using showing::KeyAction;
    const struct {
        int code;
        KeyAction action;
    } cases[] = {
        {'n', KeyAction::next},   {'N', KeyAction::next},       {'p', KeyAction::previous},
        {'P', KeyAction::previous}, {'1', KeyAction::pick},     {'9', KeyAction::pick},
        {' ', KeyAction::pause},  {'b', KeyAction::blend},      {'B', KeyAction::blend},
        {'+', KeyAction::faster}, {'-', KeyAction::slower},     {'f', KeyAction::fullscreen},
        {'F', KeyAction::fullscreen}, {'q', KeyAction::end},    {'Q', KeyAction::end},
        {27, KeyAction::end},     {3, KeyAction::end},          {'0', KeyAction::none},
        {'x', KeyAction::none},   {13, KeyAction::none},        {0, KeyAction::none},
        {255, KeyAction::none},   {'.', KeyAction::later},      {',', KeyAction::earlier},
        {'>', KeyAction::hour_later}, {'<', KeyAction::hour_earlier}, {'w', KeyAction::day_pace},
        {'W', KeyAction::day_pace}, {'t', KeyAction::wall_clock}, {'T', KeyAction::wall_clock},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(showing::key_action(c.code), c.action) << "key " << c.code;
    }
    EXPECT_EQ(showing::key_pick('1'), 0);
    EXPECT_EQ(showing::key_pick('9'), 8);
    // Page Down and Page Up come as 0 and their scan codes; the other
    // cursor keys do nothing.
    EXPECT_EQ(showing::scan_key_action(0x51), KeyAction::next);
    EXPECT_EQ(showing::scan_key_action(0x49), KeyAction::previous);
    for (const int scan : {0, 0x48, 0x50, 0x4B}) {
        EXPECT_EQ(showing::scan_key_action(scan), KeyAction::none) << "scan code " << scan;
    }
}

TEST(PlayShowingKeys, TheShowingTakesItsOwnKeysAndLeavesThePlayersToThem) {
    using showing::KeyAction;
    const scene::Scene s = three_colours();
    showing::Showing showing;
    showing.show(s, 0);
    EXPECT_TRUE(showing::take_key(KeyAction::pause, &showing, 2 * S));
    EXPECT_EQ(showing.clock().scene_ns(9 * S), 2 * S);
    EXPECT_TRUE(showing::take_key(KeyAction::pause, &showing, 9 * S));
    EXPECT_EQ(showing.clock().scene_ns(10 * S), 3 * S);
    EXPECT_TRUE(showing::take_key(KeyAction::faster, &showing, 10 * S));
    EXPECT_EQ(showing.clock().speed(), (scene::Fraction{5, 4}));
    EXPECT_TRUE(showing::take_key(KeyAction::slower, &showing, 10 * S));
    EXPECT_TRUE(showing::take_key(KeyAction::slower, &showing, 10 * S));
    EXPECT_EQ(showing.clock().speed(), (scene::Fraction{4, 5}));
    EXPECT_TRUE(showing::take_key(KeyAction::blend, &showing, 10 * S));
    EXPECT_TRUE(showing.blend());
    for (const KeyAction other : {KeyAction::none, KeyAction::next, KeyAction::previous, KeyAction::pick,
                                  KeyAction::fullscreen, KeyAction::end}) {
        EXPECT_FALSE(showing::take_key(other, &showing, 11 * S));
    }
    EXPECT_TRUE(showing.blend());
    EXPECT_FALSE(showing.clock().paused());
    EXPECT_EQ(showing.clock().speed(), (scene::Fraction{4, 5}));
}

// 16 x 8 pixels of entry 1, with a day: palette "night" (entry 1 black) at
// midnight and "noon" (entry 1 at 200, 100, 40) at 12:00 on a timeline, so
// that entry 1 at T has red floor(200 f), green floor(100 f) and blue
// floor(40 f), with f the way from the time before to the one after.
scene::Scene timeline_scene() {
    scene::Scene s;
    s.width = 16;
    s.height = 8;
    s.pixels.assign(16 * 8, 1);
    auto day = std::make_shared<scene::Day>();
    day->timeline = true;
    scene::DayPalette night;
    night.name = "night";
    scene::DayPalette noon;
    noon.name = "noon";
    noon.colours[1] = {200, 100, 40};
    day->palettes = {night, noon};
    day->modes.push_back({"timeline", {{0, 0, 0}, {43200, 43200, 1}}});
    s.day = day;
    return s;
}

// Entry 1 of the timeline scene at T whole seconds since midnight, in
// whole numbers: f = way / 43200.
std::vector<uint8_t> timeline_entry(int64_t seconds) {
    const int64_t day = (seconds % 86400 + 86400) % 86400;
    const int64_t way = day < 43200 ? day : 86400 - day;
    return {static_cast<uint8_t>(200 * way / 43200), static_cast<uint8_t>(100 * way / 43200),
            static_cast<uint8_t>(40 * way / 43200)};
}

std::vector<uint8_t> entry_1(const showing::Showing& showing) {
    return {showing.palette()[3], showing.palette()[4], showing.palette()[5]};
}

// A scene with a day runs by the day clock: its colours follow the time of
// day at the day's pace, the keys move it (and say the time), W runs a day
// in two minutes, Space stops the day with the cycles, and the player is
// woken when the day's colours change.
TEST(PlayShowingDay, TheColoursFollowTheDayClockAndItsKeys) {
    using showing::KeyAction;
    const scene::Scene s = timeline_scene();
    showing::Showing showing;
    showing.day_clock().start(6 * 3600 * S, 86400, 0);
    showing.show(s, 0);
    EXPECT_TRUE(showing.has_day());
    EXPECT_EQ(entry_1(showing), timeline_entry(6 * 3600));
    const struct {
        KeyAction key;
        int64_t seconds;  // the time of day after it
        const char* line;
    } steps[] = {
        {KeyAction::later, 6 * 3600 + 300, "06:05"},       {KeyAction::later, 6 * 3600 + 600, "06:10"},
        {KeyAction::earlier, 6 * 3600 + 300, "06:05"},     {KeyAction::hour_later, 7 * 3600 + 300, "07:05"},
        {KeyAction::hour_earlier, 6 * 3600 + 300, "06:05"}, {KeyAction::hour_earlier, 5 * 3600 + 300, "05:05"},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(showing::take_key(step.key, &showing, 0));
        showing.bring_to(0);
        EXPECT_EQ(entry_1(showing), timeline_entry(step.seconds)) << step.line;
        EXPECT_STREQ(showing.line(), step.line);
    }
    // Back before midnight and round it: the fade from noon to midnight
    // goes on into the next day.
    for (int k = 0; k < 6; ++k) showing::take_key(KeyAction::hour_earlier, &showing, 0);
    showing.bring_to(0);
    EXPECT_STREQ(showing.line(), "23:05");
    EXPECT_EQ(entry_1(showing), timeline_entry(23 * 3600 + 300));

    // At the day's own pace, a minute later is a minute later; the wake
    // comes no later than the next change of the colours, and by then
    // they have changed.
    showing.bring_to(60 * S);
    EXPECT_EQ(entry_1(showing), timeline_entry(23 * 3600 + 360));
    const int64_t wake = showing.next_step_ns(60 * S);
    ASSERT_GT(wake, 60 * S);
    ASSERT_LT(wake, 60 * S + 216 * S);
    const std::vector<uint8_t> before = entry_1(showing);
    int64_t changed = 60 * S;
    while (changed < wake && (showing.bring_to(changed), entry_1(showing) == before)) changed += S / 4;
    EXPECT_GE(changed, wake - S / 4) << "the colours changed before the player was woken";

    // W: a day in two minutes, 720 times the pace; Space stops it.
    ASSERT_TRUE(showing::take_key(KeyAction::day_pace, &showing, 60 * S));
    EXPECT_STREQ(showing.line(), "23:06, a day in 2 min");
    showing.bring_to(70 * S);
    EXPECT_EQ(entry_1(showing), timeline_entry(23 * 3600 + 360 + 7200));  // 01:06
    ASSERT_TRUE(showing::take_key(KeyAction::pause, &showing, 70 * S));
    showing.bring_to(100 * S);
    EXPECT_EQ(entry_1(showing), timeline_entry(3600 + 360));
    EXPECT_EQ(showing.next_step_ns(100 * S), INT64_MAX) << "paused, the line gone: nothing is to come";
    ASSERT_TRUE(showing::take_key(KeyAction::day_pace, &showing, 100 * S));
    EXPECT_STREQ(showing.line(), "01:06, a day in 24 h");
    // T: the wall clock's time, at the real pace, still paused.
    ASSERT_TRUE(showing::take_key(KeyAction::wall_clock, &showing, 100 * S, 18 * 3600 * S));
    EXPECT_STREQ(showing.line(), "18:00");
    showing.bring_to(200 * S);
    EXPECT_EQ(entry_1(showing), timeline_entry(18 * 3600));
    ASSERT_TRUE(showing::take_key(KeyAction::pause, &showing, 200 * S));
    showing.bring_to(260 * S);
    EXPECT_EQ(entry_1(showing), timeline_entry(18 * 3600 + 60));
}

// The line a key brings stays two seconds, and the player is woken when
// it goes, also where nothing else will change; another key's line
// replaces it and starts the two seconds again.
TEST(PlayShowingKeys, AKeysLineSaysWhatItSetForTwoSeconds) {
    using showing::KeyAction;
    scene::Scene still = three_colours();
    still.ranges.clear();
    showing::Showing showing;
    showing.show(still, 0);
    EXPECT_EQ(showing.line(), nullptr);
    const uint64_t serial = showing.line_serial();
    ASSERT_TRUE(showing::take_key(KeyAction::faster, &showing, 1 * S));
    showing.bring_to(1 * S);
    ASSERT_NE(showing.line(), nullptr);
    EXPECT_STREQ(showing.line(), "speed \u00d7 1.25");
    EXPECT_NE(showing.line_serial(), serial);
    EXPECT_EQ(showing.next_step_ns(1 * S), 3 * S);
    ASSERT_TRUE(showing::take_key(KeyAction::blend, &showing, 2 * S));
    showing.bring_to(3 * S);
    EXPECT_STREQ(showing.line(), "blend on");
    EXPECT_EQ(showing.next_step_ns(3 * S), 4 * S);
    showing.bring_to(4 * S - 1);
    EXPECT_NE(showing.line(), nullptr);
    const uint64_t shown = showing.line_serial();
    showing.bring_to(4 * S);
    EXPECT_EQ(showing.line(), nullptr);
    EXPECT_NE(showing.line_serial(), shown);
    EXPECT_EQ(showing.next_step_ns(4 * S), INT64_MAX);
    // Space says nothing; the time of day's keys do nothing without a day.
    const uint64_t quiet = showing.line_serial();
    for (const KeyAction key : {KeyAction::pause, KeyAction::later, KeyAction::hour_earlier, KeyAction::day_pace,
                                KeyAction::wall_clock}) {
        EXPECT_TRUE(showing::take_key(key, &showing, 5 * S));
    }
    EXPECT_EQ(showing.line_serial(), quiet);
}

TEST(PlayShowingKeys, TheLinesTextsForSpeedsAndTimesOfDay) {
    const struct {
        scene::Fraction speed;
        const char* text;
    } speeds[] = {
        {{1, 1}, "speed \u00d7 1"},        {{5, 4}, "speed \u00d7 1.25"},     {{25, 16}, "speed \u00d7 1.56"},
        {{4, 5}, "speed \u00d7 0.8"},      {{1, 8}, "speed \u00d7 0.13"},     {{8, 1}, "speed \u00d7 8"},
        {{125, 64}, "speed \u00d7 1.95"},  {{199, 100}, "speed \u00d7 1.99"}, {{1999, 1000}, "speed \u00d7 2"},
    };
    for (const auto& c : speeds) {
        EXPECT_EQ(showing::speed_line(c.speed), c.text) << c.speed.num << "/" << c.speed.den;
    }
    const struct {
        int64_t day_ns;
        const char* text;
    } times[] = {
        {0, "00:00"},
        {(13 * 3600 + 5 * 60 + 59) * S + S - 1, "13:05"},
        {scene::DAY_NS - 1, "23:59"},
        {scene::DAY_NS + 61 * S, "00:01"},  // the next day
        {-1, "23:59"},                       // the day before
        {-scene::DAY_NS - 3600 * S, "23:00"},
    };
    for (const auto& c : times) {
        EXPECT_EQ(showing::day_time_line(c.day_ns), c.text) << c.day_ns;
    }
}

}  // namespace
