// SPDX-License-Identifier: MIT
// The incremental drawing against SDL's own scaled copy of the whole
// coloured screen (the way every present was made before), in memory: the
// same pixels at every window size, after the first drawing and after
// colour-table changes and new pixels (an overlay that moves, a new
// picture), and the changed rectangles hold every pixel that changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "platform/adapter/adapter.h"
#include "platform/sdl/sdl_render.h"

namespace {

struct Screen {
    int width = 640, height;
    std::vector<uint8_t> vram;
    std::vector<uint8_t> dac = std::vector<uint8_t>(768);
    // The screen as the adapter shows it: the 6-bit table widened.
    std::vector<uint8_t> palette = std::vector<uint8_t>(768);
    uint64_t pixels_serial = 1;
    IndexedScreen host() {
        for (size_t k = 0; k < dac.size(); ++k) palette[k] = dac_to_8bit(dac[k]);
        return {.width = width, .height = height, .pixels = vram.data(), .stride = 640, .palette = palette.data(),
                .pixels_serial = pixels_serial, .aspect = {4, 3}};
    }
};

// Rows of doubled picture pixels (as the drawing makes them), rows of fine
// noise, and rows repeated, in a random colour table.
Screen make_screen(int height) {
    Screen screen;
    screen.height = height;
    screen.vram.resize(static_cast<size_t>(640) * height);
    std::mt19937 random(height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = screen.vram.data() + static_cast<size_t>(y) * 640;
        if (y % 7 == 3 && y > 0) {
            std::copy(row - 640, row, row);
        } else if (y % 3 == 0) {
            for (int x = 0; x < 640; ++x) row[x] = static_cast<uint8_t>(random());
        } else {
            for (int x = 0; x < 640; x += 2) row[x] = row[x + 1] = static_cast<uint8_t>((x / 16 + y / 8) * 5);
        }
    }
    for (auto& c : screen.dac) c = static_cast<uint8_t>(random() & 0x3F);
    return screen;
}

SDL_Surface* new_surface(int width, int height) {
    return SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
}

// The window as the whole-screen scaled copy makes it.
void draw_by_scaled_copy(const Screen& screen, SDL_Surface* surface) {
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_TRUE(renderer);
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                             screen.width, screen.height);
    ASSERT_TRUE(texture);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    void* pixels = nullptr;
    int pitch = 0;
    ASSERT_EQ(SDL_LockTexture(texture, nullptr, &pixels, &pitch), 0);
    for (int y = 0; y < screen.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < screen.width; ++x) {
            const uint8_t* entry = &screen.dac[3 * screen.vram[y * 640 + x]];
            row[x] = SDL_MapRGB(surface->format, dac_to_8bit(entry[0]), dac_to_8bit(entry[1]),
                                dac_to_8bit(entry[2]));
        }
    }
    SDL_UnlockTexture(texture);
    const SDL_Rect place = picture_place(surface->w, surface->h, {4, 3});
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &place);
    SDL_RenderPresent(renderer);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
}

uint32_t pixel(const SDL_Surface* surface, int x, int y) {
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch)[x];
}

// Pixels that differ, and the first one.
long differences(const SDL_Surface* a, const SDL_Surface* b, std::string* first) {
    long count = 0;
    for (int y = 0; y < a->h; ++y) {
        for (int x = 0; x < a->w; ++x) {
            if (pixel(a, x, y) != pixel(b, x, y) && count++ == 0 && first) {
                // Formatted apart and moved in: GCC 12 at -O3 warns
                // (-Wrestrict) about "(" + std::string and about assigning a
                // literal, a known false positive of that compiler.
                char where[32];
                std::snprintf(where, sizeof where, "(%d, %d)", x, y);
                *first = std::string(where);
            }
        }
    }
    return count;
}

bool inside(const std::vector<SDL_Rect>& rects, int x, int y) {
    for (const SDL_Rect& r : rects) {
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
    }
    return false;
}

struct Size {
    int width, height;
};

class IncrementalDrawing : public testing::TestWithParam<std::tuple<Size, int>> {};

