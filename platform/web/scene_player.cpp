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
#include "scene/day.h"
#include "scene/exact.h"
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
    // The local date the showing started on (days since 1970-01-01).
    int64_t first_date = 0;
};

Player player;
std::string message;
// The state for the page: scene time in ns, speed num and den, paused,
// blend, whether the scene follows the time of day, the day clock's time
// (ns since the first day's midnight), the line's serial, and the length
// of a day the day clock runs at now in seconds, 0 while it stands (as
// doubles, read straight from memory).
double state_out[9];

// A whole number from low to high, all digits.
bool parse_whole(const std::string& text, uint64_t high, uint64_t* out) {
    if (text.empty() || text.size() > 20) return false;
    unsigned __int128 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > high) return false;
    }
    *out = static_cast<uint64_t>(value);
    return true;
}

// A decimal number, exactly, as the host's player writes --speed: no
// fraction, with the player's limits.
bool parse_speed(const std::string& text, scene::Fraction* out) {
    constexpr cli::DecimalLimits SPEED_LIMITS{12, 9};
    return cli::parse_decimal(text, SPEED_LIMITS, out);
}

}  // namespace

extern "C" {

// Opens the file's bytes as the scene to play, with the command line's
// words (count strings, each ended by a zero byte): --blend, --speed X,
// --range LOW-HIGH[:STEPS_PER_SECOND][:reverse], and for a scene that
// follows the time of day --time HH:MM[:SS], --day-length S, --seed N and
// --mode NAME. 1 when it plays, with the scene's description in
// tw_player_message; 0 with the one line that says why not. It starts at
// scene time 0 at wall_ns, running, its day at the local time of day
// local_day_ns (ns since the local midnight) of the local date local_date
// (days since 1970-01-01) unless --time gives another.
EMSCRIPTEN_KEEPALIVE int tw_player_open(const uint8_t* data, size_t size, const char* words, int count,
                                        double wall_ns, double local_day_ns, double local_date) {
    player = Player{};
    message.clear();
    opening::SceneOptions options;
    bool blend = false;
    scene::Fraction speed{1, 1};
    int64_t time_of_day = -1;
    uint64_t day_length = scene::DAY_SECONDS;
    uint64_t seed = static_cast<uint64_t>(local_date);
    std::string mode;
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) {
        args.emplace_back(words);
        words += std::strlen(words) + 1;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--blend") {
            blend = true;
        } else if (word == "--speed" || word == "--range" || word == "--time" || word == "--day-length" ||
                   word == "--seed" || word == "--mode") {
            if (i + 1 == args.size()) {
                message = word + " needs a value";
                return 0;
            }
            const std::string& value = args[++i];
            if (word == "--speed") {
                if (!parse_speed(value, &speed) || speed < scene::SLOWEST || scene::FASTEST < speed) {
                    message = "--speed takes a number from 0.125 to 8, not " + value;
                    return 0;
                }
            } else if (word == "--time") {
                if (!scene::parse_clock_time(value, &time_of_day)) {
                    message = "--time takes a time of day HH:MM or HH:MM:SS, not " + value;
                    return 0;
                }
            } else if (word == "--day-length") {
                if (!parse_whole(value, scene::DAY_SECONDS, &day_length) || day_length < 1) {
                    message = "--day-length takes a whole number of seconds from 1 to 86400, not " + value;
                    return 0;
                }
            } else if (word == "--seed") {
                if (!parse_whole(value, UINT64_MAX, &seed)) {
                    message = "--seed takes a whole number from 0, not " + value;
                    return 0;
                }
            } else if (word == "--mode") {
                mode = value;
            } else {
                scene::Range range;
                if (!cli::parse_range_option(value, &range, &message)) {
                    return 0;
                }
                options.extra_ranges.push_back(range);
            }
        } else {
            message = "A scene takes --blend, --speed X, --range LOW-HIGH[:STEPS_PER_SECOND][:reverse], --time "
                      "HH:MM[:SS], --day-length S, --seed N and --mode NAME, not " +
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
    if (!mode.empty() && player.scene.day && scene::find_mode(*player.scene.day, mode) < 0) {
        message = "no mode " + mode;
        return 0;
    }
    const int64_t wall = static_cast<int64_t>(wall_ns);
    player.open = true;
    player.first_date = static_cast<int64_t>(local_date);
    player.showing.set_blend(blend);
    player.showing.clock().set_speed(speed, wall);
    player.showing.set_day_plan(seed, mode);
    player.showing.day_clock().start(time_of_day >= 0 ? time_of_day * scene::NS_PER_S : static_cast<int64_t>(local_day_ns),
                                     static_cast<int64_t>(day_length), wall);
    player.showing.show(player.scene, wall);
    for (const std::string& line : cli::describe_scene(player.scene)) {
        message += line + "\n";
    }
    if (player.scene.day) {
        for (const std::string& line : scene::describe_day(player.scene, player.showing.planner())) {
            message += line + "\n";
        }
    }
    return 1;
}

EMSCRIPTEN_KEEPALIVE const char* tw_player_message() { return message.c_str(); }

EMSCRIPTEN_KEEPALIVE void tw_player_close() { player = Player{}; }

EMSCRIPTEN_KEEPALIVE int tw_player_width() { return player.scene.width; }
EMSCRIPTEN_KEEPALIVE int tw_player_height() { return player.scene.height; }
// The pixels as last brought (the day's overlays drawn over the
// picture's), and a number that changes when they do.
EMSCRIPTEN_KEEPALIVE const uint8_t* tw_player_pixels() { return player.showing.pixels(); }
EMSCRIPTEN_KEEPALIVE double tw_player_pixels_version() {
    return static_cast<double>(player.showing.pixels_version());
}

// The on-screen line as last brought (what a key just changed), or "".
EMSCRIPTEN_KEEPALIVE const char* tw_player_line() {
    const char* line = player.showing.line();
    return line ? line : "";
}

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
// turns blend on and off, + and - make it 1.25 times faster and slower,
// and the time of day's . , > < W T); the page does the others itself. 1
// when the key was one of them. The local time of day and date are the
// wall clock's for T.
EMSCRIPTEN_KEEPALIVE int tw_player_key(int key, double wall_ns, double local_day_ns, double local_date) {
    if (!player.open) {
        return 0;
    }
    const int64_t wall_day_ns =
        static_cast<int64_t>(local_day_ns) + (static_cast<int64_t>(local_date) - player.first_date) * scene::DAY_NS;
    return showing::take_key(showing::key_action(key), &player.showing, static_cast<int64_t>(wall_ns), wall_day_ns)
               ? 1
               : 0;
}

// Puts the scene at scene_ns and pauses it there, its day too where it
// stands (for scripts that look at chosen moments).
EMSCRIPTEN_KEEPALIVE void tw_player_seek(double scene_ns, double wall_ns) {
    player.showing.clock().hold_at(static_cast<int64_t>(scene_ns), static_cast<int64_t>(wall_ns));
    player.showing.day_clock().set_paused(true, static_cast<int64_t>(wall_ns));
}

EMSCRIPTEN_KEEPALIVE const double* tw_player_state(double wall_ns) {
    const scene::SceneClock& clock = player.showing.clock();
    state_out[0] = static_cast<double>(clock.scene_ns(static_cast<int64_t>(wall_ns)));
    state_out[1] = static_cast<double>(clock.speed().num);
    state_out[2] = static_cast<double>(clock.speed().den);
    state_out[3] = clock.paused() ? 1 : 0;
    state_out[4] = player.showing.blend() ? 1 : 0;
    state_out[5] = player.showing.has_day() ? 1 : 0;
    state_out[6] = static_cast<double>(player.showing.day_clock().day_ns(static_cast<int64_t>(wall_ns)));
    state_out[7] = static_cast<double>(player.showing.line_serial());
    const scene::DayClock& day = player.showing.day_clock();
    state_out[8] = player.showing.has_day() && !day.paused() ? static_cast<double>(day.running_day_length()) : 0;
    return state_out;
}

}  // extern "C"
