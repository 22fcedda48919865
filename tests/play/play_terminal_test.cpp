// SPDX-License-Identifier: MIT
// The player in a real terminal (tmux): the picture in its own shape, Space
// stops it, N goes to the next file, Esc, --seconds and SIGTERM end it, and
// the terminal is as it was afterwards.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>

#include "tests/play/play_scenes.h"
#include "tests/terminal/tmux_pane.h"

namespace {

using terminal_model::Cell;
using terminal_model::Screen;
using tmux_pane::Pane;
using tmux_pane::wait_until;

#define REQUIRE_PPMTOILBM() \
    if (!iff::have_ppmtoilbm()) GTEST_SKIP() << "netpbm's ppmtoilbm is not installed"

// The player on the two banded scenes, in a pane of 100 x 40.
tmux_pane::PaneRun player_run(const std::vector<std::string>& options) {
    const std::string dir = process::temp_dir();
    tmux_pane::PaneRun run = {play_test::player_path(), options, {}};
    for (const int variant : {0, 1}) {
        const std::string name = variant == 0 ? "scene.lbm" : "other.lbm";
        run.files.emplace_back(name, play_test::banded_scene(variant).ilbm(dir));
        run.args.push_back(name);
    }
    return run;
}

// The still colour of the first band, at the right of the picture: which
// scene is shown.
int64_t band_colour(const Screen& shown) { return Pane::at(shown, 0.9, 0.1); }
uint32_t still_colour(int variant) { return play_test::banded_scene(variant).colour(200); }

// Waits until the whole picture of the scene is drawn: every cell of the
// pane has its colour, the picture takes the full height, and its band
// of still colours is the scene's.
Screen wait_for_scene(const Pane& pane, int variant) {
    Screen shown(0, 0);
    EXPECT_TRUE(wait_until([&] {
        shown = pane.screen();
        const auto box = terminal_model::picture_box(shown);
        return Pane::drawn_in_full(shown) && box.height == tmux_pane::ROWS &&
               band_colour(shown) == still_colour(variant);
    })) << pane.text();
    return shown;
}

// Whether two screens show the same colours in every cell.
bool same_colours(const Screen& a, const Screen& b) {
    return a.cells.size() == b.cells.size() &&
           std::equal(a.cells.begin(), a.cells.end(), b.cells.begin(),
                      [](const Cell& x, const Cell& y) { return x.top() == y.top() && x.bottom() == y.bottom(); });
}

// Waits until the picture stands still (two screens 0.6 s apart agree,
// where a moving scene's fastest band steps twice a second) and gives it.
Screen still_screen(const Pane& pane) {
    Screen last = pane.screen();
    Screen now(0, 0);
    EXPECT_TRUE(wait_until([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        now = pane.screen();
        const bool same = same_colours(now, last);
        last = now;
        return same;
    })) << "the picture never stood still";
    return now;
}

TEST(PlayTerminal, ShowsThePictureInItsShapeSpaceStopsItNGoesOnEscEnds) {
    REQUIRE_PPMTOILBM();
    Pane pane(player_run({}), false, {});
    const Screen first = wait_for_scene(pane, 0);
    // 2 : 3 with cells twice as tall as wide, the whole height of the pane.
    const auto box = terminal_model::picture_box(first);
    EXPECT_EQ(box.height, tmux_pane::ROWS);
    EXPECT_NEAR(box.width / (2.0 * box.height), 2.0 / 3.0, 0.02);
    EXPECT_LE(std::abs(2 * box.left + box.width - tmux_pane::COLS), 1);

    pane.keys({"Space"});
    const Screen stopped = still_screen(pane);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    const Screen later = pane.screen();
    for (size_t k = 0; k < stopped.cells.size(); ++k) {
        ASSERT_EQ(stopped.cells[k].top(), later.cells[k].top()) << "cell " << k << " moved while paused";
        ASSERT_EQ(stopped.cells[k].bottom(), later.cells[k].bottom()) << "cell " << k << " moved while paused";
    }
    // The next file plays.
    pane.keys({"n"});
    const Screen next = wait_for_scene(pane, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    const Screen moving = pane.screen();
    bool moved = false;
    for (size_t k = 0; k < next.cells.size() && !moved; ++k) moved = next.cells[k].top() != moving.cells[k].top();
    EXPECT_TRUE(moved) << "the next file does not play";

    pane.keys({"Escape"});
    EXPECT_EQ(pane.status(), 0);
    pane.expect_terminal_restored();
    EXPECT_EQ(pane.file("leftover"), "");
}

TEST(PlayTerminal, SecondsAndSigtermEndTheShowingWithTheTerminalRestored) {
    REQUIRE_PPMTOILBM();
    {
        SCOPED_TRACE("--seconds 2");
        Pane pane(player_run({"--seconds", "2", "--blend"}), false, {});
        wait_for_scene(pane, 0);
        EXPECT_EQ(pane.status(), 0);
        pane.expect_terminal_restored();
    }
    SCOPED_TRACE("SIGTERM");
    Pane pane(player_run({}), false, {});
    wait_for_scene(pane, 0);
    ASSERT_EQ(kill(pane.pid(), SIGTERM), 0);
    EXPECT_EQ(pane.status(), 128 + SIGTERM);
    pane.expect_terminal_restored();
}

// The last row of the pane as text.
std::string last_row(const Screen& shown) {
    std::string text;
    for (int col = 0; col < shown.cols; ++col) {
        const uint32_t c = shown.at(col, shown.rows - 1).glyph;
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c == 0xD7) {
            text += "\u00d7";
        } else {
            text += '#';
        }
    }
    return text;
}

// While the picture stands still, a key's line shows on the last row,
// white on black from its first column, and stays: B and + say what they
// set, N the next file's name; then it goes and the row is the picture's
// again, cell for cell. The line's two seconds are the showing's own rule,
// kept exactly on a virtual clock (showing_test.cpp); here, where the
// player and the test share a machine that may be slow, the line must
// still be there at a reading that ended less than two seconds after the
// keys were sent, and go by itself.
TEST(PlayTerminal, AKeysLineShowsOnTheLastRowForTwoSeconds) {
    REQUIRE_PPMTOILBM();
    Pane pane(player_run({}), false, {});
    wait_for_scene(pane, 0);
    pane.keys({"Space"});
    const Screen stopped = still_screen(pane);
    const struct {
        std::vector<std::string> keys;
        std::string line;
    } cases[] = {
        {{"+"}, " speed \u00d7 1.25 "},
        {{"+"}, " speed \u00d7 1.56 "},
        {{"-", "-", "-"}, " speed \u00d7 0.8 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The line's two seconds start when the player takes the last key,
        // which is no earlier than this.
        const auto sent = std::chrono::steady_clock::now();
        pane.keys(c.keys);
        Screen shown(0, 0);
        ASSERT_TRUE(wait_until([&] {
            shown = pane.screen();
            return last_row(shown).rfind(c.line, 0) == 0;
        })) << last_row(shown);
        const Cell& letter = shown.at(1, shown.rows - 1);
        EXPECT_EQ(letter.fg, 0xFFFFFF);
        EXPECT_EQ(letter.bg, 0);
        std::this_thread::sleep_until(sent + std::chrono::milliseconds(1500));
        const std::string later = last_row(pane.screen());
        if (std::chrono::steady_clock::now() < sent + std::chrono::seconds(2)) {
            EXPECT_EQ(later.rfind(c.line, 0), 0u) << "gone before two seconds: " << later;
        }
        Screen after(0, 0);
        EXPECT_TRUE(wait_until([&] {
            after = pane.screen();
            return same_colours(after, stopped);
        })) << "the line did not go, or left the last row changed: " << last_row(after);
    }
    pane.keys({"b"});
    EXPECT_TRUE(wait_until([&] { return last_row(pane.screen()).rfind(" blend on ", 0) == 0; }));
    pane.keys({"n"});
    EXPECT_TRUE(wait_until([&] { return last_row(pane.screen()).rfind(" other.lbm ", 0) == 0; }));
    pane.keys({"Escape"});
    EXPECT_EQ(pane.status(), 0);
}

// The day scene as the terminal shows it: each pixel's colour at its centre.
std::vector<uint32_t> day_seen(const Screen& shown, const play_test::DayScene& scene) {
    std::vector<uint32_t> seen;
    for (int y = 0; y < scene.height; ++y) {
        for (int x = 0; x < scene.width; ++x) {
            seen.push_back(static_cast<uint32_t>(
                Pane::at(shown, (x + 0.5) / scene.width, (y + 0.5) / scene.height)));
        }
    }
    return seen;
}

// A worlds file in the terminal at chosen times of day: from --time 17:30
// (after noon, the fade from day back to night), stopped by Space; > and <
// move it by hours (past noon into the morning's fade, where night's cycles
// turn), and every still picture is the model's at that time.
TEST(PlayTerminal, AWorldAtChosenTimesOfDay) {
    const play_test::DayScene scene;
    const std::string text = scene.json();
    tmux_pane::PaneRun run = {play_test::player_path(), {"--time", "17:30", "world.json"}, {}};
    run.files.emplace_back("world.json", std::vector<uint8_t>(text.begin(), text.end()));
    Pane pane(run, false, {});
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(wait_until([&] { return terminal_model::picture_box(pane.screen()).height == 25; })) << pane.text();
    pane.keys({"Space"});
    const double paused = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const int64_t from = 17 * 3600 + 1800;
    const std::vector<int64_t> first = scene.times_of_day(day_seen(pane.screen(), scene), from,
                                                          from + static_cast<int64_t>(paused) + 2);
    ASSERT_FALSE(first.empty()) << "not the day at 17:30";
    const struct {
        std::vector<std::string> keys;
        int64_t moved;
    } steps[] = {{{">", ">"}, 2 * 3600}, {{"<", "<", "<", "<", "<", "<", "<", "<"}, -6 * 3600}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.moved);
        pane.keys(step.keys);
        // The picture comes to the moment the keys moved it to.
        EXPECT_TRUE(wait_until([&] {
            return !scene.times_of_day(day_seen(pane.screen(), scene), first.front() + step.moved,
                                       first.back() + step.moved)
                        .empty();
        }));
    }
    pane.keys({"q"});
    EXPECT_EQ(pane.status(), 0);
}

// Ctrl-Z gives the terminal back as it was while the player is stopped; fg
// brings the picture back and the showing goes on.
TEST(PlayTerminal, CtrlZGivesTheTerminalBackUntilThePlayerGoesOn) {
    REQUIRE_PPMTOILBM();
    Pane pane(player_run({}), true, {});
    wait_for_scene(pane, 0);
    pane.keys({"C-z"});
    EXPECT_TRUE(wait_until([&] { return pane.has("stty.stopped") && !pane.file("stty.stopped").empty(); }))
        << pane.text();
    EXPECT_EQ(pane.file("stty.stopped"), pane.file("stty.before"));
    EXPECT_EQ(pane.query("#{alternate_on}"), "0");
    EXPECT_EQ(pane.query("#{cursor_flag}"), "1");
    pane.keys({"Enter"});
    wait_for_scene(pane, 0);
    pane.keys({"q"});
    EXPECT_EQ(pane.status(), 0);
    pane.expect_terminal_restored();
}

}  // namespace
