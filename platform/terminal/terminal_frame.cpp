// SPDX-License-Identifier: MIT
// The picture's place on the terminal, the half-block renderer, and the
// frame that sends only what changed.
#include "platform/terminal/terminal_frame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t SPACE = ' ';
constexpr uint32_t UPPER_HALF_BLOCK = 0x2580;
constexpr TerminalCell BLACK = {SPACE, 0, 0};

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

// A number in decimal, without the formatting of printf (a frame holds tens
// of thousands of them).
void put_decimal(uint32_t value, std::string& out) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0) out += digits[--count];
}

int decimal_length(uint32_t value) {
    int length = 1;
    while (value >= 10) {
        value /= 10;
        ++length;
    }
    return length;
}

// The characters of a UTF-8 text, as one cell each: what is not one
// character a cell wide on every terminal (a control, a broken sequence,
// the wide scripts and the marks that join the one before) is a '?'.
std::vector<uint32_t> line_characters(const char* text) {
    std::vector<uint32_t> characters;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t c = *p;
        int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        ++p;
        if (more < 0) {
            characters.push_back('?');
            continue;
        }
        c &= 0x7Fu >> more;
        bool broken = false;
        for (int k = 0; k < more; ++k) {
            if ((*p & 0xC0) != 0x80) {
                broken = true;
                break;
            }
            c = c << 6 | (*p++ & 0x3F);
        }
        const bool narrow = c >= 0x20 && c != 0x7F && (c < 0x80 || c >= 0xA0) && (c < 0x300 || (c >= 0x370 && c < 0x530));
        characters.push_back(!broken && narrow ? c : '?');
    }
    return characters;
}

// The 16 colours as the VGA shows them (the Linux console's too).
constexpr uint32_t VGA_COLOURS[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA,
                                      0x00AAAA, 0xAAAAAA, 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                                      0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
constexpr int CUBE_LEVELS[6] = {0, 95, 135, 175, 215, 255};

// Squared red-mean distance: a weighted RGB distance that follows the eye
// far better than the plain one at the cost of a multiplication.
uint32_t colour_distance(uint32_t a, uint32_t b) {
    const int r1 = a >> 16 & 0xFF, g1 = a >> 8 & 0xFF, b1 = a & 0xFF;
    const int r2 = b >> 16 & 0xFF, g2 = b >> 8 & 0xFF, b2 = b & 0xFF;
    const int mean = (r1 + r2) / 2, dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
    return static_cast<uint32_t>((512 + mean) * dr * dr + 1024 * dg * dg + (767 - mean) * db * db);
}

bool is(const char* value, const char* name) { return value && std::strcmp(value, name) == 0; }

class HalfBlockRenderer : public TerminalRenderer {
public:
    void render(const IndexedScreen& screen, int width, int height, TerminalCell* cells) override {
        const int pixel_rows = 2 * height;
        if (width != width_ || pixel_rows != pixel_rows_ || screen.width != screen_width_ ||
            screen.height != screen_height_) {
            plan(screen, width, pixel_rows);
        }
        uint32_t rgb[256];
        for (int i = 0; i < 256; ++i) {
            rgb[i] = screen.rgb(i);
        }
        for (int y = 0; y < height; ++y) {
            const uint32_t* top = mean_row(screen, rgb, 2 * y);
            std::copy(top, top + width, upper_.begin());
            const uint32_t* bottom = mean_row(screen, rgb, 2 * y + 1);
            for (int x = 0; x < width; ++x) {
                TerminalCell& cell = cells[y * width + x];
                cell = upper_[x] == bottom[x] ? TerminalCell{SPACE, bottom[x], bottom[x]}
                                              : TerminalCell{UPPER_HALF_BLOCK, upper_[x], bottom[x]};
            }
        }
    }

private:
    // Which screen columns and rows each pixel of the cells covers: at least
    // one, so a terminal larger than the screen repeats pixels.
    void plan(const IndexedScreen& screen, int width, int pixel_rows) {
        width_ = width;
        pixel_rows_ = pixel_rows;
        screen_width_ = screen.width;
        screen_height_ = screen.height;
        split(screen.width, width, columns_);
        split(screen.height, pixel_rows, rows_);
        single_columns_ = true;
        for (int x = 0; x < width; ++x) single_columns_ &= columns_[2 * x + 1] == columns_[2 * x] + 1;
        sums_.assign(static_cast<size_t>(width) * 3, 0);
        means_.assign(static_cast<size_t>(width), 0);
        upper_.assign(static_cast<size_t>(width), 0);
    }

    static void split(int source, int parts, std::vector<int>& bounds) {
        bounds.resize(static_cast<size_t>(parts) * 2);
        for (int k = 0; k < parts; ++k) {
            const int first = std::min(source - 1, k * source / parts);
            bounds[2 * k] = first;
            bounds[2 * k + 1] = std::max(first + 1, (k + 1) * source / parts);
        }
    }

    const uint32_t* mean_row(const IndexedScreen& screen, const uint32_t* rgb, int pixel_row) {
        const int first_row = rows_[2 * pixel_row];
        const int end_row = rows_[2 * pixel_row + 1];
        if (single_columns_ && end_row == first_row + 1) {
            // One screen pixel each (a scene at the terminal's own size):
            // its colour is the mean.
            const uint8_t* line = screen.row(first_row);
            for (int x = 0; x < width_; ++x) means_[x] = rgb[line[columns_[2 * x]]];
            return means_.data();
        }
        std::fill(sums_.begin(), sums_.end(), 0);
        for (int sy = first_row; sy < end_row; ++sy) {
            const uint8_t* line = screen.row(sy);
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
            const auto mean = [&](uint32_t sum) { return (sum + count / 2) / count; };
            means_[x] = mean(sums_[3 * x]) << 16 | mean(sums_[3 * x + 1]) << 8 | mean(sums_[3 * x + 2]);
        }
        return means_.data();
    }

    int width_ = 0;
    int pixel_rows_ = 0;
    int screen_width_ = 0;
    int screen_height_ = 0;
    std::vector<int> columns_;  // first and end screen column of each pixel column
    std::vector<int> rows_;     // first and end screen row of each pixel row
    bool single_columns_ = false;  // every pixel column one screen column
    std::vector<uint32_t> sums_;
    std::vector<uint32_t> means_;
    std::vector<uint32_t> upper_;
};

}  // namespace

