// SPDX-License-Identifier: MIT
// The cycled range, the palette placement and the geometry of a converted
// picture.
#include "convert/conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "opening/opening.h"

namespace convert {

namespace {

// A range the viewer's one layout can keep: contiguous, in one direction.
struct KeptRange {
    int low = 0;
    int high = 0;
    bool reverse = false;
    double steps_per_second = 0;  // 0 when the file does not say
    std::string chunk;            // where it came from
};

std::string range_text(const KeptRange& range) {
    return std::to_string(range.low) + "-" + std::to_string(range.high) + " (" +
           std::to_string(range.high - range.low + 1) + " colours" +
           (range.chunk.empty() ? "" : ", " + range.chunk) + ")";
}

// The range to keep, or none: the named one, or the file's largest.
// The file's ranges in the viewer's terms. A range that only swings, or
// lists its registers out of order, cannot be kept: it is named as dropped.
std::vector<KeptRange> contiguous_ranges(const SourceImage& source, std::vector<std::string>& notes) {
    std::vector<KeptRange> kept;
    for (const CycleRange& range : source.ranges) {
        KeptRange candidate;
        if (!contiguous_bounds(range, &candidate.low, &candidate.high) || range.motion != scene::Motion::cycle) {
            notes.push_back("dropped range of " + std::to_string(range.entries.size()) + " colours (" + range.origin +
                            "): the viewer cycles one contiguous range in one direction");
            continue;
        }
        candidate.reverse = range.reverse;
        candidate.steps_per_second = scene::to_double(range.rate);
        candidate.chunk = range.origin;
        kept.push_back(candidate);
    }
    return kept;
}

bool choose_range(const SourceImage& source, int colours, const Settings& settings, KeptRange& chosen,
                  std::vector<std::string>& notes) {
    const std::vector<KeptRange> ranges = contiguous_ranges(source, notes);
    if (settings.has_range) {
        if (settings.range_low > settings.range_high || settings.range_high >= colours) {
            fail("--range " + std::to_string(settings.range_low) + "-" + std::to_string(settings.range_high) +
                 " does not lie in the picture's " + std::to_string(colours) + "-colour palette");
        }
        chosen = {settings.range_low, settings.range_high, false, 0, ""};
        for (const KeptRange& range : ranges) {
            if (range.low == chosen.low && range.high == chosen.high) {
                chosen.steps_per_second = range.steps_per_second;
            }
        }
        return true;
    }
    std::vector<KeptRange> usable;
    for (const KeptRange& range : ranges) {
        if (range.high >= colours) {
            notes.push_back("ignored range " + range_text(range) + ": it lies past the " +
                            std::to_string(colours) + "-colour palette");
        } else {
            usable.push_back(range);
        }
    }
    if (usable.empty()) {
        notes.push_back("no colour cycling: the result is a still picture (cycle start 0)");
        return false;
    }
    size_t best = 0;
    for (size_t i = 1; i < usable.size(); ++i) {
        if (usable[i].high - usable[i].low > usable[best].high - usable[best].low) {
            best = i;
        }
    }
    for (size_t i = 0; i < usable.size(); ++i) {
        if (i != best) {
            notes.push_back("dropped range " + range_text(usable[i]) + ": the picture holds one range, kept " +
                            range_text(usable[best]));
        }
    }
    chosen = usable[best];
    return true;
}

int luma(const Rgb& c) { return 299 * c.r + 587 * c.g + 114 * c.b; }

// Which source pixel each stored pixel shows: a column and a row, or -1 for
// the black around a picture that does not fill the screen.
struct Sampling {
    std::vector<int> column;  // OUT_WIDTH entries
    std::vector<int> row;     // OUT_HEIGHT entries
    bool border = false;
    int left = 0, top = 0, width = OUT_WIDTH, height = OUT_HEIGHT;  // the stored pixels the picture covers
};

// Whether any odd column of a picture differs from the even one before it.
bool odd_columns_differ(const SourceImage& source) {
    const bool rgb = !source.rgb.empty();
    const size_t size = rgb ? 3 : 1;
    const uint8_t* pixels = rgb ? source.rgb.data() : source.pixels.data();
    const size_t count = static_cast<size_t>(source.width) * source.height;
    for (size_t i = 0; i < count; i += 2) {
        if (std::memcmp(pixels + i * size, pixels + (i + 1) * size, size) != 0) {
            return true;
        }
    }
    return false;
}

Sampling plan_geometry(const SourceImage& source, std::vector<std::string>& notes) {
    const int w = source.width;
    const int h = source.height;
    Sampling s;
    s.column.assign(OUT_WIDTH, -1);
    s.row.assign(OUT_HEIGHT, -1);
    if ((w == 320 || w == 640) && (h == 200 || h == 400)) {
        // The screen's own modes: every other column of a wide picture, and
        // every row twice of a low one.
        for (int x = 0; x < OUT_WIDTH; ++x) {
            s.column[x] = x * (w / 320);
        }
        for (int y = 0; y < OUT_HEIGHT; ++y) {
            s.row[y] = y / (400 / h);
        }
        if (w == 640 && odd_columns_differ(source)) {
            notes.push_back("warning: every other column of the 640-pixel rows is dropped, and they "
                            "differed from their neighbours");
        }
        return s;
    }
    // Any other size keeps its shape on the 4:3 screen: 320 stored columns
    // span its width of 4, 400 rows its height of 3.
    int out_w;
    int out_h;
    if (3 * static_cast<int64_t>(w) >= 4 * static_cast<int64_t>(h)) {
        out_w = OUT_WIDTH;
        out_h = static_cast<int>(std::lround(1600.0 * h / (3.0 * w)));
    } else {
        out_h = OUT_HEIGHT;
        out_w = static_cast<int>(std::lround(240.0 * w / h));
    }
    out_w = std::clamp(out_w, 1, OUT_WIDTH);
    out_h = std::clamp(out_h, 1, OUT_HEIGHT);
    const int x0 = (OUT_WIDTH - out_w) / 2;
    const int y0 = (OUT_HEIGHT - out_h) / 2;
    for (int x = 0; x < out_w; ++x) {
        s.column[x0 + x] = static_cast<int>((2 * static_cast<int64_t>(x) + 1) * w / (2 * out_w));
    }
    for (int y = 0; y < out_h; ++y) {
        s.row[y0 + y] = static_cast<int>((2 * static_cast<int64_t>(y) + 1) * h / (2 * out_h));
    }
    s.border = out_w < OUT_WIDTH || out_h < OUT_HEIGHT;
    s.left = x0;
    s.top = y0;
    s.width = out_w;
    s.height = out_h;
    notes.push_back(std::to_string(w) + " x " + std::to_string(h) + " scaled to " + std::to_string(out_w) +
                    " x " + std::to_string(out_h) + " stored pixels" + (s.border ? ", centred on black" : ""));
    return s;
}

// The source colour every stored pixel shows (-1: the black around the
// picture), and the colours they index. A full-colour picture is reduced
// here, from the pixels that are shown.
void sample(const SourceImage& source, const Sampling& sampling, std::vector<int>& shown,
            std::vector<Rgb>& palette) {
    shown.assign(static_cast<size_t>(OUT_WIDTH) * OUT_HEIGHT, -1);
    if (source.rgb.empty()) {
        palette = source.palette;
        for (int y = 0; y < OUT_HEIGHT; ++y) {
            for (int x = 0; x < OUT_WIDTH; ++x) {
                if (sampling.row[y] >= 0 && sampling.column[x] >= 0) {
                    shown[static_cast<size_t>(y) * OUT_WIDTH + x] =
                        source.pixels[static_cast<size_t>(sampling.row[y]) * source.width + sampling.column[x]];
                }
            }
        }
        return;
    }
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(sampling.width) * sampling.height * 3);
    for (int y = sampling.top; y < sampling.top + sampling.height; ++y) {
        for (int x = sampling.left; x < sampling.left + sampling.width; ++x) {
            const size_t at = (static_cast<size_t>(sampling.row[y]) * source.width + sampling.column[x]) * 3;
            rgb.insert(rgb.end(), source.rgb.begin() + static_cast<long>(at),
                       source.rgb.begin() + static_cast<long>(at) + 3);
        }
    }
    std::vector<uint8_t> indices;
    source.reduce(rgb, sampling.width, sampling.height, palette, indices);
    size_t next = 0;
    for (int y = sampling.top; y < sampling.top + sampling.height; ++y) {
        for (int x = sampling.left; x < sampling.left + sampling.width; ++x) {
            shown[static_cast<size_t>(y) * OUT_WIDTH + x] = indices[next++];
        }
    }
}

}  // namespace

