// SPDX-License-Identifier: MIT
#include "export/scene_frames.h"

#include <algorithm>
#include <cstdio>

#include "scene/clock.h"
#include "scene/exact.h"

namespace exporter {

namespace {

// Looks at the denominator alone, so it relies on fractions being held in lowest terms: 4/2 has to
// arrive as 2/1 to count as whole.
bool is_whole(const scene::Fraction& f) { return f.den == 1; }

// Which palette entries the picture shows. Every pixel of the scene is
// shown at the output size (its shape only widens or heightens it), so these
// are the entries of its screen too.
std::array<bool, 256> shown_entries(const scene::Scene& scene) { return exporter::shown_entries(scene.pixels); }

// Entries that no pixel uses may differ freely: a range cycling through unseen colours does not
// make a new frame.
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
    // Adding half the divisor before dividing rounds to the nearest pixel: 323 wide with x:y = 6:5
    // is 387.6, and (2 * 323 * 6 + 5) / 10 gives 388. Equal x and y leave both sides as they are.
    if (x > y) {
        *width = (2 * static_cast<int64_t>(scene.width) * x + y) / (2 * y);
    } else if (y > x) {
        *height = (2 * static_cast<int64_t>(scene.height) * y + x) / (2 * x);
    }
}

// A scene without a day: one screen, the colours at frame time + `at`
// (times the speed), made when asked for.
class SceneSource : public FrameSource {
public:
    // The scene is copied into shared ownership, and the drawing function holds its own reference,
    // so a Screen can still draw after this source or the caller's scene is gone. Members are
    // initialised in declaration order, so scene_ must stay declared before screen_, whose
    // function copies it.
    SceneSource(const scene::Scene& scene, const SceneSettings& settings, const scene::Fraction& at)
        : scene_(std::make_shared<const scene::Scene>(scene)), speed_(settings.speed), blend_(settings.blend),
          at_(at), shown_(shown_entries(scene)),
          screen_(std::make_shared<Screen>(
              [scene = scene_, scale = settings.scale] { return scene_screen(*scene, scale); })) {}
    // Frames carry just their start, so the colours are worked out again here from that time. With
    // `at` 0 and speed 2, a frame starting at 1/2 s shows scene second 1.
    scene::Palette colours(size_t, const Frame& frame) override {
        scene::Palette palette;
        scene::palette_at(*scene_, (frame.start + at_) * speed_, blend_, &palette);
        return palette;
    }
    std::shared_ptr<Screen> screen(size_t, const Frame&) override { return screen_; }
    std::array<bool, 256> shown(size_t, const Frame&) override { return shown_; }

private:
    std::shared_ptr<const scene::Scene> scene_;
    scene::Fraction speed_;
    bool blend_;
    scene::Fraction at_;
    std::array<bool, 256> shown_;
    std::shared_ptr<Screen> screen_;
};

// Sets up size and source but adds no frame and sets no rate or end; those are left to the caller.
// `at` is 0 for a whole animation and the wanted time for a single frame.
Animation empty_animation(const scene::Scene& scene, const SceneSettings& settings, const scene::Fraction& at) {
    Animation animation;
    int64_t width = 0, height = 0;
    scene_size(scene, settings.scale, &width, &height);
    animation.width = static_cast<int>(width);
    animation.height = static_cast<int>(height);
    animation.source = std::make_shared<SceneSource>(scene, settings, at);
    return animation;
}

}  // namespace

// Works on its own copy of the settings and replaces just the fields assigned here: scale,
// max_loop and the wanted seconds come through as they were.
SceneSettings with_scene_options(SceneSettings settings, const cli::SceneOptions& options,
                                 const showing::LocalTime& local) {
    settings.blend = options.blend;
    settings.speed = options.speed;
    // Cut down to a whole second: a time of day of 43200.9 s becomes 43200/1.
    settings.day_start = scene::Fraction{
        static_cast<int64_t>(scene::floor_div(options.first_day_ns(local.day_ns), scene::NS_PER_S)), 1};
    settings.day_length = options.day_length;
    settings.day_length_given = options.day_length_given;
    settings.seed = options.first_seed(local.date);
    settings.mode = options.mode;
    return settings;
}

