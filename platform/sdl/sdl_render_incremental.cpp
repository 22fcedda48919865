// SPDX-License-Identifier: MIT
// The incremental way of drawing the window: the screen's colour indices at
// window resolution, and per colour index the runs of pixels that show it.
// A colour-table change redraws the runs of the entries whose colour changed
// and sends the display server only the rows they lie on, through the
// window's own pixels (shared memory on X11). New pixels on the screen (an
// overlay of a scene's day that moved) are put into the indices and drawn
// where they changed; the runs are laid out again only once the picture
// differs from the one they were laid out for in more than a small part.
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/sdl/sdl_line.h"
#include "platform/sdl/sdl_render.h"

SDL_Rect picture_place(int width, int height, ScreenAspect aspect) {
    const ScreenPlace place = fit_picture(width, height, aspect);
    return {place.x, place.y, place.width, place.height};
}

// ---- The index picture ----

namespace {

// Where SDL's nearest-neighbour scaled copy of `from` pixels into `to`
// takes each of them from: a row of pixels numbered 0 to from - 1 (a
// column when `down`), scaled by SDL itself.
bool scaled_positions(int from, int to, bool down, std::vector<int>* out) {
    std::vector<uint32_t> source(static_cast<size_t>(from));
    std::vector<uint32_t> target(static_cast<size_t>(to));
    for (int i = 0; i < from; ++i) source[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
    SDL_Surface* in = SDL_CreateRGBSurfaceWithFormatFrom(source.data(), down ? 1 : from, down ? from : 1, 32,
                                                         down ? 4 : 4 * from, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormatFrom(target.data(), down ? 1 : to, down ? to : 1, 32,
                                                             down ? 4 : 4 * to, SDL_PIXELFORMAT_ARGB8888);
    const bool ok = in && scaled && SDL_SoftStretch(in, nullptr, scaled, nullptr) == 0;
    SDL_FreeSurface(in);
    SDL_FreeSurface(scaled);
    if (!ok) return false;
    out->resize(target.size());
    for (size_t k = 0; k < target.size(); ++k) {
        if (target[k] >= static_cast<uint32_t>(from) || (k > 0 && target[k] < target[k - 1])) return false;
        (*out)[k] = static_cast<int>(target[k]);
    }
    return true;
}

// For each of `count` source positions and one past the last, the first
// output position that takes it or a later one.
std::vector<int> first_positions(const std::vector<int>& source_of, int count) {
    std::vector<int> first(static_cast<size_t>(count) + 1, static_cast<int>(source_of.size()));
    int at = 0;
    for (int c = 0; c <= count; ++c) {
        while (at < static_cast<int>(source_of.size()) && source_of[static_cast<size_t>(at)] < c) ++at;
        first[static_cast<size_t>(c)] = at;
    }
    return first;
}

}  // namespace

void ScaledIndices::put_row(const IndexedScreen& screen, int r, int left, int right) {
    const uint8_t* from = screen.row(r);
    const int x0 = first_column(left), x1 = first_column(right);
    for (int y = first_row(r); y < first_row(r + 1); ++y) {
        uint8_t* to = indices_.data() + static_cast<size_t>(y) * width_;
        for (int x = x0; x < x1; ++x) to[x] = from[source_column_[static_cast<size_t>(x)]];
    }
}

bool ScaledIndices::build(const IndexedScreen& screen, int width, int height) {
    width_ = 0;
    height_ = 0;
    source_column_.clear();
    first_column_.clear();
    first_row_.clear();
    bands_.clear();
    runs_.clear();
    std::fill(std::begin(first_run_), std::end(first_run_), 0);
    std::fill(std::begin(pixels_of_), std::end(pixels_of_), 0);
    if (width <= 0 || height <= 0 || width > UINT16_MAX) {
        return width == 0 || height == 0;
    }
    indices_.assign(static_cast<size_t>(width) * height, 0);
    // SDL's own nearest-neighbour scaler, on one byte a pixel, places every
    // index exactly where its scaled copy of the coloured screen puts it.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(screen.pixels), screen.width, screen.height, 8, screen.stride,
        SDL_PIXELFORMAT_INDEX8);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(indices_.data(), width, height, 8, width,
                                                             SDL_PIXELFORMAT_INDEX8);
    const bool scaled = source && target && SDL_SoftStretch(source, nullptr, target, nullptr) == 0;
    SDL_FreeSurface(source);
    SDL_FreeSurface(target);
    if (!scaled) {
        return false;
    }
    width_ = width;
    height_ = height;
    // Which screen pixel each index came from, checked against every one.
    std::vector<int> source_row;
    if (scaled_positions(screen.width, width, false, &source_column_) &&
        scaled_positions(screen.height, height, true, &source_row)) {
        bool same = true;
        for (int y = 0; y < height && same; ++y) {
            const uint8_t* from = screen.row(source_row[static_cast<size_t>(y)]);
            const uint8_t* line = row(y);
            for (int x = 0; x < width && same; ++x) same = line[x] == from[source_column_[static_cast<size_t>(x)]];
        }
        if (same) {
            first_column_ = first_positions(source_column_, screen.width);
            first_row_ = first_positions(source_row, screen.height);
        }
    }
    if (first_column_.empty()) source_column_.clear();
    // Equal rows next to each other (a screen row drawn several times) form
    // one band; a run stands for its whole band.
    for (int y = 0; y < height;) {
        int rows = 1;
        while (y + rows < height && std::memcmp(row(y), row(y + rows), static_cast<size_t>(width)) == 0) {
            ++rows;
        }
        bands_.push_back({y, rows});
        y += rows;
    }
    // Runs grouped by index: count, then place.
    uint32_t counts[256] = {};
    for (const Band& band : bands_) {
        const uint8_t* line = row(band.y);
        for (int x = 0; x < width;) {
            int end = x + 1;
            while (end < width && line[end] == line[x]) ++end;
            ++counts[line[x]];
            pixels_of_[line[x]] += static_cast<uint64_t>(end - x) * band.rows;
            x = end;
        }
    }
    for (int i = 0; i < 256; ++i) {
        first_run_[i + 1] = first_run_[i] + counts[i];
    }
    runs_.resize(first_run_[256]);
    uint32_t next[256];
    std::copy(first_run_, first_run_ + 256, next);
    for (uint32_t b = 0; b < bands_.size(); ++b) {
        const uint8_t* line = row(bands_[b].y);
        for (int x = 0; x < width;) {
            int end = x + 1;
            while (end < width && line[end] == line[x]) ++end;
            runs_[next[line[x]]++] = {static_cast<uint16_t>(x), static_cast<uint16_t>(end - x), b};
            x = end;
        }
    }
    return true;
}

// ---- Drawing into a surface ----

// Past this share of the picture's pixels changed, the scaled copy of the
// whole picture costs less than drawing the runs (measured: a run pixel
// costs about twice a scaled-copy pixel).
constexpr uint64_t SCALED_COPY_SHARE_DIVISOR = 3;
// Changes are sent in columns of this many pixels, finer than a whole row;
// a gap between two changes is sent along when copying it costs the display
// server less than a request of its own (measured under Xvfb: about as much
// as this many pixels).
constexpr int CHANGE_CELL = 32;
constexpr int REQUEST_WORTH_PIXELS = 4096;
// New pixels are drawn in place while the picture differs from the one
// the runs were laid out for in at most this share of the place (those
// parts are drawn again, from the indices, at every change of colours),
// and while they change in at most this share of the screen's rows.
constexpr uint64_t APART_SHARE_DIVISOR = 16;
constexpr int NEW_ROWS_SHARE_DIVISOR = 4;

SurfaceDrawing::~SurfaceDrawing() { SDL_FreeSurface(coloured_); }

bool SurfaceDrawing::draw_scaled_copy(const IndexedScreen& screen, SDL_Surface* surface) {
    if (!coloured_ || coloured_->w != screen.width || coloured_->h != screen.height ||
        coloured_->format->format != surface->format->format) {
        SDL_FreeSurface(coloured_);
        coloured_ = SDL_CreateRGBSurfaceWithFormat(0, screen.width, screen.height, 32, surface->format->format);
        if (!coloured_) {
            return false;
        }
    }
    for (int y = 0; y < screen.height; ++y) {
        const uint8_t* source = screen.row(y);
        auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(coloured_->pixels) +
                                                static_cast<ptrdiff_t>(y) * coloured_->pitch);
        for (int x = 0; x < screen.width; ++x) {
            out[x] = shown_[source[x]];
        }
    }
    SDL_Rect place = place_;
    return SDL_SoftStretch(coloured_, nullptr, surface, &place) == 0;
}

