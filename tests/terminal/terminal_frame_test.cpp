// SPDX-License-Identifier: MIT
// The terminal display's drawing, in process: where the picture goes, what
// each cell shows, that a frame sends only the cells that changed, and that
// a terminal which does not keep up gets the newest screen, not a queue.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/adapter/adapter.h"
#include "platform/terminal/terminal_frame.h"
#include "platform/terminal/terminal_presenter.h"
#include "tests/terminal/quadrants.h"
#include "tests/terminal/terminal_model.h"

namespace {

using terminal_model::Screen;

// The adapter's screen showing the quadrant picture, each pixel doubled, and
// below it (in the 480-row mode) rows of index 0.
struct TestScreen {
    std::vector<uint8_t> vram;
    uint8_t dac[768];
    // The screen as the adapter shows it: the 6-bit table widened.
    uint8_t palette[768];
    IndexedScreen screen;

    explicit TestScreen(int height) : vram(static_cast<size_t>(640) * height, 0), dac(), palette() {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < 640; ++x) {
                vram[static_cast<size_t>(y) * 640 + x] =
                    static_cast<uint8_t>(y < 400 ? quadrants::index_at(x / 2, y) : 0);
            }
        }
        for (int i = 0; i < 256; ++i) set(i, quadrants::colour(i));
        screen = {.width = 640, .height = height, .pixels = vram.data(), .stride = 640, .palette = palette,
                  .palette_serial = 1, .pixels_serial = 1, .aspect = {4, 3}};
    }
    void set(int index, uint32_t rgb) {
        for (int c = 0; c < 3; ++c) {
            dac[3 * index + c] = static_cast<uint8_t>((rgb >> (16 - 8 * c)) >> 2);
            palette[3 * index + c] = dac_to_8bit(dac[3 * index + c]);
        }
        ++screen.palette_serial;
    }
    // The top right block in fine stripes of all six cycled colours, so a
    // change of the cycled colours changes many colours of many cells.
    void stripe_top_right() {
        for (int y = 0; y < 200; ++y) {
            for (int x = 320; x < 640; ++x) vram[static_cast<size_t>(y) * 640 + x] = static_cast<uint8_t>(250 + (x / 2 + y) % 6);
        }
    }
    uint32_t rgb_at(int x, int y) const {
        const uint8_t* c = &dac[3 * vram[static_cast<size_t>(y) * 640 + x]];
        return static_cast<uint32_t>(dac_to_8bit(c[0])) << 16 | dac_to_8bit(c[1]) << 8 | dac_to_8bit(c[2]);
    }
};

Screen draw_fresh(const TestScreen& test, int cols, int rows) {
    TerminalFrame frame;
    auto renderer = make_half_block_renderer();
    std::string out;
    frame.draw(test.screen, *renderer, cols, rows, out);
    Screen screen(cols, rows);
    screen.feed(out);
    return screen;
}

// Every half cell of the box shows the colours of the screen area under it:
// exactly its colour where that area is uniform, and a colour between the
// area's extremes where it is not. Around the box, black.
void expect_shows(const Screen& shown, const TestScreen& test) {
    const TerminalLayout box = terminal_layout(shown.cols, shown.rows, {4, 3});
    const int height = test.screen.height;
    for (int row = 0; row < shown.rows; ++row) {
        for (int col = 0; col < shown.cols; ++col) {
            const auto& cell = shown.at(col, row);
            SCOPED_TRACE("cell " + std::to_string(col) + "," + std::to_string(row));
            const bool inside = col >= box.left && col < box.left + box.width && row >= box.top &&
                                row < box.top + box.height;
            if (!inside) {
                EXPECT_EQ(cell.top(), 0);
                EXPECT_EQ(cell.bottom(), 0);
                continue;
            }
            for (int half = 0; half < 2; ++half) {
                const int64_t got = half == 0 ? cell.top() : cell.bottom();
                // The half cell's screen area, one pixel wider on each side.
                const int x0 = (col - box.left) * 640 / box.width - 1;
                const int x1 = (col - box.left + 1) * 640 / box.width + 1;
                const int y0 = (2 * (row - box.top) + half) * height / (2 * box.height) - 1;
                const int y1 = (2 * (row - box.top) + half + 1) * height / (2 * box.height) + 1;
                uint32_t low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
                for (int y = std::max(0, y0); y < std::min(height, y1); ++y) {
                    for (int x = std::max(0, x0); x < std::min(640, x1); ++x) {
                        const uint32_t rgb = test.rgb_at(x, y);
                        for (int c = 0; c < 3; ++c) {
                            const uint32_t v = (rgb >> (16 - 8 * c)) & 0xFF;
                            low[c] = std::min(low[c], v);
                            high[c] = std::max(high[c], v);
                        }
                    }
                }
                ASSERT_GE(got, 0);
                for (int c = 0; c < 3; ++c) {
                    const uint32_t v = (static_cast<uint32_t>(got) >> (16 - 8 * c)) & 0xFF;
                    EXPECT_GE(v, low[c]) << "half " << half << " component " << c;
                    EXPECT_LE(v, high[c]) << "half " << half << " component " << c;
                }
            }
        }
    }
}

