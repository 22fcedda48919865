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

#include "platform/web/scene_player.h"

#include "cli/scene_info.h"
#include "cli/scene_options.h"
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
    // The first day's seed of the day's plan and the mode held ("" for the
    // plan), as the showing was started with them.
    uint64_t seed = 0;
    std::string mode;
};

Player player;
std::string message;
// The state for the page: scene time in ns, speed num and den, paused,
// blend, whether the scene follows the time of day, the day clock's time
// (ns since the first day's midnight), the line's serial, and the length
// of a day the day clock runs at now in seconds, 0 while it stands (as
// doubles, read straight from memory), and that length also while the day
// stands.
double state_out[10];
// The seed of the day shown, as decimal digits (a double would round it).
std::string seed_text;

showing::LocalTime local_time(double day_ns, double date) {
    return {static_cast<int64_t>(day_ns), static_cast<int64_t>(date)};
}

}  // namespace

namespace web {

void show_work(scene::Scene scene, bool fresh, int64_t day_seconds, const std::string& mode, int64_t wall_ns) {
    showing::Showing& showing = player.showing;
    if (fresh || !player.open || player.mode != mode) {
        showing::Options options;
        if (!fresh && player.open) {
            options.blend = showing.blend();
            options.speed = showing.clock().speed();
        }
        options.time_of_day = day_seconds;
        options.seed_given = true;
        options.mode = mode;
        const int64_t scene_ns = player.open ? showing.clock().scene_ns(wall_ns) : 0;
        const bool paused = player.open && showing.clock().paused();
        const bool keep = !fresh && player.open;
        player.scene = std::move(scene);
        player.open = true;
        player.seed = 0;
        player.mode = mode;
        showing.start(options, {}, wall_ns);
        showing.show(player.scene, wall_ns);
        if (keep) {
            showing.clock().move_to(scene_ns, wall_ns);
            showing.set_paused(paused, wall_ns);
        }
        return;
    }
    // The clocks as they stand; show() starts the scene time again and the
    // day going, so both are put back.
    const int64_t scene_ns = showing.clock().scene_ns(wall_ns);
    const bool paused = showing.clock().paused();
    const bool day_paused = showing.day_clock().paused();
    player.scene = std::move(scene);
    showing.show(player.scene, wall_ns);
    showing.clock().move_to(scene_ns, wall_ns);
    showing.clock().set_paused(paused, wall_ns);
    showing.day_clock().set_paused(day_paused, wall_ns);
    showing.bring_to(wall_ns);
}

const scene::Scene& shown_scene() { return player.scene; }
showing::Showing& shown_showing() { return player.showing; }

}  // namespace web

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
    player.seed = options.first_seed(static_cast<int64_t>(local_date));
    player.mode = options.mode;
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
    state_out[9] = static_cast<double>(day.running_day_length());
    return state_out;
}

// What the key of this code (a character's, or 0 and the scan code of a
// cursor key) does, by the players' table: the action's name, "" for none.
// The page reads the whole table through it once and does the actions that
// are not the showing's own (next, previous, pick, fullscreen, end) itself.
EMSCRIPTEN_KEEPALIVE const char* tw_player_key_action(int code, int scan_code) {
    const showing::KeyAction action = code == 0 ? showing::scan_key_action(scan_code) : showing::key_action(code);
    switch (action) {
    case showing::KeyAction::none: return "";
    case showing::KeyAction::next: return "next";
    case showing::KeyAction::previous: return "previous";
    case showing::KeyAction::pick: return "pick";
    case showing::KeyAction::pause: return "pause";
    case showing::KeyAction::blend: return "blend";
    case showing::KeyAction::faster: return "faster";
    case showing::KeyAction::slower: return "slower";
    case showing::KeyAction::fullscreen: return "fullscreen";
    case showing::KeyAction::end: return "end";
    case showing::KeyAction::later: return "later";
    case showing::KeyAction::earlier: return "earlier";
    case showing::KeyAction::hour_later: return "hour_later";
    case showing::KeyAction::hour_earlier: return "hour_earlier";
    case showing::KeyAction::day_pace: return "day_pace";
    case showing::KeyAction::wall_clock: return "wall_clock";
    }
    return "";
}

// Puts the day at the time of day `seconds` (0 to 86399) of the day it
// stands in, running or standing as it was (the page's time slider): moved
// by whole seconds, rounded up, so that it stands within the second from
// that time on.
EMSCRIPTEN_KEEPALIVE void tw_player_set_day(double seconds, double wall_ns) {
    if (!player.showing.has_day() || !(seconds >= 0 && seconds < scene::DAY_SECONDS)) {
        return;
    }
    scene::DayClock& day = player.showing.day_clock();
    const int64_t wall = static_cast<int64_t>(wall_ns);
    const int64_t now = day.day_ns(wall);
    const int64_t midnight = static_cast<int64_t>(scene::floor_div(now, scene::DAY_NS)) * scene::DAY_NS;
    const int64_t way = midnight + static_cast<int64_t>(seconds) * scene::NS_PER_S - now;
    day.move(static_cast<int64_t>(scene::ceil_div(way, scene::NS_PER_S)), wall);
}

// Runs the day at a whole day in `seconds` (1 to 86400) from where it
// stands, paused or not as it was (the page's choice of the day's pace).
EMSCRIPTEN_KEEPALIVE void tw_player_set_day_length(double seconds, double wall_ns) {
    if (!player.showing.has_day() || !(seconds >= 1 && seconds <= scene::DAY_SECONDS)) {
        return;
    }
    scene::DayClock& day = player.showing.day_clock();
    const int64_t wall = static_cast<int64_t>(wall_ns);
    const bool paused = day.paused();
    day.start(day.day_ns(wall), static_cast<int64_t>(seconds), wall);
    day.set_paused(paused, wall);
}

// The seed that gives the day shown now its plan, as the first day's (the
// first seed and one more for each day on), so that a showing opened with
// it at this time of day shows the same day; "" for a day without a plan
// (a timeline, or a mode held all day). And the mode held, "" for the plan.
EMSCRIPTEN_KEEPALIVE const char* tw_player_day_seed(double wall_ns) {
    seed_text.clear();
    if (!player.showing.has_day() || player.scene.day->timeline || !player.mode.empty()) {
        return seed_text.c_str();
    }
    const int64_t now = player.showing.day_clock().day_ns(static_cast<int64_t>(wall_ns));
    const int64_t days = static_cast<int64_t>(scene::floor_div(now, scene::DAY_NS));
    seed_text = std::to_string(player.seed + static_cast<uint64_t>(days));
    return seed_text.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* tw_player_mode() { return player.mode.c_str(); }

}  // extern "C"