void SurfaceDrawing::map_colours(const IndexedScreen& screen, const SDL_PixelFormat* format,
                                 uint32_t* colours) const {
    for (int i = 0; i < 256; ++i) {
        const uint8_t* entry = screen.palette + 3 * i;
        colours[i] = SDL_MapRGB(format, entry[0], entry[1], entry[2]);
    }
}

bool SurfaceDrawing::laid_out_for(const SDL_Surface* surface) const {
    return surface->w == surface_width_ && surface->h == surface_height_ &&
           indices_.width() == place_.w && indices_.height() == place_.h;
}

void SurfaceDrawing::draw_all(const IndexedScreen& screen, SDL_Surface* surface) {
    surface_width_ = surface->w;
    surface_height_ = surface->h;
    place_ = picture_place(surface->w, surface->h, screen.aspect);
    if (!indices_.build(screen, place_.w, place_.h)) {
        surface_width_ = 0;  // nothing laid out: the next drawing is a whole one
    }
    // Black around the picture: the bars above and below, left and right.
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    const int below = place_.y + indices_.height();
    const int right = place_.x + indices_.width();
    const SDL_Rect bars[] = {{0, 0, surface->w, place_.y},
                             {0, below, surface->w, surface->h - below},
                             {0, place_.y, place_.x, indices_.height()},
                             {right, place_.y, surface->w - right, indices_.height()}};
    for (const SDL_Rect& bar : bars) {
        if (bar.w > 0 && bar.h > 0) {
            SDL_FillRect(surface, &bar, black);
        }
    }
    map_colours(screen, surface->format, shown_);
    laid_.resize(static_cast<size_t>(screen.width) * static_cast<size_t>(std::max(screen.height, 0)));
    for (int r = 0; r < screen.height; ++r) {
        std::memcpy(laid_.data() + static_cast<size_t>(r) * screen.width, screen.row(r), static_cast<size_t>(screen.width));
    }
    drawn_ = laid_;
    apart_left_.assign(static_cast<size_t>(std::max(screen.height, 0)), 0);
    apart_right_.assign(static_cast<size_t>(std::max(screen.height, 0)), 0);
    apart_pixels_ = 0;
    pixels_serial_ = screen.pixels_serial;
    auto* pixels = static_cast<uint8_t*>(surface->pixels);
    for (int y = 0; y < indices_.height(); ++y) {
        const uint8_t* line = indices_.row(y);
        auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(place_.y + y) * surface->pitch) +
                    place_.x;
        for (int x = 0; x < indices_.width(); ++x) {
            out[x] = shown_[line[x]];
        }
    }
}