TEST(TerminalLayout, FillsTheTerminalInTheMonitorShapeCentred) {
    const struct { int cols, rows; } sizes[] = {{80, 24}, {100, 40}, {200, 60}, {40, 50}, {300, 20}, {1, 1}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows));
        const TerminalLayout box = terminal_layout(size.cols, size.rows, {4, 3});
        ASSERT_GE(box.width, 1);
        ASSERT_GE(box.height, 1);
        EXPECT_LE(box.left + box.width, size.cols);
        EXPECT_LE(box.top + box.height, size.rows);
        // As large as fits: it reaches both edges of one side.
        EXPECT_TRUE(box.width == size.cols || box.height == size.rows);
        // Centred to within one cell.
        EXPECT_LE(std::abs((size.cols - box.left - box.width) - box.left), 1);
        EXPECT_LE(std::abs((size.rows - box.top - box.height) - box.top), 1);
        // 4:3 with cells twice as tall as wide, to within the rounding to cells.
        if (box.width > 1) {
            EXPECT_NEAR(box.width / (2.0 * box.height), 4.0 / 3.0, 2.0 / box.height);
        }
    }
}

TEST(TerminalFrame, ShowsTheScreenThenSendsOnlyTheCellsThatChanged) {
    for (const int height : {400, 480}) {
        SCOPED_TRACE("screen height " + std::to_string(height));
        TestScreen test(height);
        TerminalFrame frame;
        auto renderer = make_half_block_renderer();
        Screen shown(80, 24);

        std::string out;
        frame.draw(test.screen, *renderer, 80, 24, out);
        shown.feed(out);
        EXPECT_EQ(out.rfind("\x1b[?2026h", 0), 0u);
        EXPECT_EQ(shown.sync_updates, 1);
        EXPECT_EQ(shown.sync_depth, 0);
        EXPECT_FALSE(shown.unknown_sequence);
        expect_shows(shown, test);

        // One cycled colour changes: exactly the cells that now look
        // different are sent, and the result is what a full redraw shows.
        test.set(250, 0x123456);
        const Screen before = shown;
        out.clear();
        frame.draw(test.screen, *renderer, 80, 24, out);
        shown.clear_written();
        shown.feed(out);
        const Screen full = draw_fresh(test, 80, 24);
        int sent = 0;
        for (size_t k = 0; k < shown.cells.size(); ++k) {
            const auto& now = shown.cells[k];
            EXPECT_EQ(now.top(), full.cells[k].top()) << "cell " << k;
            EXPECT_EQ(now.bottom(), full.cells[k].bottom()) << "cell " << k;
            const bool changed = now.top() != before.cells[k].top() || now.bottom() != before.cells[k].bottom();
            EXPECT_EQ(now.written, changed) << "cell " << k;
            sent += now.written;
        }
        EXPECT_GT(sent, 0);
        EXPECT_EQ(shown.sync_updates, 2);

        // Nothing changed: nothing at all is sent.
        ++test.screen.palette_serial;
        out.clear();
        frame.draw(test.screen, *renderer, 80, 24, out);
        EXPECT_EQ(out, "");

        // A new terminal size: every cell of it is sent again.
        out.clear();
        frame.draw(test.screen, *renderer, 100, 40, out);
        Screen resized(100, 40);
        resized.feed(out);
        EXPECT_TRUE(std::all_of(resized.cells.begin(), resized.cells.end(),
                                [](const auto& cell) { return cell.written; }));
        expect_shows(resized, test);
    }
}