// Expects a time of zero or more. 5/2 s is 2500 thousandths, printed as 2.500 and trimmed to 2.5.
std::string seconds_text(const scene::Fraction& seconds) {
    char text[64];
    const scene::Fraction thousandths = seconds * scene::Fraction{1000, 1};
    if (is_whole(thousandths)) {
        std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(thousandths.num / 1000),
                      static_cast<long long>(thousandths.num % 1000));
        std::string exact = text;
        while (exact.back() == '0') exact.pop_back();
        // The zeros are stripped no further than the point, so 10.000 ends as 10 and not as 1.
        if (exact.back() == '.') exact.pop_back();
        return exact;
    }
    // More than three decimals are needed, so this one is rounded and keeps its zeros: 1/3 prints
    // as 0.333.
    std::snprintf(text, sizeof text, "%.3f", scene::to_double(seconds));
    return text;
}

Span file_span(const scene::Scene& scene, const SceneSettings& settings) {
    Span span;
    scene::Fraction period;
    const bool counted = scene::scene_period(scene, &period);
    // A period of 0 means that nothing moves. It is read only when scene_period could count one.
    // Without a given length the span is 0 long, which scene_animation later turns into one grid
    // step.
    if (counted && period.num == 0) {
        span.still = true;
        span.length = settings.seconds_given ? settings.seconds : scene::Fraction{0, 1};
        return span;
    }
    // On the file's clock: scene time = file time x speed.
    const scene::Fraction file_period = counted ? period / settings.speed : scene::Fraction{0, 1};
    const std::string seconds = seconds_text(settings.seconds);
    // The note names settings.seconds as the covered length, so this may be called only where
    // span.length is set to that value.
    auto not_seamless = [&](const std::string& why) {
        span.seamless = false;
        span.note = why + "; the file covers " + seconds + " s and its loop is not seamless";
    };
    // A given length wins over max_loop and the period just decides the note. With a period of 4
    // s, 2 s is too short for one round, 10 s is 5/2 rounds and not seamless, and 12 s is 3 rounds
    // and seamless.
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
    // With the default limits a period of 45 s is held whole, while one of 90 s falls through to
    // the 10 s length and a note.
    if (counted && file_period <= settings.max_loop) {
        span.length = file_period;
        return span;
    }
    span.length = settings.seconds;
    not_seamless(counted ? "the scene repeats only after " + seconds_text(file_period) + " s"
                         : "the scene does not repeat within any time that can be counted");
    return span;
}

// Has to agree with the size scene_screen builds, since the animation announces this one. Both
// start from shaped_size and multiply by the scale afterwards.
void scene_size(const scene::Scene& scene, int scale, int64_t* width, int64_t* height) {
    shaped_size(scene, width, height);
    *width *= scale;
    *height *= scale;
}

// Works at two levels: the stretched size picks the source pixels, then each stretched pixel
// becomes a scale x scale block. The stretch is therefore uneven by whole blocks, and the blocks
// themselves stay square.
Image scene_screen(const scene::Scene& scene, int scale) {
    int64_t width = 0, height = 0;
    shaped_size(scene, &width, &height);
    Image image;
    image.width = static_cast<int>(width * scale);
    image.height = static_cast<int>(height * scale);
    image.indices.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    std::vector<uint8_t> row(static_cast<size_t>(image.width));
    for (int64_t y = 0; y < height; ++y) {
        // The last row stays inside the picture: for y = height - 1 the position is (2 * height -
        // 1) * scene.height / (2 * height), which is below scene.height.
        const uint8_t* in = scene.pixels.data() + source_at(y, scene.height, height) * scene.width;
        // Dividing x by scale first gives all output pixels of a block the same source. A row of 5
        // stretched to 6 takes source columns 0, 1, 2, 2, 3, 4.
        for (int x = 0; x < image.width; ++x) row[x] = in[source_at(x / scale, scene.width, width)];
        // The finished row is copied down rather than sampled again, as the rows of a block are
        // identical.
        for (int copy = 0; copy < scale; ++copy) {
            std::copy(row.begin(), row.end(),
                      image.indices.begin() + static_cast<std::ptrdiff_t>((y * scale + copy) * image.width));
        }
    }
    return image;
}