void SurfaceDrawing::redraw_area(const SDL_Rect& area, SDL_Surface* surface) const {
    const SDL_Rect whole = {0, 0, surface->w, surface->h};
    SDL_Rect clip;
    if (!SDL_IntersectRect(&area, &whole, &clip)) {
        return;
    }
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    auto* pixels = static_cast<uint8_t*>(surface->pixels);
    for (int y = clip.y; y < clip.y + clip.h; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * surface->pitch);
        const int row = y - place_.y;
        const bool row_inside = row >= 0 && row < indices_.height();
        for (int x = clip.x; x < clip.x + clip.w; ++x) {
            const int column = x - place_.x;
            out[x] = row_inside && column >= 0 && column < indices_.width() ? shown_[indices_.row(row)[column]]
                                                                            : black;
        }
    }
}

void SurfaceDrawing::draw_screen_span(int r, int left, int right, SDL_Surface* surface, size_t joins_from) {
    const int x0 = indices_.first_column(left), x1 = indices_.first_column(right);
    const int y0 = indices_.first_row(r), y1 = indices_.first_row(r + 1);
    if (x1 <= x0 || y1 <= y0) return;
    auto* pixels = static_cast<uint8_t*>(surface->pixels);
    for (int y = y0; y < y1; ++y) {
        const uint8_t* line = indices_.row(y);
        auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(place_.y + y) * surface->pitch) +
                    place_.x;
        for (int x = x0; x < x1; ++x) out[x] = shown_[line[x]];
    }
    const SDL_Rect rect = {place_.x + x0, place_.y + y0, x1 - x0, y1 - y0};
    // Joined to the rectangle just above when what that adds costs less
    // than a request of its own.
    if (changed_.size() > joins_from) {
        SDL_Rect& last = changed_.back();
        const int left_edge = std::min(last.x, rect.x), right_edge = std::max(last.x + last.w, rect.x + rect.w);
        const int64_t added = static_cast<int64_t>(right_edge - left_edge) * (last.h + rect.h) -
                              static_cast<int64_t>(last.w) * last.h - static_cast<int64_t>(rect.w) * rect.h;
        if (last.y + last.h == rect.y && added < REQUEST_WORTH_PIXELS) {
            last.x = left_edge;
            last.w = right_edge - left_edge;
            last.h += rect.h;
            return;
        }
    }
    changed_.push_back(rect);
}

