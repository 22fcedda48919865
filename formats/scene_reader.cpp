// SPDX-License-Identifier: MIT
#include "formats/scene_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace formats {

namespace {

int gcd_int(int a, int b) {
    while (b != 0) {
        const int r = a % b;
        a = b;
        b = r;
    }
    return a;
}

const char* motion_text(const scene::Range& range) {
    switch (range.motion) {
    case scene::Motion::cycle:
        return range.reverse ? "reverse" : "forward";
    case scene::Motion::swing:
        return "back and forth";
    case scene::Motion::back_and_forth:
        return "back and forth";
    case scene::Motion::sine_quarter:
        return "sine swing (quarter)";
    case scene::Motion::sine_half:
        return "sine swing (half)";
    }
    return "";
}

}  // namespace

scene::Scene scene_from_image(SourceImage image) {
    if (!image.rgb.empty() && image.reduce) {
        image.reduce(image.rgb, image.width, image.height, image.palette, image.pixels);
        image.rgb.clear();
    }
    scene::Scene result;
    result.width = image.width;
    result.height = image.height;
    result.pixels = std::move(image.pixels);
    result.colours = static_cast<int>(image.palette.size());
    for (size_t i = 0; i < image.palette.size() && i < 256; ++i) {
        result.palette[i] = image.palette[i];
    }
    result.ranges = std::move(image.ranges);
    result.aspect_x = image.aspect_x;
    result.aspect_y = image.aspect_y;
    return result;
}

scene::Scene read_scene(const uint8_t* data, size_t size, const SceneOptions& options) {
    // The binary formats go first: their signatures are exact, while a JSON
    // scene is told by its first characters.
    // A BMP is the viewer's own picture, with its range and pace, whenever
    // the viewer's loader takes it.
    scene::Scene result;
    const char* format = sniff_format(data, size);
    const bool viewer_picture = format && std::strcmp(format, "bmp") == 0 &&
                                read_viewer_picture(data, size, options.viewer_program_path, &result);
    if (!viewer_picture && format) {
        result = scene_from_image(read_picture(data, size));
    } else if (!viewer_picture && looks_like_json_scene(data, size)) {
        result = read_json_scene(data, size);
    } else if (!viewer_picture) {
        fail("not a scene this program reads (IFF ILBM or PBM, Canvas Cycle's JSON, GIF, PNG or BMP)");
    }
    if (result.ranges.empty()) {
        for (const scene::Range& range : options.extra_ranges) {
            if (range.entries.empty() || range.entries.back() >= result.colours) {
                fail("--range " + std::to_string(range.entries.empty() ? 0 : range.entries.front()) + "-" +
                     std::to_string(range.entries.empty() ? 0 : range.entries.back()) +
                     " does not lie in the picture's " + std::to_string(result.colours) + "-colour palette");
            }
            result.ranges.push_back(range);
        }
    }
    return result;
}

bool parse_range_option(const std::string& text, scene::Range* out, std::string* error) {
    int low = 0;
    int high = 0;
    int used = 0;
    if (std::sscanf(text.c_str(), "%d-%d%n", &low, &high, &used) != 2 || low < 0 || high > 255 || low >= high) {
        *error = "--range takes LOW-HIGH[:STEPS_PER_SECOND][:reverse] with 0 <= LOW < HIGH <= 255: " + text;
        return false;
    }
    scene::Range range = scene::contiguous_range(low, high);
    range.rate = scene::make_fraction(10, 1);
    range.origin = "--range";
    std::string rest = text.substr(static_cast<size_t>(used));
    while (!rest.empty()) {
        if (rest[0] != ':') {
            *error = "--range takes LOW-HIGH[:STEPS_PER_SECOND][:reverse]: " + text;
            return false;
        }
        rest.erase(0, 1);
        const size_t end = rest.find(':');
        const std::string part = rest.substr(0, end);
        rest = end == std::string::npos ? "" : rest.substr(end);
        if (part == "reverse") {
            range.reverse = true;
            continue;
        }
        // A decimal rate, kept exactly: digits, at most one point.
        int64_t num = 0;
        int64_t den = 1;
        bool point = false;
        bool digits = false;
        for (char c : part) {
            if (c == '.' && !point) {
                point = true;
            } else if (c >= '0' && c <= '9' && num < 100000000) {
                num = num * 10 + (c - '0');
                digits = true;
                if (point) den *= 10;
            } else {
                digits = false;
                break;
            }
        }
        if (!digits || num == 0 || den > 1000000) {
            *error = "--range: a rate of steps a second above 0 is wanted, not " + part;
            return false;
        }
        range.rate = scene::make_fraction(num, den);
    }
    *out = range;
    return true;
}

std::vector<std::string> describe_scene(const scene::Scene& scene) {
    std::vector<std::string> lines;
    char line[200];
    std::snprintf(line, sizeof line, "%d x %d, %d colours, %zu range%s", scene.width, scene.height, scene.colours,
                  scene.ranges.size(), scene.ranges.size() == 1 ? "" : "s");
    lines.push_back(line);
    for (const scene::Range& range : scene.ranges) {
        int low = 0;
        int high = 0;
        std::string entries;
        if (contiguous_bounds(range, &low, &high)) {
            entries = std::to_string(low) + "-" + std::to_string(high);
        } else {
            for (size_t i = 0; i < range.entries.size(); ++i) {
                if (i > 0) entries.push_back(',');
                entries.append(std::to_string(range.entries[i]));
            }
        }
        std::snprintf(line, sizeof line, "  entries %s (%zu), %.3f steps/s, %s, from %s", entries.c_str(),
                      range.entries.size(), scene::to_double(range.rate), motion_text(range), range.origin.c_str());
        lines.push_back(line);
    }
    return lines;
}

void pixel_shape(const scene::Scene& scene, int* x, int* y) {
    if (scene.aspect_x > 0 && scene.aspect_y > 0) {
        *x = scene.aspect_x;
        *y = scene.aspect_y;
    } else if ((scene.width == 320 && (scene.height == 200 || scene.height == 400)) ||
               (scene.width == 640 && scene.height == 400)) {
        // The whole picture fills 4:3: each pixel is 4h : 3w.
        *x = 4 * scene.height;
        *y = 3 * scene.width;
    } else {
        *x = 1;
        *y = 1;
    }
    const int g = gcd_int(*x, *y);
    *x /= g;
    *y /= g;
}

}  // namespace formats