Animation scene_animation(const scene::Scene& scene, const SceneSettings& settings, const Span& span,
                          const scene::Fraction& step, const scene::Fraction& unit, int64_t min_units) {
    Animation animation = empty_animation(scene, settings, scene::Fraction{0, 1});
    animation.rate = scene::Fraction{1, 1} / step;
    animation.still = span.still;
    const std::array<bool, 256> shown = shown_entries(scene);
    scene::Palette last;
    scene::Palette now;
    for (int64_t k = 0;; ++k) {
        const scene::Fraction t = scene::make_fraction(k, 1) * step;
        // The end is exclusive, because the state at span.length is the start of the next round: a
        // length of 1 s on a 1/4 s step gives k = 0 to 3. Step 0 is exempt, so even a span of
        // length 0 gets a frame.
        if (k > 0 && !(t < span.length)) break;
        scene::palette_at(scene, t * settings.speed, settings.blend, &now);
        // A step that looks the same adds nothing and so lengthens the frame before it. The
        // palettes here serve the comparison alone; the source works the colours out again for the
        // encoder.
        if (k == 0 || !same_on(shown, now, last)) {
            animation.frames.push_back({0, t});
            last = now;
        }
        // One frame stands for the whole of a still span, however long it is.
        if (span.still) break;
    }
    // A still scene without a given length would otherwise end at the moment it starts, so it
    // lasts one step.
    animation.end = span.still && span.length.num == 0 ? step : span.length;
    // With units of 1/100 s and min_units 2, a last frame from 0.99 to 1.00 lasts 1 unit and is
    // dropped. Both ends are turned into units before subtracting, so the test is on the length in
    // units. A sole frame is kept whatever its length.
    if (animation.frames.size() > 1 &&
        nearest_unit(animation.end, unit) - nearest_unit(animation.frames.back().start, unit) < min_units) {
        animation.frames.pop_back();
    }
    return animation;
}

// The wanted time goes to the source as its `at` and the frame itself starts at 0, so the source's
// sum comes back to t. The end is 0 as well: a single picture has no duration.
Animation scene_frame_at(const scene::Scene& scene, const SceneSettings& settings, const scene::Fraction& t) {
    Animation animation = empty_animation(scene, settings, t);
    animation.frames.push_back({0, scene::Fraction{0, 1}});
    animation.end = scene::Fraction{0, 1};
    return animation;
}

// ---- Scenes that follow the time of day ----

namespace {

// The scene as it stands at a state of its day: its pixels with the
// overlays drawn, the state's colours and cycles, no day.
scene::Scene standing_scene(const scene::Scene& scene, const scene::DayState& state) {
    scene::Scene standing;
    standing.width = scene.width;
    standing.height = scene.height;
    standing.aspect_x = scene.aspect_x;
    standing.aspect_y = scene.aspect_y;
    standing.colours = scene.colours;
    // The overlays are drawn from the original scene, which holds the day; the copy leaves its own
    // day unset, so that file_span, scene_period and scene_screen can take it as a plain scene.
    scene::day_pixels(scene, state, &standing.pixels);
    standing.palette = state.colours;
    standing.ranges = state.ranges;
    return standing;
}

// The order counts: the same ranges listed differently are not equal. The size check comes first
// so that both lists can be indexed together.
bool same_ranges(const std::vector<scene::Range>& a, const std::vector<scene::Range>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
        if (a[k].entries != b[k].entries || a[k].motion != b[k].motion || a[k].reverse != b[k].reverse ||
            !(a[k].rate == b[k].rate) || a[k].swing_half != b[k].swing_half) {
            return false;
        }
    }
    return true;
}

// Tells day_span whether the next day begins as this one did. Colours, overlay placing and cycles
// must all match, or the loop would jump.
bool same_state(const scene::DayState& a, const scene::DayState& b) {
    return a.colours == b.colours && a.overlays == b.overlays && same_ranges(a.ranges, b.ranges);
}

std::string time_text(const scene::Fraction& when) { return scene::clock_text(scene::floor_of(when)); }

// What the day covers when it moves: --seconds, else a whole day when its
// length is given, else --seconds' default.
scene::Fraction moving_length(const SceneSettings& settings) {
    // With seconds at its default of 10 and a day length of 120 given, the result is 120; if
    // seconds is given too, seconds wins.
    if (settings.seconds_given || !settings.day_length_given) return settings.seconds;
    return scene::Fraction{settings.day_length, 1};
}