TerminalLayout terminal_layout(int cols, int rows, ScreenAspect aspect) {
    cols = std::max(cols, 1);
    rows = std::max(rows, 1);
    const int64_t ax = std::max(aspect.x, 1);
    const int64_t ay = std::max(aspect.y, 1);
    // Width : (2 x height) = aspect, rounded to whole cells: the width to
    // the nearest cell, the height up from a quarter.
    int height = rows;
    int64_t width = (4 * height * ax + ay) / (2 * ay);
    if (width > cols) {
        width = cols;
        height = static_cast<int>(std::max<int64_t>(1, (2 * width * ay + ax) / (4 * ax)));
    }
    const int cells = static_cast<int>(std::max<int64_t>(width, 1));
    return {cols, rows, (cols - cells) / 2, (rows - height) / 2, cells, height};
}

std::unique_ptr<TerminalRenderer> make_half_block_renderer() { return std::make_unique<HalfBlockRenderer>(); }

TerminalColours choose_terminal_colours(const TerminalColourFacts& facts) {
    if (is(facts.tintwave_colors, "24bit")) return TerminalColours::direct;
    if (is(facts.tintwave_colors, "256")) return TerminalColours::palette256;
    if (is(facts.tintwave_colors, "16")) return TerminalColours::palette16;
    if (is(facts.colorterm, "truecolor") || is(facts.colorterm, "24bit")) return TerminalColours::direct;
    if (facts.terminfo_rgb || facts.terminfo_colours >= 0x1000000) return TerminalColours::direct;
    if (facts.terminfo_colours >= 256) return TerminalColours::palette256;
    if (facts.terminfo_colours >= 16) return TerminalColours::palette16;
    if (facts.terminfo_colours >= 8) return TerminalColours::palette8;
    return TerminalColours::direct;
}

uint32_t terminal_palette_colour(int index) {
    if (index < 16) return VGA_COLOURS[std::max(index, 0)];
    if (index < 232) {
        const int k = index - 16;
        return static_cast<uint32_t>(CUBE_LEVELS[k / 36]) << 16 | CUBE_LEVELS[k / 6 % 6] << 8 | CUBE_LEVELS[k % 6];
    }
    const uint32_t grey = static_cast<uint32_t>(8 + 10 * (std::min(index, 255) - 232));
    return grey << 16 | grey << 8 | grey;
}

