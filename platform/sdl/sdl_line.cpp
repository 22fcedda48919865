// SPDX-License-Identifier: MIT
#include "platform/sdl/sdl_line.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Debian's fonts-dejavu-core puts it here.
constexpr char KNOWN_FONT[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// The text's height in pixels, from the picture's height: a twentieth of
// it, at least 12 and at most 64.
constexpr int SIZE_DIVISOR = 20;
constexpr int SMALLEST = 12;
constexpr int LARGEST = 64;
// Out of 255, so the picture still shows through the box behind the text.
constexpr Uint8 BOX_ALPHA = 170;

// The file of the font fontconfig matches for the pattern, or "".
std::string fontconfig_file(const char* pattern_text) {
    std::string file;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) {
        return file;
    }
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(pattern_text));
    if (pattern) {
        // Both substitutions must come before the match: FcFontMatch expects a pattern already
        // filled in by the configuration's rules and the defaults.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcChar8* name = nullptr;
        if (match && FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch && name) {
            // The name belongs to match, so it is copied before match is destroyed.
            file = reinterpret_cast<const char*>(name);
        }
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return file;
}

}  // namespace

// The font has to be closed while SDL_ttf is still up, so TTF_Quit comes last, and only if
// TTF_Init succeeded.
WindowLine::~WindowLine() {
    if (picture_) SDL_FreeSurface(picture_);
    if (font_) TTF_CloseFont(static_cast<TTF_Font*>(font_));
    if (ttf_up_) TTF_Quit();
}

// Keeps one font open at a time and reopens it only when the size changes. Starting SDL_ttf and
// looking for the font file happen once; if either fails, every later call returns false without
// trying again.
bool WindowLine::open_font(int size) {
    if (font_ && font_size_ == size) {
        return true;
    }
    if (!tried_init_) {
        tried_init_ = true;
        ttf_up_ = TTF_Init() == 0;
        if (ttf_up_) {
            font_path_ = access(KNOWN_FONT, R_OK) == 0 ? KNOWN_FONT : fontconfig_file("sans-serif:bold");
        }
    }
    if (!ttf_up_ || font_path_.empty()) {
        return false;
    }
    if (font_) {
        TTF_CloseFont(static_cast<TTF_Font*>(font_));
        font_ = nullptr;
    }
    font_ = TTF_OpenFont(font_path_.c_str(), size);
    // Size 0 after a failed open matches no wanted size, so the next call tries the file again.
    font_size_ = font_ ? size : 0;
    return font_ != nullptr;
}

SDL_Surface* WindowLine::picture(const char* text, const SDL_Rect& place, SDL_Rect* from, SDL_Rect* where) {
    if (!text || !*text || place.w <= 0 || place.h <= 0) {
        return nullptr;
    }
    // A picture 480 high gives 24; one 200 high gives 10, raised to 12; one 1400 high gives 70,
    // cut to 64.
    const int size = std::clamp(place.h / SIZE_DIVISOR, SMALLEST, LARGEST);
    if (!picture_ || text_ != text || font_size_ != size) {
        if (picture_) {
            SDL_FreeSurface(picture_);
            picture_ = nullptr;
        }
        // Counts each rebuild, even one that then fails and leaves no picture.
        ++generation_;
        text_ = text;
        if (!open_font(size)) {
            return nullptr;
        }
        SDL_Surface* glyphs =
            TTF_RenderUTF8_Blended(static_cast<TTF_Font*>(font_), text, SDL_Color{255, 255, 255, 255});
        if (!glyphs) {
            return nullptr;
        }
        // At size 24 the box reaches 12 pixels past the text at each side and 4 above and below.
        const int pad_x = size / 2;
        const int pad_y = size / 6;
        picture_ = SDL_CreateRGBSurfaceWithFormat(0, glyphs->w + 2 * pad_x, glyphs->h + 2 * pad_y, 32,
                                                  SDL_PIXELFORMAT_ARGB8888);
        if (picture_) {
            SDL_FillRect(picture_, nullptr, SDL_MapRGBA(picture_->format, 0, 0, 0, BOX_ALPHA));
            // Blending keeps the box's alpha around the letters, where a plain copy would
            // overwrite it with the glyphs' transparent background.
            SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_BLEND);
            SDL_Rect at = {pad_x, pad_y, glyphs->w, glyphs->h};
            SDL_BlitSurface(glyphs, nullptr, picture_, &at);
            SDL_SetSurfaceBlendMode(picture_, SDL_BLENDMODE_BLEND);
        }
        SDL_FreeSurface(glyphs);
    }
    if (!picture_) {
        return nullptr;
    }
    // Centred at the bottom, a pad above the picture's lower edge; a line
    // wider than the picture is cut at its sides.
    const int margin = font_size_ / 2;
    where->w = std::min(picture_->w, place.w);
    where->h = std::min(picture_->h, place.h);
    where->x = place.x + (place.w - where->w) / 2;
    where->y = std::max(place.y, place.y + place.h - margin - where->h);
    *from = {(picture_->w - where->w) / 2, 0, where->w, where->h};
    // The surface stays owned by this object and lasts until the next rebuild or the destructor.
    // For a 700 x 36 picture in a 640 x 480 place at 0,0, size 24 gives margin 12, where is 640 x
    // 36 at 0,432, and from starts at x 30.
    return picture_;
}