// A scene with a day: frame time + `at` gives the time of day (day_time_at)
// and the cycle time (times the speed). A screen is the picture with the
// overlays where the state places them, drawn when it is first used; only
// the last one is kept here.
class DaySource : public FrameSource {
public:
    DaySource(const scene::Scene& scene, const scene::DayPlanner& planner, const SceneSettings& settings,
              const scene::Fraction& at)
        : scene_(std::make_shared<const scene::Scene>(scene)), planner_(planner), settings_(settings), at_(at) {
        // Counted once over the whole picture. shown_with then adjusts a copy for each placing
        // instead of going over the picture again.
        for (const uint8_t index : scene.pixels) ++counts_[index];
    }

    // Two clocks run from the same frame time: state() moves through the day at the pace of
    // day_length, while the cycles move at `speed`.
    scene::Palette colours(size_t, const Frame& frame) override {
        scene::Palette palette;
        scene::day_palette_at(state(frame), (frame.start + at_) * settings_.speed, settings_.blend, &palette);
        return palette;
    }

    std::shared_ptr<Screen> screen(size_t, const Frame& frame) override {
        // Frames with the same screen number have the same overlay placing, so any one of them can
        // supply the state to draw from. The null check covers the first call, when screen_number_
        // is 0 without a screen behind it.
        if (!screen_ || screen_number_ != frame.screen) {
            screen_number_ = frame.screen;
            // The function holds a copy of the state, since state_ is overwritten as soon as a
            // frame at another time is asked for, which may be before the screen is drawn.
            screen_ = std::make_shared<Screen>(
                [scene = scene_, state = state(frame), scale = settings_.scale] {
                    return scene_screen(standing_scene(*scene, state), scale);
                });
        }
        return screen_;
    }

    std::array<bool, 256> shown(size_t, const Frame& frame) override {
        // The flag is needed because screen number 0 is also the starting value of shown_number_;
        // without it the first screen would get an empty table.
        if (!has_shown_ || shown_number_ != frame.screen) {
            shown_number_ = frame.screen;
            shown_ = shown_with(state(frame).overlays);
            has_shown_ = true;
        }
        return shown_;
    }

private:
    // Keeps the last state by its time, so colours, screen and shown for one frame share a single
    // lookup. The reference points at that one slot and holds a new state after a call for another
    // time.
    const scene::DayState& state(const Frame& frame) {
        const scene::Fraction t = frame.start + at_;
        if (!has_state_ || !(state_time_ == t)) {
            state_ = scene::day_state_at(*scene_, planner_, day_time_at(settings_, t));
            state_time_ = t;
            has_state_ = true;
        }
        return state_;
    }

    // Overlay `placed`'s pixel at (x, y) of the picture; 0 (transparent)
    // outside it.
    uint8_t overlay_pixel(const scene::PlacedOverlay& placed, int64_t x, int64_t y) const {
        const std::vector<scene::Overlay>& overlays = scene_->day->overlays;
        // A placing that names no existing overlay counts as transparent everywhere, matching the
        // skip in shown_with.
        if (placed.overlay < 0 || static_cast<size_t>(placed.overlay) >= overlays.size()) return 0;
        const scene::Overlay& overlay = overlays[static_cast<size_t>(placed.overlay)];
        if (x < placed.x || y < placed.y || x >= placed.x + overlay.width || y >= placed.y + overlay.height) return 0;
        return overlay.pixels[static_cast<size_t>((y - placed.y) * overlay.width + (x - placed.x))];
    }