int nearest_terminal_colour(uint32_t rgb, TerminalColours colours) {
    const int first = colours == TerminalColours::palette256 ? 16 : 0;
    const int end = colours == TerminalColours::palette256 ? 256 : colours == TerminalColours::palette16 ? 16 : 8;
    int best = first;
    uint32_t best_distance = UINT32_MAX;
    for (int index = first; index < end; ++index) {
        const uint32_t distance = colour_distance(rgb, terminal_palette_colour(index));
        if (distance < best_distance) {
            best_distance = distance;
            best = index;
        }
    }
    return best;
}

void TerminalFrame::forget() {
    last_drawn_ = false;
    shown_.clear();
    cols_ = rows_ = 0;
    pen_fg_ = pen_bg_ = -1;
}

void TerminalFrame::set_colours(TerminalColours colours) {
    if (colours != colours_) {
        colours_ = colours;
        nearest_.clear();
        forget();
    }
}

void TerminalFrame::to_palette(std::vector<TerminalCell>& cells) {
    // A picture has few colours at a time (the rotation only moves them), so
    // each is searched once; the table starts again if it grows large.
    if (nearest_.size() > 65536) nearest_.clear();
    const auto entry = [&](uint32_t rgb) -> uint32_t {
        const auto found = nearest_.find(rgb);
        if (found != nearest_.end()) return found->second;
        const auto index = static_cast<uint8_t>(nearest_terminal_colour(rgb, colours_));
        nearest_.emplace(rgb, index);
        return index;
    };
    for (TerminalCell& cell : cells) {
        cell.bg = entry(cell.bg);
        // Two halves that come out the same entry are one space.
        cell.fg = cell.glyph == SPACE ? cell.bg : entry(cell.fg);
        if (cell.fg == cell.bg) cell.glyph = SPACE;
    }
}

void TerminalFrame::put_colour(bool foreground, uint32_t colour, std::string& out) const {
    switch (colours_) {
        case TerminalColours::direct:
            out += foreground ? "38;2;" : "48;2;";
            put_decimal((colour >> 16) & 0xFF, out);
            out += ';';
            put_decimal((colour >> 8) & 0xFF, out);
            out += ';';
            put_decimal(colour & 0xFF, out);
            break;
        case TerminalColours::palette256:
            out += foreground ? "38;5;" : "48;5;";
            put_decimal(colour, out);
            break;
        case TerminalColours::palette16:
        case TerminalColours::palette8:
            // 30..37 and 40..47, the bright half as 90..97 and 100..107.
            put_decimal((colour < 8 ? 30 : 82) + (foreground ? 0 : 10) + colour, out);
            break;
    }
}

