// SPDX-License-Identifier: MIT
// The page's scene player: a scene opened by opening/ and shown
// by the players' showing (showing/), on a clock that the page's worker
// gives in wall-clock nanoseconds. The worker asks it for the colours at a
// moment and for the moment of the next change, and draws; it hands it the
// showing's keys.
#include <emscripten.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/scene_info.h"
#include "opening/opening.h"
#include "scene/clock.h"
#include "scene/scene.h"
#include "showing/keys.h"
#include "showing/showing.h"

namespace {

struct Player {
    scene::Scene scene;
    bool open = false;
    // The scene's time, speed, pause and blend against the page's clock,
    // and its colours.
    showing::Showing showing;
};

Player player;
std::string message;
// The state for the page: scene time in ns, speed num and den, paused,
// blend (as doubles, read straight from memory).
double state_out[5];

// A decimal number above 0, with the limits of a --range rate.
bool parse_positive(const std::string& text, scene::Fraction* out) {
    scene::Fraction value;
    if (!cli::parse_decimal(text, cli::RATE_LIMITS, &value) || value.num == 0) {
        return false;
    }
    *out = value;
    return true;
}

// A decimal number or a fraction A/B of two, exactly.
bool parse_speed(const std::string& text, scene::Fraction* out) {
    const size_t slash = text.find('/');
    if (slash == std::string::npos) {
        return parse_positive(text, out);
    }
    scene::Fraction a;
    scene::Fraction b;
    if (!parse_positive(text.substr(0, slash), &a) || !parse_positive(text.substr(slash + 1), &b)) {
        return false;
    }
    *out = a / b;
    return true;
}

}  // namespace

extern "C" {

// Opens the file's bytes as the scene to play, with the command line's
// words (count strings, each ended by a zero byte): --blend, --speed X and
// --range LOW-HIGH[:STEPS_PER_SECOND][:reverse]. 1 when it plays, with the
// scene's description in tw_player_message; 0 with the one line that says
// why not. It starts at scene time 0 at wall_ns, running.
EMSCRIPTEN_KEEPALIVE int tw_player_open(const uint8_t* data, size_t size, const char* words, int count,
                                        double wall_ns) {
    player = Player{};
    message.clear();
    opening::SceneOptions options;
    bool blend = false;
    scene::Fraction speed{1, 1};
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) {
        args.emplace_back(words);
        words += std::strlen(words) + 1;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--blend") {
            blend = true;
        } else if (word == "--speed" || word == "--range") {
            if (i + 1 == args.size()) {
                message = word + " needs a value";
                return 0;
            }
            const std::string& value = args[++i];
            if (word == "--speed") {
                if (!parse_speed(value, &speed) || speed < scene::SLOWEST || scene::FASTEST < speed) {
                    message = "--speed takes a number from 1/8 to 8 (0.125 to 8), not " + value;
                    return 0;
                }
            } else {
                scene::Range range;
                if (!cli::parse_range_option(value, &range, &message)) {
                    return 0;
                }
                options.extra_ranges.push_back(range);
            }
        } else {
            message = "A scene takes --blend, --speed X and --range LOW-HIGH[:STEPS_PER_SECOND][:reverse], not " +
                      word;
            return 0;
        }
    }
    try {
        player.scene = opening::read_scene(data, size, options);
    } catch (const std::exception& error) {
        message = error.what();
        return 0;
    }
    player.open = true;
    player.showing.set_blend(blend);
    player.showing.clock().set_speed(speed, static_cast<int64_t>(wall_ns));
    player.showing.show(player.scene, static_cast<int64_t>(wall_ns));
    for (const std::string& line : cli::describe_scene(player.scene)) {
        message += line + "\n";
    }
    return 1;
}

EMSCRIPTEN_KEEPALIVE const char* tw_player_message() { return message.c_str(); }

EMSCRIPTEN_KEEPALIVE void tw_player_close() { player = Player{}; }

EMSCRIPTEN_KEEPALIVE int tw_player_width() { return player.scene.width; }
EMSCRIPTEN_KEEPALIVE int tw_player_height() { return player.scene.height; }
EMSCRIPTEN_KEEPALIVE const uint8_t* tw_player_pixels() { return player.scene.pixels.data(); }

// The shape of one pixel as shown, width : height.
EMSCRIPTEN_KEEPALIVE int tw_player_pixel_shape(int want_y) {
    return want_y ? player.showing.pixel_y() : player.showing.pixel_x();
}

// The 256 colours (red, green, blue) at the wall-clock moment.
EMSCRIPTEN_KEEPALIVE const uint8_t* tw_player_palette(double wall_ns) {
    player.showing.bring_to(static_cast<int64_t>(wall_ns));
    return player.showing.palette();
}

// The wall-clock moment of the next change after wall_ns: -1 for none (paused,
// or nothing moves), 0 for every display frame (blend, or a range that moves
// between its steps).
EMSCRIPTEN_KEEPALIVE double tw_player_next_change(double wall_ns) {
    if (player.showing.changing_every_moment()) {
        return 0;
    }
    const int64_t at = player.showing.next_step_ns(static_cast<int64_t>(wall_ns));
    return at == INT64_MAX ? -1 : static_cast<double>(at);
}

// The showing's keys of the players' table (Space pauses and goes on, B
// turns blend on and off, + and - make it 1.25 times faster and slower);
// the page does the others itself. 1 when the key was one of them.
EMSCRIPTEN_KEEPALIVE int tw_player_key(int key, double wall_ns) {
    if (!player.open) {
        return 0;
    }
    return showing::take_key(showing::key_action(key), &player.showing, static_cast<int64_t>(wall_ns)) ? 1 : 0;
}

// Puts the scene at scene_ns and pauses it there (for scripts that look at
// chosen moments).
EMSCRIPTEN_KEEPALIVE void tw_player_seek(double scene_ns, double wall_ns) {
    player.showing.clock().hold_at(static_cast<int64_t>(scene_ns), static_cast<int64_t>(wall_ns));
}

EMSCRIPTEN_KEEPALIVE const double* tw_player_state(double wall_ns) {
    const scene::SceneClock& clock = player.showing.clock();
    state_out[0] = static_cast<double>(clock.scene_ns(static_cast<int64_t>(wall_ns)));
    state_out[1] = static_cast<double>(clock.speed().num);
    state_out[2] = static_cast<double>(clock.speed().den);
    state_out[3] = clock.paused() ? 1 : 0;
    state_out[4] = player.showing.blend() ? 1 : 0;
    return state_out;
}

}  // extern "C"