Converted convert_picture(const SourceImage& source, const Settings& settings) {
    Converted out;
    const Sampling sampling = plan_geometry(source, out.notes);
    std::vector<int> shown;
    std::vector<Rgb> palette;
    sample(source, sampling, shown, palette);
    const int colours = static_cast<int>(palette.size());

    KeptRange range;
    const bool cycling = choose_range(source, colours, settings, range, out.notes);
    int k = 0;
    if (cycling) {
        k = range.high - range.low + 1;
        if (k > 255) {
            fail("a range of " + std::to_string(k) + " colours cannot cycle: at most 255 can " +
                 "(--range names a shorter one)");
        }
    }
    out.cycle_start = k > 0 ? 256 - k : 0;
    out.loop_mode = settings.loop ? 1 : 0;
    out.steps_per_second = k > 0 ? range.steps_per_second : 0;

    // Entry for every source colour: the range at the top, in the order
    // that makes the viewer's forward step move its colours the way the
    // source's own step does; the rest from entry 0 up.
    std::array<int, 256> entry{};
    int next = 0;
    for (int i = 0; i < colours; ++i) {
        const bool in_range = k > 0 && i >= range.low && i <= range.high;
        if (!in_range) {
            entry[i] = next++;
        } else if (range.reverse != settings.reverse) {
            entry[i] = out.cycle_start + (i - range.low);
        } else {
            entry[i] = out.cycle_start + (range.high - i);
        }
    }
    out.palette.fill(Rgb{});
    for (int i = 0; i < colours; ++i) {
        const Rgb& c = palette[i];
        out.palette[entry[i]] = {opening::viewer_component(c.r), opening::viewer_component(c.g), opening::viewer_component(c.b)};
    }

    uint8_t black = 0;
    if (sampling.border) {
        // A free entry below the range is black already; failing that, the
        // darkest colour that does not cycle.
        if (next < 256 - k) {
            black = static_cast<uint8_t>(next);
        } else {
            for (int e = 1; e < next; ++e) {
                if (luma(out.palette[e]) < luma(out.palette[black])) {
                    black = static_cast<uint8_t>(e);
                }
            }
        }
    }
    out.pixels.resize(shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        out.pixels[i] = shown[i] < 0 ? black : static_cast<uint8_t>(entry[static_cast<size_t>(shown[i])]);
    }
    return out;
}

std::vector<uint8_t> viewer_file(const Converted& converted) {
    scene::Palette palette{};
    std::copy(converted.palette.begin(), converted.palette.end(), palette.begin());
    return opening::viewer_picture_file(converted.pixels, palette, converted.cycle_start, converted.loop_mode);
}

}  // namespace convert
