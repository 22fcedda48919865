// Drawing the adapter's screen as terminal character cells: where the
// picture goes on the terminal, the renderers that turn the screen into
// cells, and the frame that sends only the cells that changed.
#ifndef TINTWAVE_HOST_TERMINAL_FRAME_H
#define TINTWAVE_HOST_TERMINAL_FRAME_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/host.h"

// One character cell: a Unicode character with 24-bit colours 0xRRGGBB. A
// space shows only its background; its foreground equals the background.
struct TerminalCell {
    uint32_t glyph;
    uint32_t fg;
    uint32_t bg;
    bool operator==(const TerminalCell&) const = default;
};

// The picture's box on a terminal of cols x rows cells: the largest 4:3
// area (a cell being about twice as tall as wide), centred.
struct TerminalLayout {
    int cols, rows;
    int left, top, width, height;
};
TerminalLayout terminal_layout(int cols, int rows);

// Turns the screen into width x height cells, row by row.
class TerminalRenderer {
public:
    virtual ~TerminalRenderer() = default;
    virtual void render(const HostScreen& screen, int width, int height, TerminalCell* cells) = 0;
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
    void draw(const HostScreen& screen, TerminalRenderer& renderer, int cols, int rows, std::string& out);
    // What the terminal shows is no longer known: the next draw sends every cell.
    void forget();

private:
    void put_cell(int row, int col, const TerminalCell& cell, std::string& out);

    int cols_ = 0;
    int rows_ = 0;
    std::vector<TerminalCell> shown_;
    std::vector<TerminalCell> next_;
    std::vector<TerminalCell> picture_;
    // The terminal's pen and cursor while a frame is written; -1 unknown.
    int64_t pen_fg_ = -1;
    int64_t pen_bg_ = -1;
    int cursor_row_ = -1;
    int cursor_col_ = -1;
};

#endif