    // The entries the picture shows with these overlays drawn as
    // day_pixels draws them (later ones over earlier ones): the picture's
    // own counts, moved wherever an overlay's pixel covers one, so that only
    // the overlays' pixels are looked at.
    std::array<bool, 256> shown_with(const std::vector<scene::PlacedOverlay>& placed) const {
        std::array<int64_t, 256> counts = counts_;
        const scene::Scene& scene = *scene_;
        for (size_t j = 0; j < placed.size(); ++j) {
            const std::vector<scene::Overlay>& overlays = scene.day->overlays;
            if (placed[j].overlay < 0 || static_cast<size_t>(placed[j].overlay) >= overlays.size()) continue;
            const scene::Overlay& overlay = overlays[static_cast<size_t>(placed[j].overlay)];
            // Clips the overlay to the picture: one 10 wide at x = -3 covers columns 0 to 6. An
            // overlay wholly outside leaves an empty range, and the loops do nothing.
            const int64_t x0 = std::max<int64_t>(placed[j].x, 0);
            const int64_t x1 = std::min<int64_t>(placed[j].x + overlay.width, scene.width);
            const int64_t y0 = std::max<int64_t>(placed[j].y, 0);
            const int64_t y1 = std::min<int64_t>(placed[j].y + overlay.height, scene.height);
            for (int64_t y = y0; y < y1; ++y) {
                for (int64_t x = x0; x < x1; ++x) {
                    const uint8_t index = overlay_pixel(placed[j], x, y);
                    if (index == 0) continue;
                    // What it covers: the topmost earlier overlay's pixel
                    // there, else the picture's.
                    uint8_t under = scene.pixels[static_cast<size_t>(y * scene.width + x)];
                    // Goes down from j - 1 to 0, testing before the decrement so that the unsigned
                    // index ends cleanly. For j = 2 it looks at overlay 1, then 0.
                    for (size_t i = j; i-- > 0;) {
                        const uint8_t above = overlay_pixel(placed[i], x, y);
                        if (above != 0) {
                            under = above;
                            break;
                        }
                    }
                    // One pixel changes entry and the total stays the same. If entry 7 had a
                    // single pixel left and a 9 covers it, 7 drops to 0 and is no longer shown.
                    // Taking the wrong `under` would remove an entry still in view, or keep one
                    // that is hidden.
                    --counts[under];
                    ++counts[index];
                }
            }
        }
        std::array<bool, 256> shown{};
        for (int i = 0; i < 256; ++i) shown[i] = counts[i] > 0;
        return shown;
    }

    std::shared_ptr<const scene::Scene> scene_;
    scene::DayPlanner planner_;
    SceneSettings settings_;
    scene::Fraction at_;
    std::array<int64_t, 256> counts_{};  // the picture's pixels of each entry
    // Belongs to state_time_, and means something only once has_state_ is set.
    scene::DayState state_;
    scene::Fraction state_time_;
    bool has_state_ = false;
    std::shared_ptr<Screen> screen_;
    size_t screen_number_ = 0;
    std::array<bool, 256> shown_{};
    size_t shown_number_ = 0;
    bool has_shown_ = false;
};

// The counterpart of empty_animation for a scene with a day; frames, rate and end are again the
// caller's to fill in.
Animation empty_day_animation(const scene::Scene& scene, const scene::DayPlanner& planner,
                              const SceneSettings& settings, const scene::Fraction& at) {
    Animation animation;
    int64_t width = 0, height = 0;
    scene_size(scene, settings.scale, &width, &height);
    animation.width = static_cast<int>(width);
    animation.height = static_cast<int>(height);
    animation.source = std::make_shared<DaySource>(scene, planner, settings, at);
    return animation;
}

}  // namespace

// Does not wrap at midnight, so the next day's times run on past the first. With day_length 60 a
// file second is 1440 s of the day: from 43200, t = 1 gives 44640.
scene::Fraction day_time_at(const SceneSettings& settings, const scene::Fraction& t) {
    return settings.day_start + t * scene::day_speed(settings.day_length);
}

bool day_moves(const scene::Scene& scene, scene::DayPlanner& planner, const SceneSettings& settings,
               const scene::Fraction& length) {
    if (!scene.day || length.num == 0) return false;
    // The start is rounded down and the end up, so the window in whole nanoseconds covers the
    // exact span.
    const int64_t start = scene::floor_of(settings.day_start * scene::Fraction{scene::NS_PER_S, 1});
    const int64_t end = scene::ns_at_or_after(day_time_at(settings, length));
    const int64_t change = scene::next_day_change_ns(scene, planner, start);
    // A change falling exactly on the end is not part of the span, as no frame starts there.
    return change < end;
}

