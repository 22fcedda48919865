// SPDX-License-Identifier: MIT
// What a terminal shows, read back for the tests: from the program's own
// output (a small interpreter of the sequences the terminal display sends)
// or from a tmux pane's capture with its colours.
#ifndef TINTWAVE_TESTS_TERMINAL_MODEL_H
#define TINTWAVE_TESTS_TERMINAL_MODEL_H

#include <cstdint>
#include <string>
#include <vector>

namespace terminal_model {

constexpr int64_t DEFAULT_COLOUR = -1;

// The colour a terminal shows for a palette entry: the VGA colours for
// 0..15, the 6 x 6 x 6 cube for 16..231 and the grey ramp for 232..255.
uint32_t palette_colour(int index);

// Which kinds of colour sequence the output used.
struct ColourKinds {
    bool rgb = false;       // 38;2 / 48;2
    bool indexed = false;   // 38;5 / 48;5
    bool basic = false;     // 30..37 / 40..47
    bool bright = false;    // 90..97 / 100..107
};

struct Cell {
    uint32_t glyph = ' ';
    int64_t fg = DEFAULT_COLOUR;  // 0xRRGGBB, or DEFAULT_COLOUR
    int64_t bg = DEFAULT_COLOUR;
    bool written = false;         // set by Screen::feed, cleared by clear_written
    // The colours of the cell's upper and lower halves.
    int64_t top() const { return glyph == 0x2580 ? fg : bg; }
    int64_t bottom() const { return bg; }
};

struct Screen {
    int cols = 0, rows = 0;
    std::vector<Cell> cells;
    // Modes the output switched.
    bool alternate = false;
    bool cursor_hidden = false;
    int sync_depth = 0;      // synchronized updates begun and not ended
    int sync_updates = 0;    // synchronized updates ended
    bool unknown_sequence = false;
    ColourKinds kinds;

    Screen(int c, int r) : cols(c), rows(r), cells(static_cast<size_t>(c) * r) {}
    Cell& at(int col, int row) { return cells[static_cast<size_t>(row) * cols + col]; }
    const Cell& at(int col, int row) const { return cells[static_cast<size_t>(row) * cols + col]; }
    // Applies terminal output: cursor moves, colours (24-bit and palette
    // entries, as palette_colour gives them), characters and the private
    // modes the display uses.
    void feed(const std::string& bytes);
    void clear_written();

private:
    int row_ = 0, col_ = 0;
    int64_t fg_ = DEFAULT_COLOUR, bg_ = DEFAULT_COLOUR;
};

// A tmux capture (capture-pane -e -p -N) of a cols x rows pane.
Screen parse_capture(const std::string& capture, int cols, int rows);

// The cells whose colours are not the default and not black: the picture.
struct Box {
    int left = 0, top = 0, width = 0, height = 0;
};
Box picture_box(const Screen& screen);

}  // namespace terminal_model

#endif
