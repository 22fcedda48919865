// The picture's place on the terminal, the half-block renderer, and the
// frame that sends only what changed.
#include "platform/host/terminal_frame.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t SPACE = ' ';
constexpr uint32_t UPPER_HALF_BLOCK = 0x2580;
// The filler around the picture: a space shows only its background, so no foreground colour is
// ever sent for it.
constexpr TerminalCell BLACK = {SPACE, 0, 0};

// Appends one code point as one to four UTF-8 bytes. The half block 0x2580 takes the three-byte
// branch and becomes E2 96 80.
void put_utf8(uint32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The prefix carries the start of the escape sequence and the caller adds the closing 'm', so two
// colours can share one sequence. The longest text is a 7-character prefix plus "255;255;255", 18
// characters, which fits the buffer.
void put_rgb(const char* prefix, uint32_t rgb, std::string& out) {
    char text[24];
    const int length = std::snprintf(text, sizeof text, "%s%u;%u;%u", prefix, (rgb >> 16) & 0xFF,
                                     (rgb >> 8) & 0xFF, rgb & 0xFF);
    out.append(text, static_cast<size_t>(length));
}

// Gets two pixels out of each character cell, the foreground colouring its upper half and the
// background its lower. Each pixel is the mean colour of the block of screen pixels that plan()
// assigned to it.
class HalfBlockRenderer : public TerminalRenderer {
public:
    void render(const HostScreen& screen, int width, int height, TerminalCell* cells) override {
        const int pixel_rows = 2 * height;
        if (width != width_ || pixel_rows != pixel_rows_ || screen.height != screen_height_) {
            plan(screen, width, pixel_rows);
        }
        // The palette is converted once per frame to 0xRRGGBB, leaving a plain table lookup for
        // each screen pixel.
        uint32_t rgb[256];
        for (int i = 0; i < 256; ++i) {
            rgb[i] = static_cast<uint32_t>(dac_to_8bit(screen.dac[3 * i])) << 16 |
                     static_cast<uint32_t>(dac_to_8bit(screen.dac[3 * i + 1])) << 8 |
                     dac_to_8bit(screen.dac[3 * i + 2]);
        }
        for (int y = 0; y < height; ++y) {
            const uint32_t* top = mean_row(screen, rgb, 2 * y);
            // mean_row() returns the same buffer each time, so the upper row must be copied before
            // the lower one is computed.
            std::copy(top, top + width, upper_.begin());
            const uint32_t* bottom = mean_row(screen, rgb, 2 * y + 1);
            for (int x = 0; x < width; ++x) {
                TerminalCell& cell = cells[y * width + x];
                // Equal halves become a space, which needs only a background colour and so costs
                // fewer bytes to send.
                cell = upper_[x] == bottom[x] ? TerminalCell{SPACE, bottom[x], bottom[x]}
                                              : TerminalCell{UPPER_HALF_BLOCK, upper_[x], bottom[x]};
            }
        }
    }

private:
    // Which screen columns and rows each pixel of the cells covers: at least
    // one, so a terminal larger than the screen repeats pixels.
    void plan(const HostScreen& screen, int width, int pixel_rows) {
        width_ = width;
        pixel_rows_ = pixel_rows;
        screen_height_ = screen.height;
        split(screen.width, width, columns_);
        split(screen.height, pixel_rows, rows_);
        sums_.assign(static_cast<size_t>(width) * 3, 0);
        means_.assign(static_cast<size_t>(width), 0);
        upper_.assign(static_cast<size_t>(width), 0);
    }

    // Stores a first and an end index for each part. Shrinking 200 rows to 48 gives 0-4, 4-8, 8-12
    // and so on; stretching 2 to 4 gives 0-1, 0-1, 1-2, 1-2, because the end is held at least one
    // past the first. That also keeps the divisor in mean_row() above zero.
    static void split(int source, int parts, std::vector<int>& bounds) {
        bounds.resize(static_cast<size_t>(parts) * 2);
        for (int k = 0; k < parts; ++k) {
            const int first = std::min(source - 1, k * source / parts);
            bounds[2 * k] = first;
            bounds[2 * k + 1] = std::max(first + 1, (k + 1) * source / parts);
        }
    }

    // Adds up the colours of every screen row in this pixel row's span, then divides by the
    // block's area. The result stays valid only until the next call.
    const uint32_t* mean_row(const HostScreen& screen, const uint32_t* rgb, int pixel_row) {
        std::fill(sums_.begin(), sums_.end(), 0);
        const int first_row = rows_[2 * pixel_row];
        const int end_row = rows_[2 * pixel_row + 1];
        for (int sy = first_row; sy < end_row; ++sy) {
            const uint8_t* line = screen.vram + static_cast<size_t>(sy) * screen.width;
            for (int x = 0; x < width_; ++x) {
                uint32_t r = 0, g = 0, b = 0;
                for (int sx = columns_[2 * x]; sx < columns_[2 * x + 1]; ++sx) {
                    const uint32_t c = rgb[line[sx]];
                    r += c >> 16;
                    g += (c >> 8) & 0xFF;
                    b += c & 0xFF;
                }
                sums_[3 * x] += r;
                sums_[3 * x + 1] += g;
                sums_[3 * x + 2] += b;
            }
        }
        for (int x = 0; x < width_; ++x) {
            const uint32_t count =
                static_cast<uint32_t>((end_row - first_row) * (columns_[2 * x + 1] - columns_[2 * x]));
            // Half the count is added to round to nearest: a sum of 7 over 4 pixels gives (7 + 2)
            // / 4 = 2.
            const auto mean = [&](uint32_t sum) { return (sum + count / 2) / count; };
            means_[x] = mean(sums_[3 * x]) << 16 | mean(sums_[3 * x + 1]) << 8 | mean(sums_[3 * x + 2]);
        }
        return means_.data();
    }

    int width_ = 0;
    int pixel_rows_ = 0;
    int screen_height_ = 0;
    std::vector<int> columns_;  // first and end screen column of each pixel column
    std::vector<int> rows_;     // first and end screen row of each pixel row
    std::vector<uint32_t> sums_;
    std::vector<uint32_t> means_;
    std::vector<uint32_t> upper_;
};

}  // namespace

