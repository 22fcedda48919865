// SPDX-License-Identifier: MIT
// The program in a real terminal: tmux runs it in a pane of its own server,
// the test types keys, sends signals, resizes the pane and reads what the
// pane shows, colours included.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/support/fixture.h"
#include "tests/support/process.h"
#include "tests/terminal/quadrants.h"
#include "tests/terminal/terminal_model.h"
#include "tests/terminal/tmux_pane.h"

namespace {

using terminal_model::Screen;
using tmux_pane::COLS;
using tmux_pane::Pane;
using tmux_pane::PaneTerminal;
using tmux_pane::ROWS;
using tmux_pane::wait_until;

// The picture fills the terminal in the monitor's 4:3 shape, centred, with
// black around it, each block of the file in its place.
void expect_picture(const Screen& shown, uint32_t top_right, uint32_t bottom_left) {
    // The box is measured from the colours shown, not computed from the size, so the layout is
    // checked from outside. It counts cells that are neither default nor black, which leaves the
    // black surround out.
    const auto box = terminal_model::picture_box(shown);
    EXPECT_TRUE(box.width == shown.cols || box.height == shown.rows) << box.width << "x" << box.height;
    // A cell counts as twice as tall as wide, hence the 2. Rounding to whole cells needs the
    // tolerance: 100 columns want 37.5 rows, and 37 rows give 1.351, 38 give 1.316, against 1.333.
    EXPECT_NEAR(box.width / (2.0 * box.height), 4.0 / 3.0, 0.06);
    // This is the left margin minus the right one. An odd remainder cannot be split evenly, so a
    // difference of one cell is allowed.
    EXPECT_LE(std::abs(2 * box.left + box.width - shown.cols), 1);
    EXPECT_LE(std::abs(2 * box.top + box.height - shown.rows), 1);
    for (int row = 0; row < shown.rows; ++row) {
        for (int col = 0; col < shown.cols; ++col) {
            const bool inside = col >= box.left && col < box.left + box.width && row >= box.top &&
                                row < box.top + box.height;
            if (!inside) {
                // The surround must be painted black (0); a cell left at the default colour (-1)
                // fails. ASSERT leaves this function at the first wrong cell, so a misplaced box
                // does not report thousands of them.
                ASSERT_EQ(shown.at(col, row).bg, 0) << "cell " << col << "," << row;
            }
        }
    }
    EXPECT_EQ(Pane::at(shown, 0.25, 0.25), quadrants::RED);
    EXPECT_EQ(Pane::at(shown, 0.75, 0.25), top_right);
    EXPECT_EQ(Pane::at(shown, 0.25, 0.75), bottom_left);
    EXPECT_EQ(Pane::at(shown, 0.75, 0.75), quadrants::WHITE);
    // The corners of the box belong to their blocks.
    EXPECT_EQ(shown.at(box.left, box.top).top(), quadrants::RED);
    // The top half of the first cell and the bottom half of the last are the outermost halves of
    // the picture, so a shift of even half a cell can show here.
    EXPECT_EQ(shown.at(box.left + box.width - 1, box.top + box.height - 1).bottom(), quadrants::WHITE);
}

TEST(TerminalShowing, StepModeShowsThePictureAndSStepsOnlyTheCycledColours) {
    Pane pane({"-k"});
    const Screen before = pane.picture();
    expect_picture(before, quadrants::colour(250), quadrants::colour(251));

    // One forward step: every cycled index takes the colour of the next
    // (both cycled blocks, which the frame may bring one at a time).
    pane.keys({"s"});
    Screen after(0, 0);
    EXPECT_TRUE(wait_until([&] {
        after = pane.screen();
        return Pane::at(after, 0.75, 0.25) == quadrants::colour(251) &&
               Pane::at(after, 0.25, 0.75) == quadrants::colour(252);
    }));
    expect_picture(after, quadrants::colour(251), quadrants::colour(252));
    // Halves that were exactly red, white or black must stay so. Halves on the border of two
    // blocks may mix in a cycled colour; such a mixture equals none of the three and is passed
    // over.
    for (size_t k = 0; k < before.cells.size(); ++k) {
        for (const int64_t fixed : {int64_t{quadrants::RED}, int64_t{quadrants::WHITE}, int64_t{0}}) {
            if (before.cells[k].top() == fixed) {
                EXPECT_EQ(after.cells[k].top(), fixed) << "cell " << k;
            }
            if (before.cells[k].bottom() == fixed) {
                EXPECT_EQ(after.cells[k].bottom(), fixed) << "cell " << k;
            }
        }
    }

    pane.keys({"x"});
    // Waiting for the status comes before reading the other records: the pane's script renames
    // status.new to status only after it has written stty.after and leftover.
    EXPECT_EQ(pane.status(), 0);
    pane.expect_terminal_restored();
    EXPECT_EQ(pane.file("leftover"), "");
}

TEST(TerminalShowing, OnceEndsByItselfWithTheTerminalRestored) {
    // 19 frames at the default pace: about two seconds.
    Pane pane({"-1"}, quadrants::file(236));
    const Screen shown = pane.picture();
    const auto box = terminal_model::picture_box(shown);
    // Width is the limiting side here: 40 rows would allow 106 columns at 4:3, more than the 100
    // there are.
    EXPECT_EQ(box.width, COLS);
    EXPECT_EQ(Pane::at(shown, 0.75, 0.75), quadrants::WHITE);
    // No key was sent, so a status arriving within the wait shows that the run ended unaided.
    EXPECT_EQ(pane.status(), 0);
    pane.expect_terminal_restored();
}

TEST(TerminalShowing, ResizingTheTerminalRedrawsAtTheNewSize) {
    Pane pane({"-k"});
    pane.picture();
    pane.tmux({"resize-window", "-x", "60", "-y", "30"});
    Screen resized(0, 0);
    EXPECT_TRUE(wait_until([&] {
        resized = pane.screen();
        const auto box = terminal_model::picture_box(resized);
        // The pane has its new size before the program has redrawn. A 100-column picture merely
        // cut at 60 would show column 45 at this place, still in its left half, so white there
        // means the new picture has arrived.
        return resized.cols == 60 && box.width == 60 && Pane::at(resized, 0.75, 0.75) == quadrants::WHITE;
    })) << pane.text();
    expect_picture(resized, quadrants::colour(250), quadrants::colour(251));
    pane.keys({"q"});
    pane.status();
}

TEST(TerminalShowing, EscapeSequencesAndALoneEscEndAStepShowing) {
    // With -H, tmux sends the words that follow as bytes in hexadecimal, 1b being ESC, so the
    // exact sequence reaches the program whatever mode the pane is in.
    const struct {
        const char* name;
        std::vector<std::string> keys;
    } cases[] = {
        {"Up arrow", {"Up"}},
        {"Up arrow in application cursor mode", {"-H", "1b", "4f", "41"}},
        {"Ctrl-Up", {"-H", "1b", "5b", "31", "3b", "35", "41"}},
        {"Shift-Tab", {"BTab"}},
        {"Esc alone", {"Escape"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case ends its program, so each needs a pane of its own.
        Pane pane({"-k"});
        pane.picture();
        pane.keys(c.keys);
        EXPECT_EQ(pane.status(), 0);
        // A program that ended on the ESC byte alone would leave the rest of the sequence, such as
        // "[1;5A", to be typed into the shell; it would turn up in leftover.
        EXPECT_EQ(pane.file("leftover"), "");
        pane.expect_terminal_restored();
    }
}

// Ctrl-Z stops the program with the terminal as it was before the showing;
// when it goes on, the picture is drawn again and the showing continues.
TEST(TerminalShowing, CtrlZGivesTheTerminalBackUntilTheProgramGoesOn) {
    // The last argument turns on job control in the pane's shell, without which the script could
    // not bring the stopped program back with fg.
    Pane pane({"-k"}, quadrants::file(), true);
    pane.picture();
    pane.keys({"C-z"});
    // The shell creates the file before stty writes to it, so existence alone is not enough: an
    // empty reading would fail the comparison below.
    EXPECT_TRUE(wait_until([&] { return pane.has("stty.stopped") && !pane.file("stty.stopped").empty(); })) << pane.text();
    EXPECT_EQ(pane.file("stty.stopped"), pane.file("stty.before"));
    EXPECT_EQ(pane.query("#{alternate_on}"), "0");
    EXPECT_EQ(pane.query("#{cursor_flag}"), "1");
    // The script waits in "read line" after recording the settings; Enter lets it go on to fg.
    pane.keys({"Enter"});
    // Waiting for the full picture makes sure the next key is typed to the resumed program and not
    // to the shell.
    pane.picture();
    pane.keys({"x"});
    EXPECT_EQ(pane.status(), 0);
    pane.expect_terminal_restored();
}

TEST(TerminalShowing, ATerminatingSignalRestoresTheTerminalAndKillsTheProgram) {
    const struct {
        int signal;
        bool from_keyboard;
    } cases[] = {{SIGINT, true}, {SIGTERM, false}, {SIGHUP, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        Pane pane({"-k"});
        pane.picture();
        if (c.from_keyboard) {
            pane.keys({"C-c"});
        } else {
            // The pid file stays valid because the inner shell writes its own id and then replaces
            // itself with the program by exec. The picture seen above means the file has been
            // written.
            ASSERT_EQ(kill(pane.pid(), c.signal), 0);
        }
        // A shell reports 128 plus the number for a program killed by a signal, 143 for SIGTERM
        // (15), so a program that caught the signal and exited with 0 would fail.
        EXPECT_EQ(pane.status(), 128 + c.signal);
        pane.expect_terminal_restored();
    }
}

// Each colour depth, chosen from the terminal or by TINTWAVE_COLORS: the
// blocks of a picture whose colours lie off every palette show in the
// entries a plain search of that palette finds nearest, sent with that
// depth's sequences only.
enum class Depth { rgb, palette256, palette16, palette8 };

// Red-mean weighted distance, searched over every entry of the depth.
uint32_t nearest_shown(uint32_t rgb, Depth depth) {
    if (depth == Depth::rgb) return rgb;
    // In 256 colours the search skips entries 0 to 15, which users commonly redefine in their
    // terminals, and keeps to the cube and the grey ramp.
    const int first = depth == Depth::palette256 ? 16 : 0;
    const int end = depth == Depth::palette256 ? 256 : depth == Depth::palette16 ? 16 : 8;
    const auto component = [](uint32_t c, int shift) { return static_cast<double>((c >> shift) & 0xFF); };
    uint32_t best = 0;
    double best_distance = 1e30;
    for (int index = first; index < end; ++index) {
        const uint32_t entry = terminal_model::palette_colour(index);
        const double mean = (component(rgb, 16) + component(entry, 16)) / 2;
        const double dr = component(rgb, 16) - component(entry, 16);
        const double dg = component(rgb, 8) - component(entry, 8);
        const double db = component(rgb, 0) - component(entry, 0);
        // Green always weighs 4. Red weighs from 2 to nearly 3 as the mean red rises from 0 to
        // 255, and blue the other way round.
        const double distance = (2 + mean / 256) * dr * dr + 4 * dg * dg + (2 + (255 - mean) / 256) * db * db;
        if (distance < best_distance) {
            best_distance = distance;
            best = entry;
        }
    }
    // The entry's colour is returned, not its index, because Screen holds colours.
    return best;
}

TEST(TerminalShowing, EachColourDepthShowsTheNearestColoursOfItsPalette) {
    // The four blocks' colours as the 6-bit colour table gives them back.
    const uint32_t six_bit[4] = {0xCB2851, 0x28A2DF, 0x8E8E30, 0x515151};  // 10, 250, 251, 20
    // Same order as six_bit above and places below: top left, top right, bottom left, bottom
    // right.
    const int indices[4] = {10, 250, 251, 20};
    std::vector<uint8_t> picture = quadrants::file();
    for (int k = 0; k < 4; ++k) {
        // A BMP's colour table follows 54 bytes of headers, four bytes an entry, blue first. Index
        // 10 starts at byte 94, where 0xCB2851 is stored as 51, 28, CB.
        for (int c = 0; c < 3; ++c) picture[54 + 4 * indices[k] + c] = static_cast<uint8_t>(six_bit[k] >> (8 * c));
    }
    const bool direct_terminfo = process::run({.argv = {"/bin/sh", "-c", "infocmp tmux-direct > /dev/null 2>&1"}}).status == 0;
    const struct {
        const char* name;
        PaneTerminal terminal;
        Depth depth;
    } cases[] = {
        {"COLORTERM=truecolor", {"tmux-256color", true, ""}, Depth::rgb},
        {"terminfo with RGB", {"tmux-direct", false, ""}, Depth::rgb},
        {"256 colours, no RGB", {"tmux-256color", false, ""}, Depth::palette256},
        {"8 colours (screen)", {"screen", false, ""}, Depth::palette8},
        {"TINTWAVE_COLORS=16 on an RGB terminal", {"tmux-256color", true, "16"}, Depth::palette16},
        {"TINTWAVE_COLORS=256 on an RGB terminal", {"tmux-direct", true, "256"}, Depth::palette256},
        {"TINTWAVE_COLORS=24bit on an 8-colour terminal", {"screen", false, "24bit"}, Depth::rgb},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.terminal.term == "tmux-direct" && !direct_terminfo) {
            // A missing terminfo entry fails the test rather than skipping it, but the remaining
            // cases still run.
            ADD_FAILURE() << "no terminfo entry tmux-direct (Debian's ncurses-term)";
            continue;
        }
        Pane pane({"-k"}, picture, false, c.terminal);
        const double places[4][2] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};
        Screen shown(0, 0);
        // Pane::picture() would not do here: it waits for quadrants::RED, and this picture's top
        // left block has another colour.
        const bool shows = wait_until([&] {
            shown = pane.screen();
            if (terminal_model::picture_box(shown).width == 0) return false;
            for (int k = 0; k < 4; ++k) {
                if (Pane::at(shown, places[k][0], places[k][1]) != nearest_shown(six_bit[k], c.depth)) return false;
            }
            return true;
        });
        EXPECT_TRUE(shows) << pane.tmux({"capture-pane", "-e", "-p"}).out;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(Pane::at(shown, places[k][0], places[k][1]), nearest_shown(six_bit[k], c.depth)) << "block " << k;
        }
        EXPECT_EQ(shown.kinds.rgb, c.depth == Depth::rgb);
        EXPECT_EQ(shown.kinds.indexed, c.depth == Depth::palette256);
        // These two only forbid. The 16-colour depth may use basic and bright sequences, and which
        // of them appear depends on the entries chosen.
        EXPECT_FALSE(shown.kinds.bright && c.depth != Depth::palette16);
        EXPECT_FALSE(shown.kinds.basic && (c.depth == Depth::rgb || c.depth == Depth::palette256));
        pane.keys({"x"});
        EXPECT_EQ(pane.status(), 0);
    }
}

}  // namespace

namespace {

TEST(TerminalShowing, WithoutATerminalThereIsNoDisplay) {
    const std::string dir = process::temp_dir();
    fixture::write_file(dir + "/p.bmp", quadrants::file());
    // The program runs directly, not in a pane. With -1 it would end by itself even if it did find
    // a display, so the test does not wait for a key.
    const auto result = process::run({.argv = {process::tintwave_path(), "-1", dir + "/p.bmp"},
                                      .env = {{"TINTWAVE_DISPLAY", "terminal"}}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "No VESA support found!\n");
}

}  // namespace
