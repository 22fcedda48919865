// SPDX-License-Identifier: MIT
// TINTWAVE_DISPLAY=terminal on Windows: tintwave.exe under Wine in a tmux
// pane, whose console takes the escape sequences and shows them in the
// terminal: the showing goes to the alternate screen and draws the
// picture in half blocks of 24-bit colour across the
// pane, a step changes it, Q ends it with the Linux build's status, and
// the terminal comes back as it was.
//
// The cells are not compared with the Linux build's: Wine's console keeps
// a screen of its own that it brings the terminal to, and it scrolls that
// screen up a row as the last cell of the last row is written, where a
// terminal (and Windows' own console with the sequences on) waits to wrap;
// so under Wine the picture stands a row higher than it is drawn.
#include <gtest/gtest.h>

#include "tests/terminal/quadrants.h"
#include "tests/terminal/tmux_pane.h"
#include "tests/windows/wine.h"

namespace {

using tmux_pane::Pane;
using tmux_pane::PaneRun;

// The viewer under Wine, in the test run's prefix, with the options.
PaneRun windows_viewer(const std::vector<std::string>& options) {
    std::vector<std::string> args = {"WINEPREFIX=" + wine::prefix(), "WINEDEBUG=-all",
                                     "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d", wine::program(),
                                     wine::viewer_path()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("p.bmp");
    return {"/usr/bin/env", args, {{"p.bmp", quadrants::file()}}};
}

// What is not as a picture drawn in half blocks (or spaces) of 24-bit
// colour across the pane would be (empty: nothing).
std::string not_drawn(const terminal_model::Screen& shown) {
    const terminal_model::Box box = terminal_model::picture_box(shown);
    // Across the pane, and most of its height (Wine's console may have
    // scrolled a row of it away).
    if (box.width != shown.cols || box.height * 4 < shown.rows * 3) {
        return "the picture's box is " + std::to_string(box.width) + " x " + std::to_string(box.height);
    }
    long blocks = 0;
    for (const auto& cell : shown.cells) {
        if (cell.glyph != ' ' && cell.glyph != 0x2580) return "a cell of U+" + std::to_string(cell.glyph);
        blocks += cell.glyph == 0x2580;
    }
    if (blocks == 0) return "no half blocks";
    if (!shown.kinds.rgb || shown.kinds.indexed) return "not in 24-bit colour";
    return "";
}

TEST(WindowsTerminal, TheShowingDrawsInTheTerminalStepsAndGivesItBack) {
    Pane windows(windows_viewer({"-k"}), false, {});
    terminal_model::Screen first(0, 0);
    tmux_pane::wait_until([&] { return not_drawn(first = windows.screen()).empty(); }, 30);
    EXPECT_EQ(not_drawn(first), "") << windows.text();
    EXPECT_EQ(windows.query("#{alternate_on}"), "1");
    windows.keys({"s"});
    terminal_model::Screen stepped(0, 0);
    EXPECT_TRUE(tmux_pane::wait_until(
        [&] {
            stepped = windows.screen();
            if (!not_drawn(stepped).empty() || stepped.cells.size() != first.cells.size()) return false;
            for (size_t k = 0; k < first.cells.size(); ++k) {
                if (stepped.cells[k].top() != first.cells[k].top()) return true;
            }
            return false;
        },
        20))
        << "the step did not show (" << not_drawn(stepped) << "):\n"
        << windows.text();
    windows.keys({"q"});
    Pane linux({"-k"});
    linux.picture();
    linux.keys({"q"});
    EXPECT_EQ(windows.status(), linux.status());
    windows.expect_terminal_restored();
}

}  // namespace
