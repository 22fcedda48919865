// SPDX-License-Identifier: MIT
// How the window presenter turns the screen into the window's pixels. Three ways, one interface:
// - incremental: the screen's colour indices kept at window resolution, and
//   on a colour-table change only the pixels of the entries that changed are
//   drawn again and only their rows sent to the display server; a few new
//   pixels (an overlay that moved) are drawn where they are, the rest stays;
// - gpu: the same index picture as a texture, the colour table as another,
//   looked up by a fragment shader (for a real graphics processor);
// - full: every present converts, scales and sends the whole window (the
//   earlier way, kept to measure the others against).
// All three give the same pixels: the picture in its shape as large as
// fits, centred, nearest-neighbour scaled the way SDL's own scaled copy does
// it, black around.
#ifndef TINTWAVE_SDL_SDL_RENDER_H
#define TINTWAVE_SDL_SDL_RENDER_H

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/screen/screen.h"

// Where a picture of this shape goes in an output of width x height: as
// large as fits, centred.
SDL_Rect picture_place(int width, int height, ScreenAspect aspect);

// The screen's colour indices scaled into a place of width x height, pixel
// for pixel as SDL's nearest-neighbour scaled copy places them, and where
// each colour index shows: runs of equal indices on a row, grouped by index,
// each run standing for all the equal rows below it.
class ScaledIndices {
public:
    struct Run {
        uint16_t x;
        uint16_t width;
        uint32_t band;  // the rows it covers
    };
    struct Band {
        int y;
        int rows;
    };

    // Rebuilds everything for the screen as it is now; false without memory.
    bool build(const IndexedScreen& screen, int width, int height);
    // Whether the screen pixel each index comes from is known (SDL's
    // scaling, told from a copy of its own and checked against every
    // index), so that new pixels can be put in without building again.
    bool mapped() const { return !first_column_.empty(); }
    // The columns of the place that show screen column c: from
    // first_column(c) up to first_column(c + 1) (none where the place is
    // narrower than the screen); the rows likewise.
    int first_column(int c) const { return first_column_[static_cast<size_t>(c)]; }
    int first_row(int r) const { return first_row_[static_cast<size_t>(r)]; }
    // The indices of screen row r, columns left up to right, taken anew from
    // the screen; the runs are not changed (they show what was built).
    void put_row(const IndexedScreen& screen, int r, int left, int right);
    int width() const { return width_; }
    int height() const { return height_; }
    const uint8_t* row(int y) const { return indices_.data() + static_cast<size_t>(y) * width_; }
    const std::vector<Band>& bands() const { return bands_; }
    // The runs of colour index i: runs_of(i) up to runs_of(i + 1).
    const Run* runs_of(int i) const { return runs_.data() + first_run_[i]; }
    // How many pixels show colour index i.
    uint64_t pixels_of(int i) const { return pixels_of_[i]; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> indices_;
    std::vector<int> source_column_;  // per column of the place, its screen column
    std::vector<int> first_column_;   // per screen column and one past the last
    std::vector<int> first_row_;      // per screen row and one past the last
    std::vector<Band> bands_;
    std::vector<Run> runs_;
    uint32_t first_run_[257] = {};
    uint64_t pixels_of_[256] = {};
};

// Draws into one 32-bit surface (the window's) and says which parts of it
// changed.
class SurfaceDrawing {
public:
    ~SurfaceDrawing();
    // The whole surface: black, with the picture in place.
    void draw_all(const IndexedScreen& screen, SDL_Surface* surface);
    // Only the pixels that changed since the last drawing, the colour of an
    // entry or the index of a pixel (new pixels: in place while the picture
    // differs from the one laid out in a small part of it, else the whole
    // of it laid out again); the rectangles of the surface that changed,
    // none when nothing did. Needs a draw_all of this screen and surface size
    // before.
    const std::vector<SDL_Rect>& draw_changes(const IndexedScreen& screen, SDL_Surface* surface);
    // Whether draw_changes may follow for a surface of this size.
    bool laid_out_for(const SDL_Surface* surface) const;
    // The area of the surface as the last drawing left it, picture or black
    // (what was drawn over it, the on-screen line, taken off).
    void redraw_area(const SDL_Rect& area, SDL_Surface* surface) const;

private:
    void map_colours(const IndexedScreen& screen, const SDL_PixelFormat* format, uint32_t* colours) const;
    // The whole picture again by SDL's scaled copy of the coloured screen,
    // cheaper than the runs once much of the picture changes.
    bool draw_scaled_copy(const IndexedScreen& screen, SDL_Surface* surface);
    // New pixels drawn in place; false where laying out again is due.
    bool draw_new_pixels(const IndexedScreen& screen, SDL_Surface* surface);
    // Screen row r, columns left up to right, drawn from the indices in the
    // colours shown, and its rectangle added to the changed ones.
    void draw_screen_span(int r, int left, int right, SDL_Surface* surface, size_t joins_from);

    ScaledIndices indices_;
    SDL_Rect place_ = {};
    int surface_width_ = 0;
    int surface_height_ = 0;
    uint32_t shown_[256] = {};
    std::vector<uint8_t> changed_cells_;  // per band, per column of pixels: changed
    std::vector<size_t> open_above_;      // rectangles ending at the band above, by column
    std::vector<size_t> open_here_;
    std::vector<SDL_Rect> changed_;
    SDL_Surface* coloured_ = nullptr;  // the screen in colours, for the scaled copy
    // The screen's pixels the runs were laid out for, and as last drawn,
    // width x height; per screen row, the columns where the two differ,
    // left up to right (none: equal), which the runs do not show.
    std::vector<uint8_t> laid_;
    std::vector<uint8_t> drawn_;
    std::vector<int> apart_left_;
    std::vector<int> apart_right_;
    uint64_t apart_pixels_ = 0;  // of the place
    uint64_t pixels_serial_ = 0;
};

// One way of drawing into a window.
class WindowRenderer {
public:
    virtual ~WindowRenderer() = default;
    // The mode switch: a black window for a screen of this size.
    virtual bool begin(const IndexedScreen& screen) = 0;
    // Shows the screen; full when the window's contents were lost or its
    // size changed (an expose, a resize), which the renderer may also find
    // out by itself.
    virtual void present(const IndexedScreen& screen, bool full) = 0;
};

enum class RenderPath { incremental, gpu, full };

// The SDL window flags each way needs.
Uint32 render_window_flags(RenderPath path);
// Each way, for a window made with its flags; null when it cannot work
// there. make_gpu_renderer also refuses a software GL implementation unless
// forced.
std::unique_ptr<WindowRenderer> make_incremental_renderer(SDL_Window* window);
std::unique_ptr<WindowRenderer> make_gpu_renderer(SDL_Window* window, bool forced);
std::unique_ptr<WindowRenderer> make_full_renderer(SDL_Window* window);

#endif
