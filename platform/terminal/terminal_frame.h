// SPDX-License-Identifier: MIT
// Drawing the screen as terminal character cells: where the
// picture goes on the terminal, the renderers that turn the screen into
// cells, and the frame that sends only the cells that changed.
#ifndef TINTWAVE_TERMINAL_TERMINAL_FRAME_H
#define TINTWAVE_TERMINAL_TERMINAL_FRAME_H

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/screen/screen.h"

// The frame rate of a terminal showing, and what enters and leaves it:
// the alternate screen with the cursor hidden and attributes reset; and a
// cancel that ends any sequence cut short, the end of a synchronized
// update, attributes reset, the cursor shown, the main screen. The same on
// every system's terminal.
constexpr int64_t TERMINAL_FRAME_NS = 1000000000 / 30;
// The size taken for a terminal that does not tell its own.
constexpr int TERMINAL_FALLBACK_COLS = 80;
constexpr int TERMINAL_FALLBACK_ROWS = 24;
constexpr char TERMINAL_ENTER[] = "\x1b[?1049h\x1b[?25l\x1b[0m";
constexpr char TERMINAL_LEAVE[] = "\x18\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";

// The colours a terminal can show: 24-bit colour, or a palette of 256 (the
// 6 x 6 x 6 cube and the grey ramp are drawn with), 16 or 8 colours.
enum class TerminalColours { direct, palette256, palette16, palette8 };

// What tells a terminal's colours, strongest first: TINTWAVE_COLORS
// ("24bit", "256" or "16"), COLORTERM ("truecolor" or "24bit"), then the
// terminfo entry's RGB flag and colour count (-1 when unknown). A terminal
// nothing is known of gets 24-bit colour.
struct TerminalColourFacts {
    const char* tintwave_colors;
    const char* colorterm;
    int terminfo_colours;
    bool terminfo_rgb;
};
TerminalColours choose_terminal_colours(const TerminalColourFacts& facts);
// The facts of this process: its environment and the terminfo entry of
// $TERM for standard output.
TerminalColourFacts this_terminal_colour_facts();

// The palette entry nearest to rgb (0xRRGGBB) by a perceptual distance
// (red-mean weighted): among 16..255 for 256 colours, 0..15 or 0..7 for
// the others. Not for direct colour.
int nearest_terminal_colour(uint32_t rgb, TerminalColours colours);
// The colour of a palette entry: the cube and the grey ramp of the
// 256-colour palette, the VGA colours for 0..15.
uint32_t terminal_palette_colour(int index);

// One character cell: a Unicode character with 24-bit colours 0xRRGGBB (or,
// on a palette terminal, the palette entries). A space shows only its
// background; its foreground equals the background.
struct TerminalCell {
    uint32_t glyph;
    uint32_t fg;
    uint32_t bg;
    bool operator==(const TerminalCell&) const = default;
};

// The picture's box on a terminal of cols x rows cells: the largest area of
// the picture's shape (a cell being about twice as tall as wide), centred.
struct TerminalLayout {
    int cols, rows;
    int left, top, width, height;
};
TerminalLayout terminal_layout(int cols, int rows, ScreenAspect aspect);

// Turns the screen into width x height cells, row by row.
class TerminalRenderer {
public:
    virtual ~TerminalRenderer() = default;
    virtual void render(const IndexedScreen& screen, int width, int height, TerminalCell* cells) = 0;
};

// Two pixels a cell: the upper half block with the top pixel as foreground
// and the bottom pixel as background; each pixel the mean colour of the
// screen area it covers.
std::unique_ptr<TerminalRenderer> make_half_block_renderer();
// The chafa library's renderer (its block symbols), in its own library
// tintwave_terminal_chafa, built when chafa is installed.
std::unique_ptr<TerminalRenderer> make_chafa_renderer();

// The cells the terminal shows, and the escape sequences that bring it to a
// new picture. Black around the picture.
class TerminalFrame {
public:
    // Appends to out what brings the terminal from the cells sent before to
    // the screen now, on a terminal of cols x rows; nothing when no cell
    // changed. Each frame is one synchronized update.
    void draw(const IndexedScreen& screen, TerminalRenderer& renderer, int cols, int rows, std::string& out);
    // What the terminal shows is no longer known: the next draw sends every cell.
    void forget();
    // Takes back the last draw that sent something, whose text was never
    // sent: the next draw starts from the cells before it. Once only.
    void retract();
    // The colours the frame is drawn with (direct until set); a change
    // draws every cell again.
    void set_colours(TerminalColours colours);

private:
    void put_cell(int row, int col, const TerminalCell& cell, std::string& out);
    // Writes the cells of next_ at the indices of order, from an unknown
    // cursor position and the pen as it stands.
    void emit(const std::vector<uint32_t>& order, std::string& out);
    void put_colour(bool foreground, uint32_t colour, std::string& out) const;
    // Every cell's colours turned into palette entries, on a palette terminal.
    void to_palette(std::vector<TerminalCell>& cells);

    int cols_ = 0;
    int rows_ = 0;
    std::vector<TerminalCell> shown_;
    std::vector<TerminalCell> next_;
    std::vector<TerminalCell> picture_;
    // The changed cells of a draw, in screen order and grouped by colour.
    std::vector<uint32_t> changed_;
    std::vector<std::pair<uint64_t, uint32_t>> by_colour_;
    std::vector<uint32_t> grouped_;
    std::string scratch_;
    TerminalColours colours_ = TerminalColours::direct;
    std::unordered_map<uint32_t, uint8_t> nearest_;
    // The terminal's pen and cursor while a frame is written; -1 unknown.
    int64_t pen_fg_ = -1;
    int64_t pen_bg_ = -1;
    // The pen before the last draw, and whether that draw can be taken back.
    int64_t pen_before_fg_ = -1;
    int64_t pen_before_bg_ = -1;
    bool last_drawn_ = false;
    int cursor_row_ = -1;
    int cursor_col_ = -1;
};

#endif
