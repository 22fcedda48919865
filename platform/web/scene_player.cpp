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

#include "cli/scene_info.h"
#include "cli/scene_options.h"
#include "opening/opening.h"
#include "scene/clock.h"
#include "scene/day.h"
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
// blend, whether the scene follows the time of day, the day clock's time
// (ns since the first day's midnight), the line's serial, and the length
// of a day the day clock runs at now in seconds, 0 while it stands (as
// doubles, read straight from memory).
double state_out[9];

showing::LocalTime local_time(double day_ns, double date) {
    return {static_cast<int64_t>(day_ns), static_cast<int64_t>(date)};
}

}  // namespace

extern "C" {

// Opens the file's bytes as the scene to play, with the command line's
// words (count strings, each ended by a zero byte): the scene options of
// cli/scene_options.h (--blend, --speed X, --range
// LOW-HIGH[:STEPS_PER_SECOND][:reverse], and for a scene that follows the
// time of day --time HH:MM[:SS], --day-length S, --seed N and --mode NAME),
// read as the host's player reads them. 1 when it plays, with the scene's
// description in tw_player_message; 0 with the one line that says why not.
// It starts at scene time 0 at wall_ns, running, its day at the local time
// of day local_day_ns (ns since the local midnight) of the local date
// local_date (days since 1970-01-01) unless --time gives another.
EMSCRIPTEN_KEEPALIVE int tw_player_open(const uint8_t* data, size_t size, const char* words, int count,
                                        double wall_ns, double local_day_ns, double local_date) {
    player = Player{};
    message.clear();
    std::vector<const char*> args;
    for (int i = 0; i < count; ++i) {
        args.push_back(words);
        words += std::strlen(words) + 1;
    }
    cli::SceneOptions options;
    for (int i = 0; i < count; ++i) {
        switch (cli::read_scene_option(count, args.data(), &i, &options, &message)) {
        case cli::OptionRead::read:
            continue;
        case cli::OptionRead::refused:
            return 0;
        case cli::OptionRead::other:
            break;
        }
        message = std::string("A scene takes --blend, --speed X, --range LOW-HIGH[:STEPS_PER_SECOND][:reverse], --time "
                              "HH:MM[:SS], --day-length S, --seed N and --mode NAME, not ") +
                  args[static_cast<size_t>(i)];
        return 0;
    }
    opening::SceneOptions reading;
    reading.extra_ranges = options.ranges;
    try {
        player.scene = opening::read_scene(data, size, reading);
    } catch (const std::exception& error) {
        message = error.what();
        return 0;
    }
    message = cli::scene_refusal(player.scene, options);
    if (!message.empty()) {
        return 0;
    }
    const int64_t wall = static_cast<int64_t>(wall_ns);
    player.open = true;
    player.showing.start(options, local_time(local_day_ns, local_date), wall);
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
    const int64_t wall_day_ns = player.showing.wall_day_ns(local_time(local_day_ns, local_date));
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