bool SurfaceDrawing::draw_new_pixels(const IndexedScreen& screen, SDL_Surface* surface) {
    const int width = screen.width, height = screen.height;
    if (!indices_.mapped() || laid_.size() != static_cast<size_t>(width) * static_cast<size_t>(height) ||
        apart_left_.size() != static_cast<size_t>(height)) {
        return false;
    }
    const size_t joins_from = changed_.size();
    int new_rows = 0;
    uint64_t apart = 0;
    for (int r = 0; r < height; ++r) {
        const uint8_t* now = screen.row(r);
        uint8_t* before = drawn_.data() + static_cast<size_t>(r) * width;
        if (std::memcmp(now, before, static_cast<size_t>(width)) != 0) {
            if (++new_rows > height / NEW_ROWS_SHARE_DIVISOR) return false;
            int left = 0, right = width;
            while (now[left] == before[left]) ++left;
            while (now[right - 1] == before[right - 1]) --right;
            std::memcpy(before + left, now + left, static_cast<size_t>(right - left));
            indices_.put_row(screen, r, left, right);
            draw_screen_span(r, left, right, surface, joins_from);
            // Where the row now differs from the one laid out.
            const uint8_t* laid = laid_.data() + static_cast<size_t>(r) * width;
            int from = 0, to = width;
            while (from < width && now[from] == laid[from]) ++from;
            if (from == width) to = from = 0;
            while (to > from && now[to - 1] == laid[to - 1]) --to;
            apart_left_[static_cast<size_t>(r)] = from;
            apart_right_[static_cast<size_t>(r)] = to;
        }
        const int from = apart_left_[static_cast<size_t>(r)], to = apart_right_[static_cast<size_t>(r)];
        apart += static_cast<uint64_t>(indices_.first_row(r + 1) - indices_.first_row(r)) *
                 static_cast<uint64_t>(indices_.first_column(to) - indices_.first_column(from));
    }
    apart_pixels_ = apart;
    pixels_serial_ = screen.pixels_serial;
    return apart <= static_cast<uint64_t>(place_.w) * place_.h / APART_SHARE_DIVISOR;
}

