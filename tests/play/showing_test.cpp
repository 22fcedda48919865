// SPDX-License-Identifier: MIT
// The showing both players run, in process: the colours it hands a screen
// and when they change, what it tells a player's timer, and the keys of
// the players' table.
#include <gtest/gtest.h>

#include <climits>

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
        {255, KeyAction::none},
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

}  // namespace