// Takes the full height first and falls back to the full width if that is too wide. 80 x 24 gives
// a 64 x 24 picture with 8 columns free on the left; 40 x 24 gives 40 x 15, 4 rows down. Sizes
// below one are raised to one, so there is always a cell to draw.
TerminalLayout terminal_layout(int cols, int rows) {
    cols = std::max(cols, 1);
    rows = std::max(rows, 1);
    // Width : (2 x height) = 4 : 3, rounded to whole cells.
    int height = rows;
    int width = (8 * height + 1) / 3;
    if (width > cols) {
        width = cols;
        height = std::max(1, (3 * width + 2) / 8);
    }
    return {cols, rows, (cols - width) / 2, (rows - height) / 2, width, height};
}

std::unique_ptr<TerminalRenderer> make_half_block_renderer() { return std::make_unique<HalfBlockRenderer>(); }

// Makes the next draw() send every cell with its colours. Needed whenever the terminal may no
// longer hold what was last drawn.
void TerminalFrame::forget() {
    shown_.clear();
    cols_ = rows_ = 0;
    pen_fg_ = pen_bg_ = -1;
}

void TerminalFrame::put_cell(int row, int col, const TerminalCell& cell, std::string& out) {
    // Consecutive cells in a row need no cursor move, since writing a glyph advances the cursor. A
    // new row always gets one, so line wrapping is never relied on. Terminal positions count from
    // 1.
    if (row != cursor_row_ || col != cursor_col_) {
        char move[24];
        const int length = std::snprintf(move, sizeof move, "\x1b[%d;%dH", row + 1, col + 1);
        out.append(move, static_cast<size_t>(length));
    }
    // A space shows no foreground, so the pen's foreground is left alone and remembered as it was
    // for a later half block.
    const bool fg_needed = cell.glyph != SPACE && pen_fg_ != cell.fg;
    const bool bg_needed = pen_bg_ != cell.bg;
    if (fg_needed && bg_needed) {
        put_rgb("\x1b[38;2;", cell.fg, out);
        put_rgb(";48;2;", cell.bg, out);
        out += 'm';
    } else if (fg_needed) {
        put_rgb("\x1b[38;2;", cell.fg, out);
        out += 'm';
    } else if (bg_needed) {
        put_rgb("\x1b[48;2;", cell.bg, out);
        out += 'm';
    }
    if (fg_needed) {
        pen_fg_ = cell.fg;
    }
    pen_bg_ = cell.bg;
    put_utf8(cell.glyph, out);
    cursor_row_ = row;
    cursor_col_ = col + 1;
}

// Builds the whole wanted screen in next_, compares it with shown_, and appends only the differing
// cells to out. shown_ is updated as if the terminal received them, so if out is not delivered,
// forget() must be called.
void TerminalFrame::draw(const HostScreen& screen, TerminalRenderer& renderer, int cols, int rows,
                         std::string& out) {
    const TerminalLayout layout = terminal_layout(cols, rows);
    cols = layout.cols;
    rows = layout.rows;
    const size_t cells = static_cast<size_t>(cols) * rows;
    if (cols != cols_ || rows != rows_ || shown_.size() != cells) {
        cols_ = cols;
        rows_ = rows;
        shown_.clear();
        // Minus one matches no colour, so the first cell sets its colours explicitly.
        pen_fg_ = pen_bg_ = -1;
    }
    picture_.resize(static_cast<size_t>(layout.width) * layout.height);
    renderer.render(screen, layout.width, layout.height, picture_.data());
    // Starting from all black also clears the border around the picture.
    next_.assign(cells, BLACK);
    for (int y = 0; y < layout.height; ++y) {
        std::copy_n(picture_.begin() + static_cast<ptrdiff_t>(y) * layout.width, layout.width,
                    next_.begin() + static_cast<ptrdiff_t>(layout.top + y) * cols + layout.left);
    }

    const size_t start = out.size();
    // Synchronized update: terminals that support it hold the display until the closing sequence,
    // so no half-drawn frame is seen.
    out += "\x1b[?2026h";
    const size_t body = out.size();
    // The cursor's place is not carried over between frames, so the first cell sent always gets a
    // move.
    cursor_row_ = cursor_col_ = -1;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            const size_t k = static_cast<size_t>(row) * cols + col;
            if (shown_.empty() || !(shown_[k] == next_[k])) {
                put_cell(row, col, next_[k], out);
            }
        }
    }
    // Nothing changed: the opening sequence is taken back, leaving out exactly as the caller
    // passed it.
    if (out.size() == body) {
        out.resize(start);
        return;
    }
    out += "\x1b[?2026l";
    // The old buffer goes to next_, to be refilled by the next frame.
    shown_.swap(next_);
}
