// SPDX-License-Identifier: MIT
#include "tests/terminal/terminal_model.h"

#include <algorithm>

namespace terminal_model {

namespace {

// Splits on semicolons, and a field without digits counts as 0. The result therefore has at least
// one element, which lets callers read element 0 unchecked: "" gives {0} and "5;" gives {5, 0}.
// Other characters are skipped, so "?1049" gives {1049}.
std::vector<int> parameters(const std::string& text) {
    std::vector<int> values;
    int value = 0;
    bool any = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            any = true;
        } else if (c == ';') {
            values.push_back(any ? value : 0);
            value = 0;
            any = false;
        }
    }
    values.push_back(any ? value : 0);
    return values;
}

// Walks the list once, changing the pen colours in place, so a code that is not mentioned leaves
// the earlier colour standing. A bare ESC[m arrives as {0} and resets both. An extended colour cut
// short fails the length tests and ends in the unknown branch.
void apply_sgr(const std::vector<int>& p, int64_t& fg, int64_t& bg, bool& unknown, ColourKinds& kinds) {
    for (size_t k = 0; k < p.size(); ++k) {
        if (p[k] == 0) {
            fg = bg = DEFAULT_COLOUR;
        } else if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
            const int64_t rgb = (int64_t{p[k + 2]} << 16) | (p[k + 3] << 8) | p[k + 4];
            (p[k] == 38 ? fg : bg) = rgb;
            kinds.rgb = true;
            // Steps over the mode and the three components; otherwise a component such as 0 would
            // be read as a reset.
            k += 4;
        } else if ((p[k] == 38 || p[k] == 48) && k + 2 < p.size() && p[k + 1] == 5 && p[k + 2] < 256) {
            (p[k] == 38 ? fg : bg) = palette_colour(p[k + 2]);
            kinds.indexed = true;
            k += 2;
        } else if ((p[k] >= 30 && p[k] <= 37) || (p[k] >= 40 && p[k] <= 47)) {
            (p[k] < 40 ? fg : bg) = palette_colour(p[k] % 10);
            // The last digit is the entry: 34 and 44 both choose entry 4.
            kinds.basic = true;
        } else if ((p[k] >= 90 && p[k] <= 97) || (p[k] >= 100 && p[k] <= 107)) {
            (p[k] < 100 ? fg : bg) = palette_colour(8 + p[k] % 10);
            // The bright codes choose the upper eight entries: 95 gives 8 + 5 = 13.
            kinds.bright = true;
        } else if (p[k] == 39) {
            fg = DEFAULT_COLOUR;
        } else if (p[k] == 49) {
            bg = DEFAULT_COLOUR;
        } else {
            unknown = true;
        }
    }
}

// Decodes one UTF-8 character at text[k], advancing k.
uint32_t next_char(const std::string& text, size_t& k) {
    // Reads past the end give 0, so a character cut off at the end of the text cannot overrun it.
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(i < text.size() ? text[i] : 0); };
    const uint8_t first = byte(k);
    int extra = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    // The mask keeps the payload bits of the lead byte: E2 96 80 has two further bytes, keeps 2
    // and becomes 0x2580, the upper half block.
    uint32_t c = extra == 0 ? first : first & (0x3F >> extra);
    ++k;
    while (extra-- > 0) {
        c = (c << 6) | (byte(k) & 0x3F);
        ++k;
    }
    return c;
}

}  // namespace

