// SPDX-License-Identifier: MIT
// The on-screen line in the window: the screen's line of text (what a key
// just changed) drawn with SDL_ttf, white on a dark translucent box, centred
// at the bottom of the picture's place and sized to it. The font is DejaVu
// Sans Bold (Debian's fonts-dejavu-core) at its known place, or the bold
// sans-serif fontconfig matches; without a font the line is not drawn.
#ifndef TINTWAVE_SDL_SDL_LINE_H
#define TINTWAVE_SDL_SDL_LINE_H

#include <SDL.h>

#include <cstdint>
#include <string>

class WindowLine {
public:
    WindowLine() = default;
    WindowLine(const WindowLine&) = delete;
    WindowLine& operator=(const WindowLine&) = delete;
    ~WindowLine();

    // The line's picture (32-bit with alpha, to be blended over the
    // picture) for this text over a picture at place: the part of it shown
    // (from) and where that goes (where, within place); null for no text or
    // when it cannot be drawn. Kept until the text or the place's height
    // changes; generation() changes with it.
    SDL_Surface* picture(const char* text, const SDL_Rect& place, SDL_Rect* from, SDL_Rect* where);
    uint64_t generation() const { return generation_; }

private:
    bool open_font(int size);

    bool tried_init_ = false;
    bool ttf_up_ = false;
    std::string font_path_;
    void* font_ = nullptr;  // TTF_Font
    int font_size_ = 0;
    std::string text_;
    SDL_Surface* picture_ = nullptr;
    uint64_t generation_ = 0;
};

// Whether two rectangles overlap.
inline bool rects_meet(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

#endif
