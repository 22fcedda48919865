// SPDX-License-Identifier: MIT
// The screen drawn into terminal cells by the chafa library: the screen in
// 24-bit colour goes onto a canvas of the box's size, and each cell's
// character and colours are read back for the frame.
#include <chafa.h>

#include <vector>

#include "platform/terminal/terminal_frame.h"

namespace {

// Keeps one symbol map for its whole life and one canvas between calls. Each render unpacks the
// indexed screen to RGB, has chafa match it to symbols, and copies the result into the caller's
// array, which must hold width * height cells.
class ChafaRenderer : public TerminalRenderer {
public:
    ChafaRenderer() {
        symbols_ = chafa_symbol_map_new();
        chafa_symbol_map_add_by_tags(symbols_, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK |
                                                                             CHAFA_SYMBOL_TAG_SPACE));
    }
    ~ChafaRenderer() override {
        // Null when render was never called, since the canvas is first made there.
        if (canvas_) {
            chafa_canvas_unref(canvas_);
        }
        chafa_symbol_map_unref(symbols_);
    }
    // The raw pointers each own one reference; a copied object would release them a second time.
    ChafaRenderer(const ChafaRenderer&) = delete;
    ChafaRenderer& operator=(const ChafaRenderer&) = delete;

    void render(const IndexedScreen& screen, int width, int height, TerminalCell* cells) override {
        // Only the box's size in cells is fixed in the canvas. The screen's size goes with each
        // draw, so it may change without a rebuild.
        if (!canvas_ || width != width_ || height != height_) {
            make_canvas(width, height);
        }
        pixels_.resize(static_cast<size_t>(screen.width) * screen.height * 3);
        uint8_t* out = pixels_.data();
        for (int y = 0; y < screen.height; ++y) {
            const uint8_t* line = screen.row(y);
            for (int x = 0; x < screen.width; ++x, out += 3) {
                const uint8_t* colour = screen.palette + 3 * line[x];
                out[0] = colour[0];
                out[1] = colour[1];
                out[2] = colour[2];
            }
        }
        // The rows are packed without padding, so the row stride is three bytes a pixel: 1920 for
        // a screen 640 wide.
        chafa_canvas_draw_all_pixels(canvas_, CHAFA_PIXEL_RGB8, pixels_.data(), screen.width, screen.height,
                                     screen.width * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                gint fg = 0, bg = 0;
                chafa_canvas_get_colors_at(canvas_, x, y, &fg, &bg);
                const uint32_t glyph = chafa_canvas_get_char_at(canvas_, x, y);
                const uint32_t fg_rgb = static_cast<uint32_t>(fg) & 0xFFFFFF;
                const uint32_t bg_rgb = static_cast<uint32_t>(bg) & 0xFFFFFF;
                // A space takes its background as foreground, so two spaces that look alike also
                // compare equal and the frame does not send them again.
                cells[y * width + x] = glyph == ' ' ? TerminalCell{' ', bg_rgb, bg_rgb}
                                                    : TerminalCell{glyph, fg_rgb, bg_rgb};
            }
        }
    }

private:
    void make_canvas(int width, int height) {
        if (canvas_) {
            chafa_canvas_unref(canvas_);
        }
        ChafaCanvasConfig* config = chafa_canvas_config_new();
        chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
        chafa_canvas_config_set_geometry(config, width, height);
        chafa_canvas_config_set_symbol_map(config, symbols_);
        canvas_ = chafa_canvas_new(config);
        // The canvas keeps the settings it needs, so the local reference can go.
        chafa_canvas_config_unref(config);
        width_ = width;
        height_ = height;
    }

    ChafaSymbolMap* symbols_ = nullptr;
    ChafaCanvas* canvas_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
};

}  // namespace

std::unique_ptr<TerminalRenderer> make_chafa_renderer() { return std::make_unique<ChafaRenderer>(); }