const std::vector<SDL_Rect>& SurfaceDrawing::draw_changes(const IndexedScreen& screen, SDL_Surface* surface) {
    changed_.clear();
    if (screen.pixels_serial != pixels_serial_ && !draw_new_pixels(screen, surface)) {
        // Too much is new: all of it laid out again.
        draw_all(screen, surface);
        changed_.clear();
        changed_.push_back({0, 0, surface->w, surface->h});
        return changed_;
    }
    uint32_t colours[256];
    map_colours(screen, surface->format, colours);
    uint64_t changed_pixels = 0;
    bool any_colour = false;
    for (int i = 0; i < 256; ++i) {
        if (colours[i] != shown_[i]) {
            changed_pixels += indices_.pixels_of(i);
            any_colour = true;
        }
    }
    if (!any_colour) {
        return changed_;
    }
    const uint64_t area = static_cast<uint64_t>(place_.w) * place_.h;
    if (changed_pixels > area / SCALED_COPY_SHARE_DIVISOR) {
        std::copy(colours, colours + 256, shown_);
        if (draw_scaled_copy(screen, surface)) {
            changed_.push_back(place_);
            return changed_;
        }
        // Without the memory for it, the runs do the same.
        draw_all(screen, surface);
        changed_.push_back({0, 0, surface->w, surface->h});
        return changed_;
    }
    const auto& bands = indices_.bands();
    const int cells = (place_.w + CHANGE_CELL - 1) / CHANGE_CELL;
    changed_cells_.assign(bands.size() * static_cast<size_t>(cells), 0);
    bool any = false;
    auto* pixels = static_cast<uint8_t*>(surface->pixels);
    for (int i = 0; i < 256; ++i) {
        if (colours[i] == shown_[i]) {
            continue;
        }
        shown_[i] = colours[i];
        any = true;
        const uint32_t colour = colours[i];
        for (const ScaledIndices::Run* run = indices_.runs_of(i); run != indices_.runs_of(i + 1); ++run) {
            const ScaledIndices::Band& band = bands[run->band];
            auto* out = reinterpret_cast<uint32_t*>(
                            pixels + static_cast<ptrdiff_t>(place_.y + band.y) * surface->pitch) +
                        place_.x + run->x;
            for (int r = 0; r < band.rows; ++r) {
                std::fill_n(out, run->width, colour);
                out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + surface->pitch);
            }
            uint8_t* marks = changed_cells_.data() + static_cast<size_t>(run->band) * cells;
            for (int c = run->x / CHANGE_CELL; c <= (run->x + run->width - 1) / CHANGE_CELL; ++c) {
                marks[c] = 1;
            }
        }
    }
    if (!any) {
        return changed_;
    }
    // Each band's changed cells, joined into spans; a span right below
    // one of the same columns makes that rectangle taller.
    open_above_.clear();
    for (size_t b = 0; b < bands.size(); ++b) {
        const uint8_t* marks = changed_cells_.data() + b * static_cast<size_t>(cells);
        const int top = place_.y + bands[b].y;
        open_here_.clear();
        size_t above = 0;
        for (int c = 0; c < cells;) {
            if (!marks[c]) {
                ++c;
                continue;
            }
            // A gap smaller than a request is worth goes out with its span.
            const int first = c;
            for (;;) {
                while (c < cells && marks[c]) ++c;
                int next = c;
                while (next < cells && !marks[next]) ++next;
                if (next == cells || (next - c) * CHANGE_CELL * bands[b].rows >= REQUEST_WORTH_PIXELS) break;
                c = next;
            }
            const int left = place_.x + first * CHANGE_CELL;
            const int width = std::min(c * CHANGE_CELL, place_.w) - first * CHANGE_CELL;
            // The first rectangle of the band above that reaches this far
            // grows down over the span, when what that adds beyond the two
            // costs less than a request.
            while (above < open_above_.size() &&
                   changed_[open_above_[above]].x + changed_[open_above_[above]].w <= left) {
                ++above;
            }
            if (above < open_above_.size()) {
                SDL_Rect& rect = changed_[open_above_[above]];
                const int joined_left = std::min(rect.x, left);
                const int joined_right = std::max(rect.x + rect.w, left + width);
                const int64_t added =
                    static_cast<int64_t>(joined_right - joined_left) * (rect.h + bands[b].rows) -
                    static_cast<int64_t>(rect.w) * rect.h - static_cast<int64_t>(width) * bands[b].rows;
                if (rect.x < left + width && rect.y + rect.h == top && added < REQUEST_WORTH_PIXELS) {
                    rect.x = joined_left;
                    rect.w = joined_right - joined_left;
                    rect.h += bands[b].rows;
                    if (open_here_.empty() || open_here_.back() != open_above_[above]) {
                        open_here_.push_back(open_above_[above]);
                    }
                    continue;
                }
            }
            open_here_.push_back(changed_.size());
            changed_.push_back({left, top, width, bands[b].rows});
        }
        open_above_.swap(open_here_);
    }
    // The runs show the picture laid out; where it differs now, the
    // indices are drawn in the new colours over what they drew.
    if (apart_pixels_ > 0) {
        const size_t joins_from = changed_.size();
        for (size_t r = 0; r < apart_left_.size(); ++r) {
            if (apart_right_[r] > apart_left_[r]) {
                draw_screen_span(static_cast<int>(r), apart_left_[r], apart_right_[r], surface, joins_from);
            }
        }
    }
    return changed_;
}

