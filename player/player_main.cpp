// SPDX-License-Identifier: MIT
// tintwave-play: plays colour-cycling pictures on the viewer's displays, each
// at its own size and pixel shape, one after another as the keys choose.
// Messages go to standard error; status 0 after a showing, 1 when a file
// could not be read (the others are still shown) or nothing can be shown.
#include <algorithm>
#include <cstdlib>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/platform.h"
#include "cli/conventions.h"
#include "cli/options.h"
#include "cli/scene_info.h"
#include "cli/scene_options.h"
#include "cli/whole_file.h"
#include "formats/source_image.h"
#include "opening/opening.h"
#include "platform/host/host.h"
#include "player/scene_screen.h"
#include "scene/day.h"
#include "scene/exact.h"
#include "showing/keys.h"

namespace {

namespace fs = std::filesystem;

const char USAGE[] =
    "Usage: tintwave-play [options] [FILE...]\n"
    "Plays colour-cycling pictures: IFF ILBM and PBM with their ranges, JSON scenes,\n"
    "scenes that follow the time of day (worlds files and Living Worlds Maker files),\n"
    "Tintwave's BMP pictures, and any BMP, GIF or PNG. Without a file it plays the samples;\n"
    "a directory plays every picture in it, by name.\n"
    "Options:\n"
    "  --blend             mix each colour into the next as the colours move\n"
    "  --speed X           play X times as fast, 0.125 to 8 (default 1)\n"
    "  --seconds S         end after S seconds, above 0 up to 1000000\n"
    "  --range LOW-HIGH[:STEPS_PER_SECOND][:reverse]\n"
    "                      cycle entries LOW..HIGH of a picture that has no ranges\n"
    "                      of its own (10 steps a second by default; repeatable)\n"
    "  --time HH:MM[:SS]   the time of day to start at (default: the local time)\n"
    "  --day-length S      a whole day in S seconds, 1 to 86400 (default 86400)\n"
    "  --seed N            the day's plan from seed N (default: from the local date)\n"
    "  --mode NAME         hold the mode NAME all day instead of the day's plan\n"
    "  --next-after S      go on to the next file every S seconds\n"
    "  --shuffle           play the files in a random order\n";
// Where the system has other programs' windows to draw in (X windows).
const char USAGE_FOREIGN[] =
    "  --root              draw in the window of XSCREENSAVER_WINDOW, or the root window\n"
    "  --window-id ID      draw in that X window (decimal or 0x hex); no keys then\n";
const char USAGE_END[] =
    "  --info              print each file's size, colours and ranges (and its palettes,\n"
    "                      timeline or day's plan), and end\n"
    "  --help              print this text\n"
    "  --version           print the program's name and version\n"
    "Keys: N or Page Down next file, P or Page Up the one before, 1 to 9 that file,\n"
    "Space pause and go on, B blend on or off, + and - faster and slower,\n"
    ". and , the day five minutes on and back, > and < an hour, W the day's pace or\n"
    "a whole day in two minutes, T back to the wall clock, F full screen or window,\n"
    "Q or Esc end.\n";

constexpr char PROGRAM[] = "tintwave-play";
// What the gallery plays: scenes first, the viewer's BMP pictures after.
const char* const SCENE_EXTENSIONS[] = {".lbm", ".ilbm", ".iff", ".json", ".gif", ".png"};

struct Options {
    // The scene options (--blend, --speed, --range and the time of day's).
    cli::SceneOptions scene;
    int64_t seconds_ns = 0;  // 0: no end
    int64_t next_after_ns = 0;  // 0: a file stays until a key
    bool shuffle = false;
    // Drawing in another program's X window: --root or --window-id.
    bool foreign = false;
    unsigned long window = 0;  // 0: the root window
    bool info = false;
    // How the files are read: with the --range ranges, and the viewer's
    // pictures at the viewer's pace.
    opening::SceneOptions reading;
    std::vector<std::string> files;
};

struct Entry {
    std::string name;
    scene::Scene scene;
};

void say(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// The limits of --seconds and --next-after: below 10^12 as digits, nine
// places.
constexpr cli::DecimalLimits DECIMAL_LIMITS{12, 9};

// Seconds above 0 up to a million, as nanoseconds.
bool parse_seconds(const char* text, int64_t* ns) {
    scene::Fraction seconds;
    if (!cli::parse_decimal(text, DECIMAL_LIMITS, &seconds) || seconds.num == 0 ||
        scene::Fraction{1000000, 1} < seconds) {
        return false;
    }
    *ns = std::max<int64_t>(static_cast<int64_t>(static_cast<__int128>(seconds.num) * scene::NS_PER_S / seconds.den), 1);
    return true;
}

// An X window's number: decimal, or hexadecimal after 0x; above 0 and
// within the 32 bits of an X resource.
bool parse_window_id(const char* text, unsigned long* window) {
    uint64_t value = 0;
    if (!cli::parse_whole(text, 1, 0xffffffffULL, &value, true)) return false;
    *window = static_cast<unsigned long>(value);
    return true;
}

// Parses the command line; on a bad one prints its line and gives false.
bool parse(int argc, char** argv, Options* options, bool* help, bool* version) {
    for (int k = 1; k < argc; ++k) {
        std::string error;
        switch (cli::read_scene_option(argc, argv, &k, &options->scene, &error)) {
        case cli::OptionRead::read:
            continue;
        case cli::OptionRead::refused:
            say(std::string(PROGRAM) + ": " + error);
            return false;
        case cli::OptionRead::other:
            break;
        }
        const std::string arg = argv[k];
        const auto value = [&](const char* name) -> const char* {
            if (k + 1 >= argc) {
                say(std::string(PROGRAM) + ": " + name + " needs a value");
                return nullptr;
            }
            return argv[++k];
        };
        if (arg == "--help") {
            *help = true;
        } else if (arg == "--version") {
            *version = true;
        } else if (arg == "--info") {
            options->info = true;
        } else if (arg == "--seconds") {
            const char* text = value("--seconds");
            if (!text) return false;
            if (!parse_seconds(text, &options->seconds_ns)) {
                say(std::string(PROGRAM) + ": --seconds takes a number of seconds above 0 up to 1000000, not " + text);
                return false;
            }
        } else if (arg == "--next-after") {
            const char* text = value("--next-after");
            if (!text) return false;
            if (!parse_seconds(text, &options->next_after_ns)) {
                say(std::string(PROGRAM) + ": --next-after takes a number of seconds above 0 up to 1000000, not " +
                    text);
                return false;
            }
        } else if (arg == "--shuffle") {
            options->shuffle = true;
        } else if (arg == "--root") {
            options->foreign = true;
            options->window = 0;
            const char* given = host_screen_saver_window();
            if (given && *given && !parse_window_id(given, &options->window)) {
                say(std::string(PROGRAM) + ": XSCREENSAVER_WINDOW is not a window's number: " + given);
                return false;
            }
        } else if (arg == "--window-id") {
            const char* text = value("--window-id");
            if (!text) return false;
            if (!parse_window_id(text, &options->window)) {
                say(std::string(PROGRAM) + ": --window-id takes a window's number, decimal or 0x hex, not " + text);
                return false;
            }
            options->foreign = true;
        } else if (arg == "--") {
            for (++k; k < argc; ++k) options->files.push_back(argv[k]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            say(cli::unknown_option_line(PROGRAM, arg));
            return false;
        } else {
            options->files.push_back(arg);
        }
    }
    return true;
}

// The local wall clock, as the platform reads it.
showing::LocalTime local_time() {
    showing::LocalTime local;
    host_local_time(&local.day_ns, &local.date);
    return local;
}

// The whole file, or false with the reason.
bool read_file(const std::string& name, std::vector<uint8_t>* bytes, std::string* reason) {
    cli::WholeFile file = cli::read_whole_file(name.c_str());
    switch (file.result) {
    case cli::FileRead::read:
        *bytes = std::move(file.bytes);
        return true;
    case cli::FileRead::not_regular:
        *reason = "not a regular file";
        return false;
    case cli::FileRead::too_large:
        *reason = "the file is too large (over 64 MiB)";
        return false;
    case cli::FileRead::ended_early:
        *reason = "the file ended early";
        return false;
    case cli::FileRead::not_opened:
    case cli::FileRead::failed:
        break;
    }
    *reason = std::strerror(file.error);
    return false;
}

// A directory's files sorted by name (not those whose name starts with a
// dot, nor the directories in it); false with its line when it cannot be
// listed or has none.
bool list_directory(const std::string& name, std::vector<std::string>* files) {
    std::error_code error;
    fs::directory_iterator listing(name, error);
    for (; !error && listing != fs::directory_iterator(); listing.increment(error)) {
        const fs::path& path = listing->path();
        std::error_code kind_error;
        if (path.filename().string().front() == '.' || listing->is_directory(kind_error)) continue;
        files->push_back(path.string());
    }
    if (error || files->empty()) {
        say(name + ": " + (error ? error.message() : "no pictures in this directory"));
        return false;
    }
    std::sort(files->begin(), files->end());
    return true;
}

// Every file as a scene, a directory as every file in it; a file that
// cannot be read gets its line.
std::vector<Entry> read_all(const Options& options, bool* all_read) {
    std::vector<Entry> entries;
    *all_read = true;
    const auto read_one = [&](const std::string& name) {
        std::vector<uint8_t> bytes;
        std::string reason;
        if (read_file(name, &bytes, &reason)) {
            try {
                scene::Scene scene = opening::read_scene(bytes.data(), bytes.size(), options.reading);
                reason = cli::scene_refusal(scene, options.scene);
                if (reason.empty()) {
                    entries.push_back({name, std::move(scene)});
                    return;
                }
            } catch (const formats::FormatError& error) {
                reason = error.what();
            } catch (const std::bad_alloc&) {
                reason = "not enough memory";
            }
        }
        say(name + ": " + reason);
        *all_read = false;
    };
    for (const std::string& given : options.files) {
        std::error_code error;
        if (!fs::is_directory(given, error)) {
            read_one(given);
            continue;
        }
        std::vector<std::string> inside;
        *all_read = list_directory(given, &inside) && *all_read;
        for (const std::string& name : inside) read_one(name);
    }
    if (options.shuffle) {
        std::shuffle(entries.begin(), entries.end(), std::mt19937_64(std::random_device{}()));
    }
    return entries;
}

// Paths from and to the UTF-8 names the program works with (on Windows a
// path's narrow string is in the system's code page instead).
fs::path path_of(const std::string& name) { return fs::path(std::u8string(name.begin(), name.end())); }

std::string name_of(const fs::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

fs::path program_dir() {
    const char* self = platform_program_path(nullptr);
    return self ? path_of(self).parent_path() : fs::path();
}

// The samples beside the program: the build tree's samples/ when run from
// the build, else the data directory of the installation.
std::vector<std::string> gallery_files(std::string* looked_in) {
    const fs::path dir = program_dir();
    // The installation's data directory as a plain path (/usr/share/tintwave,
    // not /usr/bin/../share/tintwave): the names are printed as they are.
    for (const fs::path& place : {dir / "samples", (dir / ".." / "share" / "tintwave").lexically_normal()}) {
        std::error_code error;
        std::vector<std::string> scenes;
        std::vector<std::string> pictures;
        for (const fs::directory_entry& file : fs::directory_iterator(place, error)) {
            if (!file.is_regular_file(error)) continue;
            const std::string extension = name_of(file.path().extension());
            if (extension == ".bmp") {
                pictures.push_back(name_of(file.path()));
            } else if (std::find(std::begin(SCENE_EXTENSIONS), std::end(SCENE_EXTENSIONS), extension) !=
                       std::end(SCENE_EXTENSIONS)) {
                scenes.push_back(name_of(file.path()));
            }
        }
        if (scenes.empty() && pictures.empty()) continue;
        std::sort(scenes.begin(), scenes.end());
        std::sort(pictures.begin(), pictures.end());
        scenes.insert(scenes.end(), pictures.begin(), pictures.end());
        return scenes;
    }
    *looked_in = name_of(dir / "samples") + " or " + name_of((dir / ".." / "share" / "tintwave").lexically_normal());
    return {};
}

std::string title_of(const Entry& entry) { return name_of(path_of(entry.name).filename()) + " - Tintwave"; }

// Shows the entries until a key, the window, a signal or --seconds ends it.
// False when there is no display to show them on.
bool play(const std::vector<Entry>& entries, const Options& options) {
    std::unique_ptr<Presenter> foreign;
    if (options.foreign) {
        foreign = host_foreign_window_presenter(options.window);
        host_use_presenter(foreign.get());
    }
    if (!host_display_probe()) {
        say(std::string(PROGRAM) + ": no display to show the pictures on here");
        return false;
    }
    Presenter* presenter = host_display_presenter();
    player::SceneScreen screen;
    showing::Showing& showing = screen.showing();
    size_t current = 0;
    const int64_t start = host_now_ns();
    showing.start(options.scene, local_time(), start);
    screen.show(entries[current].scene, start);
    presenter->set_title(title_of(entries[current]));
    if (!host_display_begin(&screen)) {
        const std::string failure = presenter->failure();
        say(std::string(PROGRAM) + ": " + (failure.empty() ? "the display could not show the picture" : failure));
        return false;
    }
    const int64_t end = options.seconds_ns > 0 ? host_now_ns() + options.seconds_ns : INT64_MAX;
    // With --next-after, the moment the next file comes; a file picked by a
    // key gets its whole time too.
    int64_t next_file = options.next_after_ns > 0 ? start + options.next_after_ns : INT64_MAX;
    // A file a key picked says its name on the screen; one that came by
    // --next-after comes quietly, as on an idle screen.
    const auto pick = [&](size_t index, bool by_key = true) {
        current = index;
        const int64_t now = host_now_ns();
        screen.show(entries[current].scene, now);
        presenter->set_title(title_of(entries[current]));
        if (options.next_after_ns > 0) next_file = now + options.next_after_ns;
        if (by_key) showing.say(fs::path(entries[current].name).filename().string(), now);
    };
    bool quit = false;
    while (!quit && !host_stop_requested()) {
        int64_t now = host_now_ns();
        if (now >= end) break;
        if (now >= next_file) {
            // On time, so the files keep their even spacing.
            const int64_t due = next_file;
            pick((current + 1) % entries.size(), false);
            next_file = std::max(due + options.next_after_ns, now + 1);
            now = host_now_ns();
        }
        // The state of this moment (a step that came), presented once a
        // refresh allows it. The next wake is the next step, or the next
        // refresh after the last present if that comes later: steps that
        // come between two refreshes are presented together, as they stand
        // then.
        screen.bring_to(now);
        host_service();
        const int64_t wake = std::max(showing.next_step_ns(now), host_display_ready_ns());
        // A present a fraction of a millisecond late shows the same state.
        host_sleep_until(std::min({end, wake, next_file}), true, false);
        for (int key; !quit && (key = host_take_key()) >= 0;) {
            const int64_t at = host_now_ns();
            const showing::KeyAction action = key == 0 ? showing::scan_key_action(host_take_key())
                                                       : showing::key_action(key);
            const int64_t wall = action == showing::KeyAction::wall_clock ? showing.wall_day_ns(local_time()) : 0;
            if (showing::take_key(action, &showing, at, wall)) {
                continue;
            }
            switch (action) {
                case showing::KeyAction::next:
                    pick((current + 1) % entries.size());
                    break;
                case showing::KeyAction::previous:
                    pick((current + entries.size() - 1) % entries.size());
                    break;
                case showing::KeyAction::pick:
                    if (static_cast<size_t>(showing::key_pick(key)) < entries.size()) {
                        pick(static_cast<size_t>(showing::key_pick(key)));
                    }
                    break;
                case showing::KeyAction::fullscreen:
                    presenter->set_fullscreen(!presenter->fullscreen());
                    break;
                case showing::KeyAction::end:
                    quit = true;
                    break;
                default:
                    break;
            }
        }
    }
    // A window of another program that went away ends the showing as a
    // failure.
    const std::string failure = presenter->failure();
    host_display_end();
    host_use_presenter(nullptr);
    if (!failure.empty()) {
        say(std::string(PROGRAM) + ": " + failure);
        return false;
    }
    return true;
}

int run(int argc, char** argv) {
    Options options;
    bool help = false, version = false;
    if (!parse(argc, argv, &options, &help, &version)) {
        return 1;
    }
    if (help) {
        std::fputs(USAGE, stdout);
        if (host_has_foreign_windows()) std::fputs(USAGE_FOREIGN, stdout);
        std::fputs(USAGE_END, stdout);
        std::fputs(host_has_terminal_display()
                       ? "TINTWAVE_DISPLAY chooses where: fullscreen (default), window, terminal or none.\n"
                       : "TINTWAVE_DISPLAY chooses where: fullscreen (default), window or none.\n",
                   stdout);
        return 0;
    }
    if (version) {
        std::printf("%s\n", cli::version_line(PROGRAM).c_str());
        return 0;
    }
    // The viewer's pictures play at the viewer's pace: its settings file is
    // looked for beside the viewer, in this program's directory.
    const std::string viewer = name_of(program_dir() / "tintwave");
    options.reading.viewer_program_path = viewer.c_str();
    options.reading.extra_ranges = options.scene.ranges;
    if (options.files.empty()) {
        std::string looked_in;
        options.files = gallery_files(&looked_in);
        if (options.files.empty()) {
            say(std::string(PROGRAM) + ": no sample pictures found in " + looked_in);
            return 1;
        }
    }
    bool all_read = true;
    const std::vector<Entry> entries = read_all(options, &all_read);
    if (options.info) {
        const uint64_t seed = options.scene.first_seed(local_time().date);
        for (const Entry& entry : entries) {
            std::vector<std::string> lines = cli::describe_scene(entry.scene);
            if (entry.scene.day) {
                const std::string& name = options.scene.mode;
                const int mode = name.empty() ? -1 : scene::find_mode(*entry.scene.day, name);
                scene::DayPlanner planner(entry.scene.day.get(), seed, mode);
                for (std::string& line : scene::describe_day(entry.scene, planner)) lines.push_back(std::move(line));
            }
            for (size_t k = 0; k < lines.size(); ++k) {
                std::printf("%s%s\n", k == 0 ? (entry.name + ": ").c_str() : "", lines[k].c_str());
            }
        }
        return all_read ? 0 : 1;
    }
    if (entries.empty()) {
        return 1;
    }
    if (!play(entries, options)) {
        return 1;
    }
    return all_read ? 0 : 1;
}

}  // namespace

int host_main(int argc, char** argv) {
    host_install_signal_handlers();
    host_messages_begin(MessageStream::errors);
    const int status = run(argc, argv);
    std::fflush(stdout);
    host_finish_signal();
    host_messages_end(status);
    return status;
}