uint32_t palette_colour(int index) {
    static const uint32_t vga[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
                                     0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
    if (index < 16) return vga[index];
    if (index >= 232) {
        // The ramp runs from 8 at entry 232 to 238 at entry 255, and the multiplication below
        // copies the value into all three components.
        const uint32_t grey = 8 + 10 * static_cast<uint32_t>(index - 232);
        return grey * 0x010101;
    }
    // The six cube levels are 0, 95, 135, 175, 215 and 255; the first gap is wider than the
    // others.
    const auto level = [](int step) { return static_cast<uint32_t>(step == 0 ? 0 : 55 + 40 * step); };
    const int k = index - 16;
    // Entry 196 has k = 180, so its steps are 5, 0, 0 and its colour is 0xFF0000.
    return level(k / 36) << 16 | level(k / 6 % 6) << 8 | level(k % 6);
}

// Leaves colours, cursor and modes alone, so after the next feed the flags mark just the cells
// which that output wrote.
void Screen::clear_written() {
    for (Cell& cell : cells) cell.written = false;
}

// Cursor and pen colours carry over from call to call, as on a terminal. A sequence does not: each
// call has to end on a sequence and character boundary.
void Screen::feed(const std::string& bytes) {
    size_t k = 0;
    while (k < bytes.size()) {
        const char c = bytes[k];
        if (c == 0x18) {
            ++k;
        } else if (c == '\x1b' && k + 1 < bytes.size() && bytes[k + 1] == '[') {
            // The search starts after the '[' because that byte itself lies in the range of final
            // bytes.
            size_t end = k + 2;
            while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
            if (end >= bytes.size()) return;
            const std::string params = bytes.substr(k + 2, end - k - 2);
            const char final_byte = bytes[end];
            if (!params.empty() && params[0] == '?') {
                const int mode = parameters(params)[0];
                const bool set = final_byte == 'h';
                if (mode == 1049) alternate = set;
                else if (mode == 25) cursor_hidden = !set;
                else if (mode == 2026 && set) ++sync_depth;
                else if (mode == 2026 && sync_depth > 0) { --sync_depth; ++sync_updates; }
                else if (mode == 2026) {}
                else unknown_sequence = true;
            } else if (final_byte == 'H') {
                const std::vector<int> p = parameters(params);
                // Positions are sent from 1 and kept from 0, and a missing or zero value means 1:
                // ESC[5;10H goes to row 4, column 9, and ESC[H to the top left.
                row_ = std::max(1, p[0]) - 1;
                col_ = p.size() > 1 ? std::max(1, p[1]) - 1 : 0;
            } else if (final_byte == 'C') {
                // Cursor forward, by 1 when no count is given.
                col_ += std::max(1, parameters(params)[0]);
            } else if (final_byte == 'm') {
                apply_sgr(parameters(params), fg_, bg_, unknown_sequence, kinds);
            } else {
                unknown_sequence = true;
            }
            k = end + 1;
        } else if (c == '\r') {
            col_ = 0;
            ++k;
        } else if (c == '\n') {
            // A line feed keeps the column; returning to the first one takes a '\r' or a cursor
            // move.
            ++row_;
            ++k;
        } else {
            const uint32_t glyph = next_char(bytes, k);
            // There is no wrapping or scrolling: a character outside the screen is dropped, though
            // the column still advances.
            if (row_ < rows && col_ < cols) {
                at(col_, row_) = {glyph, fg_, bg_, true};
            }
            ++col_;
        }
    }
}

Screen parse_capture(const std::string& capture, int cols, int rows) {
    Screen screen(cols, rows);
    std::string lines;
    // Each line of the capture starts at the first column of the next row.
    for (size_t k = 0, row = 0; k < capture.size(); ++k) {
        if (capture[k] == '\n') {
            ++row;
            // The explicit move is needed because feed keeps the column on '\n'. The first newline
            // gives ESC[2;1H.
            lines += "\x1b[" + std::to_string(row + 1) + ";1H";
        } else {
            lines += capture[k];
        }
    }
    screen.feed(lines);
    screen.clear_written();
    return screen;
}

// Default colours are -1 and black is 0, so testing for more than 0 leaves both out. The bounds
// start inverted and right stays -1 when no cell qualifies, which gives an empty box.
Box picture_box(const Screen& screen) {
    int left = screen.cols, top = screen.rows, right = -1, bottom = -1;
    for (int row = 0; row < screen.rows; ++row) {
        for (int col = 0; col < screen.cols; ++col) {
            const Cell& cell = screen.at(col, row);
            const bool picture = (cell.top() > 0) || (cell.bottom() > 0);
            if (picture) {
                left = std::min(left, col);
                right = std::max(right, col);
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
        }
    }
    if (right < 0) return {};
    // The bounds are inclusive, hence the + 1: columns 10 to 69 are 60 wide.
    return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace terminal_model