// Everything the master side of a pty holds now, and what arrives within a
// short quiet time.
std::string drain(int master) {
    std::string bytes;
    for (;;) {
        pollfd fd = {master, POLLIN, 0};
        if (poll(&fd, 1, 100) <= 0) return bytes;
        char buffer[65536];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) return bytes;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

TEST(TerminalColours, TheOverrideThenColortermThenTerminfoChoose) {
    using C = TerminalColours;
    const struct {
        TerminalColourFacts facts;
        C expected;
    } cases[] = {
        {{"16", "truecolor", 256, true}, C::palette16},
        {{"256", nullptr, 8, false}, C::palette256},
        {{"24bit", nullptr, 8, false}, C::direct},
        {{"lots", nullptr, 256, false}, C::palette256},  // an unknown override is no override
        {{nullptr, "24bit", 8, false}, C::direct},
        {{nullptr, "yes", 256, false}, C::palette256},
        {{nullptr, nullptr, 8, true}, C::direct},
        {{nullptr, nullptr, 0x1000000, false}, C::direct},
        {{nullptr, nullptr, 88, false}, C::palette16},
        {{nullptr, nullptr, 16, false}, C::palette16},
        {{nullptr, nullptr, 8, false}, C::palette8},
        {{nullptr, nullptr, -1, false}, C::direct},  // nothing known: as before, 24-bit
    };
    for (const auto& c : cases) {
        EXPECT_EQ(choose_terminal_colours(c.facts), c.expected)
            << (c.facts.tintwave_colors ? c.facts.tintwave_colors : "-") << " "
            << (c.facts.colorterm ? c.facts.colorterm : "-") << " " << c.facts.terminfo_colours;
    }
}

// Cells that change to few colours, scattered so that neighbours on a row
// alternate between them: the frame goes out grouped by colour, one colour
// sequence a colour and a cursor move a cell, not a colour sequence a cell.
TEST(TerminalFrame, ScatteredCellsOfFewColoursShareTheirColourSequences) {
    TestScreen test(400);
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            // Every other cell of 8 x 8 pixels (the cells of 80 x 50) in
            // entries 250 and 251 by turns, the rest in entry 10.
            const int cx = x / 8, cy = y / 8;
            test.vram[static_cast<size_t>(y) * 640 + x] =
                static_cast<uint8_t>((cx + cy) % 2 ? 10 : 250 + (cx / 2 + cy) % 2);
        }
    }
    test.set(10, 0x000000);
    test.set(250, 0x102030);
    test.set(251, 0x405060);
    TerminalFrame frame;
    auto renderer = make_half_block_renderer();
    Screen shown(80, 50);
    std::string out;
    frame.draw(test.screen, *renderer, 80, 50, out);
    shown.feed(out);
    test.set(250, 0xA0B0C0);
    test.set(251, 0xD0E0F0);
    out.clear();
    frame.draw(test.screen, *renderer, 80, 50, out);
    shown.feed(out);
    expect_shows(shown, test);
    // Half the 4000 cells changed; a 24-bit colour sequence alone is about
    // 18 bytes, a half block 3 and a move forward 4.
    EXPECT_LT(out.size(), 2000u * 9) << "bytes for 2000 changed cells";
}

