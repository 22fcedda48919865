// SPDX-License-Identifier: MIT
#include "export/scene_frames.h"

#include <cstdio>


namespace exporter {

namespace {

bool is_whole(const scene::Fraction& f) { return f.den == 1; }

// Which palette entries the picture shows.
std::array<bool, 256> shown_entries(const scene::Scene& scene) {
    std::array<bool, 256> shown{};
    for (const uint8_t index : scene.pixels) shown[index] = true;
    return shown;
}

bool same_on(const std::array<bool, 256>& shown, const scene::Palette& a, const scene::Palette& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        if (shown[i] && !(a[i] == b[i])) return false;
    }
    return true;
}

// Source position under the centre of output position `at` of `out`
// positions over `in` source ones.
int64_t source_at(int64_t at, int64_t in, int64_t out) { return (2 * at + 1) * in / (2 * out); }

// The stretched size before the scale: the longer side of the pixel grows.
void shaped_size(const scene::Scene& scene, int64_t* width, int64_t* height) {
    int x = 1, y = 1;
    scene::pixel_shape(scene, &x, &y);
    *width = scene.width;
    *height = scene.height;
    if (x > y) {
        *width = (2 * static_cast<int64_t>(scene.width) * x + y) / (2 * y);
    } else if (y > x) {
        *height = (2 * static_cast<int64_t>(scene.height) * y + x) / (2 * x);
    }
}

Animation empty_animation(const scene::Scene& scene, const SceneSettings& settings) {
    Animation animation;
    animation.screens.push_back(scene_screen(scene, settings.scale));
    animation.width = animation.screens.front().width;
    animation.height = animation.screens.front().height;
    return animation;
}

}  // namespace

std::string seconds_text(const scene::Fraction& seconds) {
    char text[64];
    const scene::Fraction thousandths = seconds * scene::Fraction{1000, 1};
    if (is_whole(thousandths)) {
        std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(thousandths.num / 1000),
                      static_cast<long long>(thousandths.num % 1000));
        std::string exact = text;
        while (exact.back() == '0') exact.pop_back();
        if (exact.back() == '.') exact.pop_back();
        return exact;
    }
    std::snprintf(text, sizeof text, "%.3f", scene::to_double(seconds));
    return text;
}

Span file_span(const scene::Scene& scene, const SceneSettings& settings) {
    Span span;
    scene::Fraction period;
    const bool counted = scene::scene_period(scene, &period);
    if (counted && period.num == 0) {
        span.still = true;
        span.length = settings.seconds_given ? settings.seconds : scene::Fraction{0, 1};
        return span;
    }
    // On the file's clock: scene time = file time x speed.
    const scene::Fraction file_period = counted ? period / settings.speed : scene::Fraction{0, 1};
    const std::string seconds = seconds_text(settings.seconds);
    auto not_seamless = [&](const std::string& why) {
        span.seamless = false;
        span.note = why + "; the file covers " + seconds + " s and its loop is not seamless";
    };
    if (settings.seconds_given) {
        span.length = settings.seconds;
        if (!counted) {
            not_seamless("the scene does not repeat within any time that can be counted");
        } else if (settings.seconds < file_period) {
            not_seamless("the scene repeats only after " + seconds_text(file_period) + " s");
        } else if (!is_whole(settings.seconds / file_period)) {
            not_seamless("the scene repeats every " + seconds_text(file_period) +
                         " s, which does not divide the file's length");
        }
        return span;
    }
    if (counted && file_period <= settings.max_loop) {
        span.length = file_period;
        return span;
    }
    span.length = settings.seconds;
    not_seamless(counted ? "the scene repeats only after " + seconds_text(file_period) + " s"
                         : "the scene does not repeat within any time that can be counted");
    return span;
}

void scene_size(const scene::Scene& scene, int scale, int64_t* width, int64_t* height) {
    shaped_size(scene, width, height);
    *width *= scale;
    *height *= scale;
}

Image scene_screen(const scene::Scene& scene, int scale) {
    int64_t width = 0, height = 0;
    shaped_size(scene, &width, &height);
    Image image;
    image.width = static_cast<int>(width * scale);
    image.height = static_cast<int>(height * scale);
    image.indices.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    std::vector<uint8_t> row(static_cast<size_t>(image.width));
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* in = scene.pixels.data() + source_at(y, scene.height, height) * scene.width;
        for (int x = 0; x < image.width; ++x) row[x] = in[source_at(x / scale, scene.width, width)];
        for (int copy = 0; copy < scale; ++copy) {
            std::copy(row.begin(), row.end(),
                      image.indices.begin() + static_cast<std::ptrdiff_t>((y * scale + copy) * image.width));
        }
    }
    return image;
}

Animation scene_animation(const scene::Scene& scene, const SceneSettings& settings, const Span& span,
                          const scene::Fraction& step, const scene::Fraction& unit, int64_t min_units) {
    Animation animation = empty_animation(scene, settings);
    animation.rate = scene::Fraction{1, 1} / step;
    animation.still = span.still;
    const std::array<bool, 256> shown = shown_entries(scene);
    scene::Palette last;
    scene::Palette now;
    for (int64_t k = 0;; ++k) {
        const scene::Fraction t = scene::make_fraction(k, 1) * step;
        if (k > 0 && !(t < span.length)) break;
        scene::palette_at(scene, t * settings.speed, settings.blend, &now);
        if (k == 0 || !same_on(shown, now, last)) {
            animation.frames.push_back({now, 0, t});
            last = now;
        }
        if (span.still) break;
    }
    animation.end = span.still && span.length.num == 0 ? step : span.length;
    if (animation.frames.size() > 1 &&
        nearest_unit(animation.end, unit) - nearest_unit(animation.frames.back().start, unit) < min_units) {
        animation.frames.pop_back();
    }
    return animation;
}

Animation scene_frame_at(const scene::Scene& scene, const SceneSettings& settings, const scene::Fraction& t) {
    Animation animation = empty_animation(scene, settings);
    scene::Palette palette;
    scene::palette_at(scene, t * settings.speed, settings.blend, &palette);
    animation.frames.push_back({palette, 0, scene::Fraction{0, 1}});
    animation.end = scene::Fraction{0, 1};
    return animation;
}

}  // namespace exporter