// ---- The renderer ----

namespace {

class IncrementalRenderer : public WindowRenderer {
public:
    explicit IncrementalRenderer(SDL_Window* window) : window_(window) {}

    bool begin(const IndexedScreen&) override {
        SDL_Surface* surface = usable_surface();
        if (!surface) {
            return false;
        }
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        SDL_UpdateWindowSurface(window_);
        drawn_ = false;
        return true;
    }

    void present(const IndexedScreen& screen, bool full) override {
        SDL_Surface* surface = usable_surface();
        if (!surface) {
            return;
        }
        updates_.clear();
        // New pixels of the same size are the drawing's to put in place.
        const bool whole = full || !drawn_ || screen.width != drawn_width_ || screen.height != drawn_height_ ||
                           surface->pixels != drawn_surface_ || !drawing_.laid_out_for(surface);
        if (whole) {
            drawing_.draw_all(screen, surface);
            drawn_ = true;
            drawn_width_ = screen.width;
            drawn_height_ = screen.height;
            drawn_surface_ = surface->pixels;
        } else {
            const std::vector<SDL_Rect>& changed = drawing_.draw_changes(screen, surface);
            updates_.assign(changed.begin(), changed.end());
        }
        draw_line(screen, surface, whole);
        if (whole) {
            SDL_UpdateWindowSurface(window_);
        } else if (!updates_.empty()) {
            SDL_UpdateWindowSurfaceRects(window_, updates_.data(), static_cast<int>(updates_.size()));
        }
    }

private:
    // The on-screen line over the picture: drawn when it comes or changes,
    // drawn again over a clean picture when a change of colours reaches its
    // box, and its box drawn again from the picture when it goes.
    void draw_line(const IndexedScreen& screen, SDL_Surface* surface, bool whole) {
        const SDL_Rect place = picture_place(surface->w, surface->h, screen.aspect);
        SDL_Rect from = {};
        SDL_Rect where = {};
        SDL_Surface* line = line_.picture(screen.line, place, &from, &where);
        const bool moved = line && (!line_shown_ || line_generation_ != line_.generation() ||
                                    !SDL_RectEquals(&where, &line_where_));
        if (line_shown_ && (moved || !line) && !whole) {
            drawing_.redraw_area(line_where_, surface);
            updates_.push_back(line_where_);
        }
        line_shown_ = line != nullptr;
        if (!line) {
            return;
        }
        bool reached = whole || moved;
        for (size_t k = 0; !reached && k < updates_.size(); ++k) {
            reached = rects_meet(updates_[k], where);
        }
        if (!reached) {
            return;
        }
        if (!whole && !moved) {
            drawing_.redraw_area(where, surface);
        }
        SDL_Rect at = where;
        SDL_BlitSurface(line, &from, surface, &at);
        if (!whole) {
            updates_.push_back(where);
        }
        line_where_ = where;
        line_generation_ = line_.generation();
    }

    // The window's pixels, when they are 32-bit ones.
    SDL_Surface* usable_surface() {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface || surface->format->BytesPerPixel != 4 || SDL_MUSTLOCK(surface)) {
            return nullptr;
        }
        return surface;
    }

    SDL_Window* window_;
    SurfaceDrawing drawing_;
    bool drawn_ = false;
    int drawn_width_ = 0;
    int drawn_height_ = 0;
    const void* drawn_surface_ = nullptr;
    std::vector<SDL_Rect> updates_;
    WindowLine line_;
    bool line_shown_ = false;
    SDL_Rect line_where_ = {};
    uint64_t line_generation_ = 0;
};

}  // namespace

std::unique_ptr<WindowRenderer> make_incremental_renderer(SDL_Window* window) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->format->BytesPerPixel != 4 || SDL_MUSTLOCK(surface)) {
        return nullptr;
    }
    return std::make_unique<IncrementalRenderer>(window);
}