TEST(TerminalPresenter, ATerminalThatDoesNotReadGetsTheNewestScreenNotAQueue) {
    // A present that blocks on the full terminal would hang here for good.
    alarm(60);
    int master = -1, slave = -1;
    winsize size = {40, 100, 0, 0};
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    TestScreen test(400);
    test.stripe_top_right();
    const int saved_stdout = dup(STDOUT_FILENO);
    dup2(slave, STDOUT_FILENO);

    // No one reads the terminal while 200 frames are presented: each
    // present returns at once.
    // Drawn in 24-bit colour, whatever terminal the tests run in.
    setenv("TINTWAVE_COLORS", "24bit", 1);
    auto presenter = make_terminal_presenter();
    presenter->begin(test.screen);
    unsetenv("TINTWAVE_COLORS");
    const int frames = 200;
    for (int k = 0; k < frames; ++k) {
        for (int i = 250; i < 256; ++i) test.set(i, static_cast<uint32_t>(k * 37 + i * 1000));
        presenter->present(test.screen);
    }
    const bool in_flight = presenter->write_fd() >= 0;
    // The terminal reads again: the frame in flight is finished, and the
    // newest screen drawn after it.
    std::string received;
    const auto read_all = [&] {
        for (int round = 0; round < 100; ++round) {
            received += drain(master);
            presenter->poll_events();
            if (presenter->write_fd() < 0) break;
        }
        received += drain(master);
    };
    read_all();
    // What the terminal got is already the newest screen: each present while
    // it did not read was folded into the frame waiting behind the one in
    // flight.
    Screen folded(100, 40);
    folded.feed(received);
    {
        SCOPED_TRACE("before presenting again");
        expect_shows(folded, test);
    }
    presenter->present(test.screen);
    read_all();
    presenter->end();
    received += drain(master);

    dup2(saved_stdout, STDOUT_FILENO);
    close(saved_stdout);
    close(slave);
    close(master);

    alarm(0);
    EXPECT_TRUE(in_flight);
    Screen shown(100, 40);
    shown.feed(received);
    EXPECT_LE(shown.sync_updates, frames / 10) << "frames were queued, not dropped";
    EXPECT_FALSE(shown.alternate);
    EXPECT_FALSE(shown.cursor_hidden);
    EXPECT_EQ(shown.sync_depth, 0);
    // The last picture drawn is the newest screen.
    expect_shows(shown, test);
}

// The on-screen line on the last row: white on black from the first
// column, a space either side, cut at the terminal's width; what is not one
// cell-wide character on every terminal (controls, escapes in a file's
// name, broken UTF-8, wide and joining characters) shows as '?', so no
// byte of a name reaches the terminal as a sequence; and once the line
// has gone the row is the picture's again.
TEST(TerminalFrame, TheLineGoesOnTheLastRowAndCarriesNoControls) {
    const struct {
        const char* line;
        std::vector<uint32_t> shown;  // the cells from column 1
    } cases[] = {
        {"speed \u00d7 1.56", {'s', 'p', 'e', 'e', 'd', ' ', 0xD7, ' ', '1', '.', '5', '6', ' '}},
        {"a\x1b[2Jb", {'a', '?', '[', '2', 'J', 'b', ' '}},
        {"\x07\x9b\x7f", {'?', '?', '?', ' '}},
        {"\xc3(\xe4\xb8", {'?', '(', '?', ' '}},  // a broken two-byte and a cut three-byte sequence
        {"\xe4\xb8\xad e\xcc\x81", {'?', ' ', 'e', '?', ' '}},  // a wide character, a joining accent
        {"caf\xc3\xa9.json", {'c', 'a', 'f', 0xE9, '.', 'j', 's', 'o', 'n', ' '}},
    };
    TestScreen test(400);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        test.screen.line = c.line;
        const Screen shown = draw_fresh(test, 40, 20);
        EXPECT_EQ(shown.at(0, 19).glyph, static_cast<uint32_t>(' '));
        EXPECT_EQ(shown.at(0, 19).bg, 0);
        for (size_t k = 0; k < c.shown.size(); ++k) {
            const auto& cell = shown.at(static_cast<int>(k) + 1, 19);
            EXPECT_EQ(cell.glyph, c.shown[k]) << "column " << k + 1;
            EXPECT_EQ(cell.bg, 0) << "column " << k + 1;
            if (cell.glyph != ' ') {
                EXPECT_EQ(cell.fg, 0xFFFFFF) << "column " << k + 1;
            }
        }
        EXPECT_FALSE(shown.unknown_sequence);
    }
    // Cut at the width of a narrow terminal.
    test.screen.line = "a file name far longer than the terminal is wide";
    EXPECT_EQ(draw_fresh(test, 12, 6).at(11, 5).glyph, static_cast<uint32_t>('e'));  // " a file name"
    // Gone: the next frame draws the row as the picture is.
    TerminalFrame frame;
    auto renderer = make_half_block_renderer();
    std::string out;
    test.screen.line = "blend on";
    frame.draw(test.screen, *renderer, 40, 20, out);
    test.screen.line = nullptr;
    frame.draw(test.screen, *renderer, 40, 20, out);
    Screen shown(40, 20);
    shown.feed(out);
    expect_shows(shown, test);
}

}  // namespace
