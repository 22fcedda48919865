// SPDX-License-Identifier: MIT
#include "export/frames.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <numeric>

#include "base/platform.h"
#include "platform/adapter/adapter.h"
#include "scene/exact.h"

namespace exporter {

namespace {
// Turns a recorded cycle into an animation and gives encoders whole-unit frame times. One walk
// over the states adds up their durations into start times, converts each state's colours, and
// scales each screen on its first appearance. The source built on the way is looked up by two
// different keys: colours by frame number, pictures and shown entries by the renumbered screen. So
// each frame pushed needs exactly one set of colours added, in the same order.
constexpr int64_t PIT_HZ = TIMER_CLOCK_HZ;
constexpr int64_t TICK_DIVISOR = TIMER_TICK_DIVISOR;
using scene::NS_PER_S;
constexpr int ASPECT_HEIGHT = 480;

Image scaled_screen(const Cycle& cycle, size_t screen, const Geometry& geometry) {
    Image image;
    image.width = cycle.width * geometry.scale;
    image.height = (geometry.aspect ? ASPECT_HEIGHT : cycle.height) * geometry.scale;
    image.indices.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    const std::vector<uint8_t>& source = cycle.screens[screen];
    const int rows = geometry.aspect ? ASPECT_HEIGHT : cycle.height;
    for (int row = 0; row < rows; ++row) {
        // Integer form of the row centre: at height 200, row 2 gives 5 * 200 / 960 = 1 and row 479
        // gives 959 * 200 / 960 = 199, so the result stays inside the screen.
        const int source_row = geometry.aspect ? (2 * row + 1) * cycle.height / (2 * ASPECT_HEIGHT) : row;
        const uint8_t* in = source.data() + static_cast<size_t>(source_row) * cycle.width;
        uint8_t* out = image.indices.data() + static_cast<size_t>(row) * geometry.scale * image.width;
        for (int x = 0; x < image.width; ++x) {
            out[x] = in[x / geometry.scale];
        }
        // Only the first of each group of scale rows is computed pixel by pixel; the rest are
        // copies of it.
        for (int copy = 1; copy < geometry.scale; ++copy) {
            std::copy(out, out + image.width, out + static_cast<size_t>(copy) * image.width);
        }
    }
    return image;
}

scene::Palette colours_of(const State& state) {
    scene::Palette colours;
    for (int i = 0; i < 256; ++i) {
        colours[i] = {dac_to_8bit(state.dac[i * 3]), dac_to_8bit(state.dac[i * 3 + 1]),
                      dac_to_8bit(state.dac[i * 3 + 2])};
    }
    return colours;
}

// The frame rate of a video of the cycle: tick-paced states last a whole
// number k of timer ticks, 1193182 / (65536 k) frames a second.
scene::Fraction frame_rate(const Cycle& cycle) {
    // Only the first state's duration sets the rate. The list must not be empty, which
    // animation_of_cycle checks before calling.
    const int64_t duration = cycle.states.front().duration_ns;
    // A whole number of ticks, to the nanosecond the clock rounds to.
    const int64_t ticks = (static_cast<__int128>(duration) * PIT_HZ +
                           static_cast<__int128>(TICK_DIVISOR) * NS_PER_S / 2) /
                          (static_cast<__int128>(TICK_DIVISOR) * NS_PER_S);
    // Back from ticks to nanoseconds, rounded down: one tick is 54925401 ns. The product is taken
    // in 128 bits because it can outgrow 64 for long durations.
    const int64_t tick_ns = static_cast<int64_t>(static_cast<__int128>(ticks) * TICK_DIVISOR * NS_PER_S / PIT_HZ);
    // A duration within 2 ns of whole ticks gets the exact fraction, so rounding in the recorded
    // time does not reach the rate. The test on ticks keeps zero out of the denominator.
    if (!cycle.refresh_paced && ticks > 0 && std::abs(duration - tick_ns) <= 2) {
        return scene::make_fraction(PIT_HZ, TICK_DIVISOR * ticks);
    }
    if (cycle.refresh_paced) {
        return scene::make_fraction(60, 1);
    }
    return scene::make_fraction(NS_PER_S, duration);
}

// The recorded states: their colours and the few screens they show, all
// made at once.
class RecordedSource : public FrameSource {
public:
    scene::Palette colours(size_t number, const Frame&) override { return colours_[number]; }
    std::shared_ptr<Screen> screen(size_t, const Frame& frame) override { return screens_[frame.screen]; }
    std::array<bool, 256> shown(size_t, const Frame& frame) override { return shown_[frame.screen]; }

    void add_screen(Image image) {
        // Must come before the next line, which moves the image away. Both vectors grow together,
        // so one screen number serves for both.
        shown_.push_back(shown_entries(image.indices));
        screens_.push_back(std::make_shared<Screen>(std::move(image)));
    }
    size_t screens() const { return screens_.size(); }
    void add_colours(const scene::Palette& colours) { colours_.push_back(colours); }

private:
    std::vector<std::shared_ptr<Screen>> screens_;
    std::vector<std::array<bool, 256>> shown_;
    std::vector<scene::Palette> colours_;
};

}  // namespace

std::array<bool, 256> shown_entries(const std::vector<uint8_t>& indices) {
    std::array<bool, 256> shown{};
    for (const uint8_t index : indices) shown[index] = true;
    return shown;
}

int64_t nearest_unit(const scene::Fraction& t, const scene::Fraction& unit) {
    // With t = 1/40 and a unit of 1/100, 5/2 + 1/2 = 3, so the half goes up.
    return scene::floor_of(t / unit + scene::Fraction{1, 2});
}

std::vector<int64_t> rounded_starts(const Animation& animation, const scene::Fraction& unit) {
    std::vector<int64_t> starts;
    for (const Frame& frame : animation.frames) {
        starts.push_back(nearest_unit(frame.start, unit));
    }
    // The extra entry lets any frame's length be taken as a difference of neighbours. Frames of 25
    // ms in 1/100 s start at 0, 3, 5 and end at 8: the error does not build up.
    starts.push_back(nearest_unit(animation.end, unit));
    return starts;
}

Animation animation_of_cycle(const Cycle& cycle, const Geometry& geometry) {
    Animation animation;
    animation.width = cycle.width * geometry.scale;
    animation.height = (geometry.aspect ? ASPECT_HEIGHT : cycle.height) * geometry.scale;
    animation.still = cycle.still;
    if (cycle.states.empty()) {
        return animation;
    }
    animation.rate = frame_rate(cycle);
    auto source = std::make_shared<RecordedSource>();
    // Only the screens that some state shows, in the order first shown.
    std::map<size_t, size_t> screen_of;
    int64_t at_ns = 0;
    for (const State& state : cycle.states) {
        auto found = screen_of.find(state.screen);
        if (found == screen_of.end()) {
            // The count before adding is the number the new screen will get, so this precedes
            // add_screen. Recorded screens 5, 2, 5 become 0, 1, 0.
            found = screen_of.emplace(state.screen, source->screens()).first;
            source->add_screen(scaled_screen(cycle, state.screen, geometry));
        }
        source->add_colours(colours_of(state));
        animation.frames.push_back({found->second, scene::seconds_from_ns(at_ns)});
        at_ns += state.duration_ns;
    }
    animation.source = std::move(source);
    animation.end = scene::seconds_from_ns(at_ns);
    return animation;
}

}  // namespace exporter
