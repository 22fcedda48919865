// SPDX-License-Identifier: MIT
// The full way of drawing the window, as it was done before the incremental
// one: every present turns the colour table into pixels over the whole
// screen, makes the scaled copy into the window and sends the whole window.
// Kept to measure the other ways against (TINTWAVE_RENDER=full), and for a
// window whose pixels are not 32-bit ones.
#include "platform/sdl/sdl_line.h"
#include "platform/sdl/sdl_render.h"

namespace {

class FullRenderer : public WindowRenderer {
public:
    explicit FullRenderer(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~FullRenderer() override {
        if (texture_) SDL_DestroyTexture(texture_);
        if (line_texture_) SDL_DestroyTexture(line_texture_);
        if (pixel_format_) SDL_FreeFormat(pixel_format_);
        SDL_DestroyRenderer(renderer_);
    }

    bool begin(const IndexedScreen& screen) override {
        if (!texture_for(screen)) {
            return false;
        }
        // A fresh mode starts from a black window.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
        return true;
    }

    void present(const IndexedScreen& screen, bool) override {
        if (!texture_for(screen)) {
            return;
        }
        // The colour table as the texture's pixels, then one pass over the
        // screen's indices.
        uint32_t colours[256];
        for (int i = 0; i < 256; ++i) {
            const uint8_t* entry = screen.palette + 3 * i;
            colours[i] = SDL_MapRGB(pixel_format_, entry[0], entry[1], entry[2]);
        }
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
            for (int y = 0; y < screen.height; ++y) {
                const uint8_t* source = screen.row(y);
                uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) +
                                                            static_cast<ptrdiff_t>(y) * pitch);
                for (int x = 0; x < screen.width; ++x) {
                    row[x] = colours[source[x]];
                }
            }
            SDL_UnlockTexture(texture_);
        }
        int output_width = 0;
        int output_height = 0;
        SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
        const SDL_Rect place = picture_place(output_width, output_height, screen.aspect);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, &place);
        SDL_Rect from = {};
        SDL_Rect where = {};
        if (SDL_Surface* line = line_.picture(screen.line, place, &from, &where)) {
            if (!line_texture_ || line_generation_ != line_.generation()) {
                if (line_texture_) SDL_DestroyTexture(line_texture_);
                line_texture_ = SDL_CreateTextureFromSurface(renderer_, line);
                line_generation_ = line_.generation();
                if (line_texture_) SDL_SetTextureBlendMode(line_texture_, SDL_BLENDMODE_BLEND);
            }
            if (line_texture_) SDL_RenderCopy(renderer_, line_texture_, &from, &where);
        }
        SDL_RenderPresent(renderer_);
    }

private:
    // A texture of the screen's size; a screen of another size gets a new one.
    bool texture_for(const IndexedScreen& screen) {
        if (texture_ && texture_width_ == screen.width && texture_height_ == screen.height) {
            return true;
        }
        if (texture_) {
            SDL_DestroyTexture(texture_);
            texture_ = nullptr;
        }
        // The window's own pixel layout, so the scaled copy is a plain
        // one; any 32-bit layout will do for the lookup.
        Uint32 format = SDL_GetWindowPixelFormat(SDL_RenderGetWindow(renderer_));
        if (SDL_BYTESPERPIXEL(format) != 4 || SDL_ISPIXELFORMAT_INDEXED(format)) {
            format = SDL_PIXELFORMAT_RGB888;
        }
        texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, screen.width, screen.height);
        if (!texture_) {
            return false;
        }
        if (pixel_format_) {
            SDL_FreeFormat(pixel_format_);
        }
        pixel_format_ = SDL_AllocFormat(format);
        if (!pixel_format_) {
            SDL_DestroyTexture(texture_);
            texture_ = nullptr;
            return false;
        }
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        texture_width_ = screen.width;
        texture_height_ = screen.height;
        return true;
    }

    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    SDL_PixelFormat* pixel_format_ = nullptr;
    int texture_width_ = 0;
    int texture_height_ = 0;
    WindowLine line_;
    SDL_Texture* line_texture_ = nullptr;
    uint64_t line_generation_ = 0;
};

}  // namespace

Uint32 render_window_flags(RenderPath path) { return path == RenderPath::gpu ? SDL_WINDOW_OPENGL : 0; }

std::unique_ptr<WindowRenderer> make_full_renderer(SDL_Window* window) {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        return nullptr;
    }
    return std::make_unique<FullRenderer>(renderer);
}