TEST_P(IncrementalDrawing, GivesTheScaledCopysPixelsAndSendsEveryChange) {
    const auto [size, mode_height] = GetParam();
    Screen screen = make_screen(mode_height);
    SDL_Surface* expected = new_surface(size.width, size.height);
    SDL_Surface* drawn = new_surface(size.width, size.height);
    SDL_Surface* before = new_surface(size.width, size.height);
    ASSERT_TRUE(expected && drawn && before);
    // Whatever the window held before: the drawing must black the bars.
    SDL_FillRect(drawn, nullptr, 0x123456);
    SurfaceDrawing drawing;
    drawing.draw_all(screen.host(), drawn);
    draw_by_scaled_copy(screen, expected);
    std::string first;
    EXPECT_EQ(differences(expected, drawn, &first), 0) << "first at " << first;
    ASSERT_TRUE(drawing.laid_out_for(drawn));

    // Entries of the table changed, and a 40 x 30 overlay of two entries
    // of its own (a transparent corner) placed over the picture at x, y or
    // taken away (x < -40), or a new picture: a few entries, an overlay that
    // comes, moves as entries under it change, goes out past the corner and
    // away, all of the table, much of the picture new, then no change.
    const std::vector<uint8_t> picture = screen.vram;
    enum class Pixels { kept, overlay, new_picture };
    struct Change {
        const char* name;
        int first, count;
        Pixels pixels = Pixels::kept;
        int x = -100, y = 0;
    };
    for (const Change change :
         {Change{"a few entries", 200, 3}, Change{"an overlay comes", 0, 0, Pixels::overlay, 100, 50},
          Change{"it moves, the colours under it change", 180, 40, Pixels::overlay, 110, 58},
          Change{"it moves out past the corner", 0, 0, Pixels::overlay, 620, mode_height - 20},
          Change{"it goes", 0, 0, Pixels::overlay}, Change{"every entry", 0, 256},
          Change{"much of the picture new", 0, 0, Pixels::new_picture}, Change{"nothing", 0, 0}}) {
        SCOPED_TRACE(change.name);
        for (int i = change.first; i < change.first + change.count; ++i) {
            for (int c = 0; c < 3; ++c) screen.dac[3 * i + c] = static_cast<uint8_t>((screen.dac[3 * i + c] + 17) & 0x3F);
        }
        const std::vector<uint8_t> last = screen.vram;
        if (change.pixels == Pixels::new_picture) {
            screen.vram = make_screen(mode_height - 40).vram;
            screen.vram.resize(last.size(), 7);
        } else if (change.pixels == Pixels::overlay) {
            screen.vram = picture;
            for (int y = 0; y < 30; ++y) {
                for (int x = 0; x < 40; ++x) {
                    const int at_x = change.x + x, at_y = change.y + y;
                    if (x + y == 0 || at_x < 0 || at_x >= 640 || at_y < 0 || at_y >= mode_height) continue;
                    screen.vram[static_cast<size_t>(at_y) * 640 + at_x] = static_cast<uint8_t>(250 + (x / 4 + y / 3) % 2);
                }
            }
        }
        if (screen.vram != last) ++screen.pixels_serial;
        SDL_BlitSurface(drawn, nullptr, before, nullptr);
        const std::vector<SDL_Rect> rects = drawing.draw_changes(screen.host(), drawn);
        draw_by_scaled_copy(screen, expected);
        EXPECT_EQ(differences(expected, drawn, &first), 0) << "first at " << first;
        long outside = 0;
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                if (pixel(before, x, y) != pixel(drawn, x, y) && !inside(rects, x, y)) ++outside;
            }
        }
        EXPECT_EQ(outside, 0);
        if (change.count == 0 && screen.vram == last) {
            EXPECT_TRUE(rects.empty());
        }
        for (const SDL_Rect& r : rects) {
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= size.width &&
                        r.y + r.h <= size.height);
        }
    }
    SDL_FreeSurface(expected);
    SDL_FreeSurface(drawn);
    SDL_FreeSurface(before);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, IncrementalDrawing,
    testing::Combine(testing::Values(Size{960, 720}, Size{3840, 2160}, Size{1920, 1080}, Size{1000, 600},
                                     Size{600, 600}, Size{1366, 768}, Size{333, 777}, Size{641, 401},
                                     Size{101, 77}, Size{1, 1}),
                     testing::Values(400, 480)),
    [](const testing::TestParamInfo<std::tuple<Size, int>>& info) {
        const Size size = std::get<0>(info.param);
        return std::to_string(size.width) + "x" + std::to_string(size.height) + "Mode" +
               std::to_string(std::get<1>(info.param));
    });

}  // namespace