void TerminalFrame::put_cell(int row, int col, const TerminalCell& cell, std::string& out) {
    if (row != cursor_row_ || col != cursor_col_) {
        // Forward on the same row when that is shorter than the position.
        const auto r = static_cast<uint32_t>(row + 1), c = static_cast<uint32_t>(col + 1);
        const bool forward = row == cursor_row_ && col > cursor_col_ &&
                             decimal_length(static_cast<uint32_t>(col - cursor_col_)) <
                                 decimal_length(r) + 1 + decimal_length(c);
        out += "\x1b[";
        if (forward) {
            put_decimal(static_cast<uint32_t>(col - cursor_col_), out);
            out += 'C';
        } else {
            put_decimal(r, out);
            out += ';';
            put_decimal(c, out);
            out += 'H';
        }
    }
    const bool fg_needed = cell.glyph != SPACE && pen_fg_ != cell.fg;
    const bool bg_needed = pen_bg_ != cell.bg;
    if (fg_needed || bg_needed) {
        out += "\x1b[";
        if (fg_needed) put_colour(true, cell.fg, out);
        if (fg_needed && bg_needed) out += ';';
        if (bg_needed) put_colour(false, cell.bg, out);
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

void TerminalFrame::draw(const IndexedScreen& screen, TerminalRenderer& renderer, int cols, int rows,
                         std::string& out) {
    const TerminalLayout layout = terminal_layout(cols, rows, screen.aspect);
    cols = layout.cols;
    rows = layout.rows;
    const size_t cells = static_cast<size_t>(cols) * rows;
    if (cols != cols_ || rows != rows_ || shown_.size() != cells) {
        cols_ = cols;
        rows_ = rows;
        shown_.clear();
        pen_fg_ = pen_bg_ = -1;
    }
    picture_.resize(static_cast<size_t>(layout.width) * layout.height);
    renderer.render(screen, layout.width, layout.height, picture_.data());
    next_.assign(cells, BLACK);
    for (int y = 0; y < layout.height; ++y) {
        std::copy_n(picture_.begin() + static_cast<ptrdiff_t>(y) * layout.width, layout.width,
                    next_.begin() + static_cast<ptrdiff_t>(layout.top + y) * cols + layout.left);
    }
    // The on-screen line: white on black at the start of the last row, a
    // space either side, cut at the terminal's width.
    if (screen.line && *screen.line && rows > 0) {
        const std::vector<uint32_t> characters = line_characters(screen.line);
        TerminalCell* row = next_.data() + static_cast<size_t>(rows - 1) * cols;
        const int length = std::min<int>(cols, static_cast<int>(characters.size()) + 2);
        for (int col = 0; col < length; ++col) {
            const bool inside = col > 0 && col <= static_cast<int>(characters.size());
            row[col] = inside && characters[col - 1] != SPACE ? TerminalCell{characters[col - 1], 0xFFFFFF, 0}
                                                               : BLACK;
        }
    }
    if (colours_ != TerminalColours::direct) to_palette(next_);

    changed_.clear();
    for (size_t k = 0; k < cells; ++k) {
        if (shown_.empty() || !(shown_[k] == next_[k])) changed_.push_back(static_cast<uint32_t>(k));
    }
    last_drawn_ = false;
    if (changed_.empty()) return;

    // Two ways to write the changed cells, the shorter one sent: in screen
    // order, where neighbours need no cursor move but each change of colour
    // a colour sequence; or grouped by colour (background, then foreground,
    // a space's foreground being any), where a group's cells share one
    // colour sequence and take a cursor move instead. A terminal's work
    // follows the sequences, and colour sequences cost it most: an animation
    // that moves few colours over many cells sends far less the second way.
    const int64_t pen_fg = pen_fg_, pen_bg = pen_bg_;
    pen_before_fg_ = pen_fg;
    pen_before_bg_ = pen_bg;
    const size_t start = out.size();
    out += "\x1b[?2026h";
    emit(changed_, out);
    const int64_t screen_fg = pen_fg_, screen_bg = pen_bg_;
    const size_t screen_order_size = out.size() - start;

    by_colour_.clear();
    for (const uint32_t k : changed_) {
        const TerminalCell& cell = next_[k];
        const uint64_t fg = cell.glyph == SPACE ? 0 : uint64_t{cell.fg} + 1;
        by_colour_.push_back({(uint64_t{cell.bg} << 25) | fg, k});
    }
    std::sort(by_colour_.begin(), by_colour_.end());
    grouped_.clear();
    for (const auto& entry : by_colour_) grouped_.push_back(entry.second);
    pen_fg_ = pen_fg;
    pen_bg_ = pen_bg;
    scratch_.assign("\x1b[?2026h");
    emit(grouped_, scratch_);
    if (scratch_.size() < screen_order_size) {
        out.resize(start);
        out += scratch_;
    } else {
        pen_fg_ = screen_fg;
        pen_bg_ = screen_bg;
    }
    out += "\x1b[?2026l";
    shown_.swap(next_);
    last_drawn_ = true;
}

void TerminalFrame::retract() {
    if (!last_drawn_) return;
    // next_ still holds the cells from before that draw.
    shown_.swap(next_);
    pen_fg_ = pen_before_fg_;
    pen_bg_ = pen_before_bg_;
    last_drawn_ = false;
}

void TerminalFrame::emit(const std::vector<uint32_t>& order, std::string& out) {
    cursor_row_ = cursor_col_ = -1;
    for (const uint32_t k : order) {
        put_cell(static_cast<int>(k / cols_), static_cast<int>(k % cols_), next_[k], out);
    }
}
