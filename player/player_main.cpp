// SPDX-License-Identifier: MIT
// tintwave-play: plays colour-cycling pictures on the viewer's displays, each
// at its own size and pixel shape, one after another as the keys choose.
// Messages go to standard error; status 0 after a showing, 1 when a file
// could not be read (the others are still shown) or nothing can be shown.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/platform.h"
#include "cli/options.h"
#include "cli/scene_info.h"
#include "cli/whole_file.h"
#include "formats/source_image.h"
#include "opening/opening.h"
#include "platform/host/host.h"
#include "player/scene_screen.h"
#include "showing/keys.h"

namespace {

namespace fs = std::filesystem;

const char USAGE[] =
    "Usage: tintwave-play [options] [FILE...]\n"
    "Plays colour-cycling pictures: IFF ILBM and PBM with their ranges, JSON scenes,\n"
    "Tintwave's BMP pictures, and any BMP, GIF or PNG. Without a file it plays the samples.\n"
    "Options:\n"
    "  --blend             mix each colour into the next as the colours move\n"
    "  --speed X           play X times as fast, 0.125 to 8 (default 1)\n"
    "  --seconds S         end after S seconds\n"
    "  --range LOW-HIGH[:STEPS_PER_SECOND][:reverse]\n"
    "                      cycle entries LOW..HIGH of a picture that has no ranges\n"
    "                      of its own (10 steps a second by default; repeatable)\n"
    "  --info              print each file's size, colours and ranges, and end\n"
    "  --help              print this text\n"
    "Keys: N or Page Down next file, P or Page Up the one before, 1 to 9 that file,\n"
    "Space pause and go on, B blend on or off, + and - faster and slower,\n"
    "F full screen or window, Q or Esc end.\n"
    "TINTWAVE_DISPLAY chooses where: fullscreen (default), window, terminal or none.\n";

constexpr char PROGRAM[] = "tintwave-play";
constexpr int64_t NS_PER_S = 1000000000;
// What the gallery plays: scenes first, the viewer's BMP pictures after.
const char* const SCENE_EXTENSIONS[] = {".lbm", ".ilbm", ".iff", ".json", ".gif", ".png"};

struct Options {
    bool blend = false;
    scene::Fraction speed{1, 1};
    int64_t seconds_ns = 0;  // 0: no end
    bool info = false;
    opening::SceneOptions scene;
    std::vector<std::string> files;
};

struct Entry {
    std::string name;
    scene::Scene scene;
};

void say(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// The limits of --speed and --seconds: below 10^12 as digits, nine places.
constexpr cli::DecimalLimits DECIMAL_LIMITS{12, 9};

// Parses the command line; on a bad one prints its line and gives false.
bool parse(int argc, char** argv, Options* options, bool* help) {
    for (int k = 1; k < argc; ++k) {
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
        } else if (arg == "--blend") {
            options->blend = true;
        } else if (arg == "--info") {
            options->info = true;
        } else if (arg == "--speed") {
            const char* text = value("--speed");
            if (!text) return false;
            scene::Fraction speed;
            if (!cli::parse_decimal(text, DECIMAL_LIMITS, &speed) || speed < scene::SLOWEST || scene::FASTEST < speed) {
                say(std::string(PROGRAM) + ": --speed takes a number from 0.125 to 8, not " + text);
                return false;
            }
            options->speed = speed;
        } else if (arg == "--seconds") {
            const char* text = value("--seconds");
            if (!text) return false;
            scene::Fraction seconds;
            if (!cli::parse_decimal(text, DECIMAL_LIMITS, &seconds) || seconds.num == 0 || scene::Fraction{1000000, 1} < seconds) {
                say(std::string(PROGRAM) + ": --seconds takes a number of seconds above 0, not " + text);
                return false;
            }
            options->seconds_ns = static_cast<int64_t>(static_cast<__int128>(seconds.num) * NS_PER_S / seconds.den);
            options->seconds_ns = std::max<int64_t>(options->seconds_ns, 1);
        } else if (arg == "--range") {
            const char* text = value("--range");
            if (!text) return false;
            scene::Range range;
            std::string error;
            if (!cli::parse_range_option(text, &range, &error)) {
                say(std::string(PROGRAM) + ": " + error);
                return false;
            }
            options->scene.extra_ranges.push_back(range);
        } else if (arg == "--") {
            for (++k; k < argc; ++k) options->files.push_back(argv[k]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            say(std::string(PROGRAM) + ": unknown option " + arg + " (see --help)");
            return false;
        } else {
            options->files.push_back(arg);
        }
    }
    return true;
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

// Every file as a scene; a file that cannot be read gets its line.
std::vector<Entry> read_all(const Options& options, bool* all_read) {
    std::vector<Entry> entries;
    *all_read = true;
    for (const std::string& name : options.files) {
        std::vector<uint8_t> bytes;
        std::string reason;
        if (read_file(name, &bytes, &reason)) {
            try {
                entries.push_back({name, opening::read_scene(bytes.data(), bytes.size(), options.scene)});
                continue;
            } catch (const formats::FormatError& error) {
                reason = error.what();
            } catch (const std::bad_alloc&) {
                reason = "not enough memory";
            }
        }
        say(name + ": " + reason);
        *all_read = false;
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
    for (const fs::path& place : {dir / "samples", dir / ".." / "share" / "tintwave"}) {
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
    if (!host_display_probe()) {
        say(std::string(PROGRAM) + ": no display to show the pictures on here");
        return false;
    }
    Presenter* presenter = host_display_presenter();
    player::SceneScreen screen;
    showing::Showing& showing = screen.showing();
    showing.set_blend(options.blend);
    size_t current = 0;
    const int64_t start = host_now_ns();
    showing.clock().set_speed(options.speed, start);
    screen.show(entries[current].scene, start);
    presenter->set_title(title_of(entries[current]));
    if (!host_display_begin(&screen)) {
        say(std::string(PROGRAM) + ": the display could not show the picture");
        return false;
    }
    const int64_t end = options.seconds_ns > 0 ? host_now_ns() + options.seconds_ns : INT64_MAX;
    const auto pick = [&](size_t index) {
        current = index;
        screen.show(entries[current].scene, host_now_ns());
        presenter->set_title(title_of(entries[current]));
    };
    bool quit = false;
    while (!quit && !host_stop_requested()) {
        const int64_t now = host_now_ns();
        if (now >= end) break;
        // The state of this moment (a step that came), presented once a
        // refresh allows it. The next wake is the next step, or the next
        // refresh after the last present if that comes later: steps that
        // come between two refreshes are presented together, as they stand
        // then.
        screen.bring_to(now);
        host_service();
        const int64_t wake = std::max(showing.next_step_ns(now), host_display_ready_ns());
        // A present a fraction of a millisecond late shows the same state.
        host_sleep_until(std::min(end, wake), true, false);
        for (int key; !quit && (key = host_take_key()) >= 0;) {
            const int64_t at = host_now_ns();
            const showing::KeyAction action = key == 0 ? showing::scan_key_action(host_take_key())
                                                       : showing::key_action(key);
            if (showing::take_key(action, &showing, at)) {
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
    host_display_end();
    return true;
}

int run(int argc, char** argv) {
    Options options;
    bool help = false;
    if (!parse(argc, argv, &options, &help)) {
        return 1;
    }
    if (help) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    // The viewer's pictures play at the viewer's pace: its settings file is
    // looked for beside the viewer, in this program's directory.
    const std::string viewer = name_of(program_dir() / "tintwave");
    options.scene.viewer_program_path = viewer.c_str();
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
        for (const Entry& entry : entries) {
            const std::vector<std::string> lines = cli::describe_scene(entry.scene);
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

int main(int argc, char** argv) {
    host_install_signal_handlers();
    host_messages_begin(STDERR_FILENO);
    const int status = run(argc, argv);
    std::fflush(stdout);
    host_finish_signal();
    host_messages_end(status);
    return status;
}