Span day_span(const scene::Scene& scene, scene::DayPlanner& planner, const SceneSettings& settings) {
    const scene::DayState first = scene::day_state_at(scene, planner, settings.day_start);
    const scene::Scene standing = standing_scene(scene, first);
    const Span flat = file_span(standing, settings);
    const scene::Fraction length = moving_length(settings);
    // Tests the longer of the two lengths. If the cycles loop in 4 s and the moving length is 10
    // s, a change of the day 8 s in still counts, and the 4 s loop is not used.
    if (!day_moves(scene, planner, settings, flat.length < length ? length : flat.length)) {
        return flat;
    }
    Span span;
    span.length = length;
    const std::string covers = "the file covers " + seconds_text(length) + " s and its loop is not seamless";
    const scene::Fraction day{settings.day_length, 1};
    // Compares the values, not how they were set: a given `seconds` equal to day_length counts as
    // a whole day too.
    if (!(length == day)) {
        span.seamless = false;
        span.note = "the day moves from " + time_text(settings.day_start) + " to " +
                    time_text(day_time_at(settings, length)) + "; " + covers;
        return span;
    }
    // The same time of day one day later, planned afresh by the planner: a different plan can make
    // the two differ even though the clock has come round.
    const scene::DayState next_day = scene::day_state_at(
        scene, planner, settings.day_start + scene::Fraction{scene::DAY_SECONDS, 1});
    if (!same_state(first, next_day)) {
        span.seamless = false;
        span.note = "the next day does not start as this one (its plan differs); " + covers;
        return span;
    }
    // The day is known to come round here, so the cycles are what is left to check. A day of 120 s
    // at speed 1 fits a period of 8 s 15 times and is seamless; a period of 7 s does not divide
    // it. A period of 0 means no cycles and passes.
    scene::Fraction period;
    if (!scene::scene_period(standing, &period)) {
        span.seamless = false;
        span.note = "the day comes round after " + seconds_text(length) +
                    " s, but its cycles do not repeat within any time that can be counted; " + covers;
    } else if (period.num != 0 && !is_whole(length * settings.speed / period)) {
        span.seamless = false;
        span.note = "the day comes round after " + seconds_text(length) + " s, but its cycles repeat every " +
                    seconds_text(period / settings.speed) + " s, which does not divide it; " + covers;
    }
    return span;
}

Animation day_animation(const scene::Scene& scene, scene::DayPlanner& planner, const SceneSettings& settings,
                        const Span& span, const scene::Fraction& step, const scene::Fraction& unit,
                        int64_t min_units) {
    Animation animation = empty_day_animation(scene, planner, settings, scene::Fraction{0, 1});
    animation.rate = scene::Fraction{1, 1} / step;
    animation.still = span.still;
    // The entries the picture and any overlay show.
    std::array<bool, 256> shown = shown_entries(scene);
    for (const scene::Overlay& overlay : scene.day->overlays) {
        // Marks the entries of every overlay, placed or not, which can at most keep a frame that
        // looks like the one before. Index 0 is transparent in an overlay, so it counts as shown
        // only if the picture itself uses it.
        for (const uint8_t index : overlay.pixels) shown[index] = index != 0 || shown[index];
    }
    const bool moving = day_moves(scene, planner, settings, span.length);
    // A new screen wherever the placing of the overlays changes.
    std::vector<scene::PlacedOverlay> placing;
    size_t screen = 0;
    scene::Palette last;
    scene::Palette now;
    size_t last_screen = 0;
    for (int64_t k = 0;; ++k) {
        const scene::Fraction t = scene::make_fraction(k, 1) * step;
        if (k > 0 && !(t < span.length)) break;
        const scene::DayState state = scene::day_state_at(scene, planner, day_time_at(settings, t));
        // Must come before `placing` is updated, or the change would go unseen. Numbers are not
        // reused: placings A, B, A give screens 0, 1, 2, in line with DaySource keeping just the
        // last one.
        if (k > 0 && state.overlays != placing) ++screen;
        if (k == 0 || state.overlays != placing) placing = state.overlays;
        // While the day moves every step is a frame; otherwise only a step
        // whose colours differ.
        if (!moving) scene::day_palette_at(state, t * settings.speed, settings.blend, &now);
        // While the day moves, `now` is not filled in, and `moving` ends the test before the
        // palettes are compared. A step with a new screen number gets a frame, so the numbers have
        // no gaps.
        if (k == 0 || moving || screen != last_screen || !same_on(shown, now, last)) {
            animation.frames.push_back({screen, t});
            last = now;
            last_screen = screen;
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

// As in scene_frame_at, t reaches the source as its `at`; here it shifts both the time of day and
// the cycles.
Animation day_frame_at(const scene::Scene& scene, scene::DayPlanner& planner, const SceneSettings& settings,
                       const scene::Fraction& t) {
    Animation animation = empty_day_animation(scene, planner, settings, t);
    animation.frames.push_back({0, scene::Fraction{0, 1}});
    animation.end = scene::Fraction{0, 1};
    return animation;
}

}  // namespace exporter
