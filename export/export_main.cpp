// SPDX-License-Identifier: MIT
// tintwave-export: a picture's animation, exactly as it is shown, written as
// GIF, WebP, PNG, MP4 or WebM, looping without a seam wherever it can.
//
// The viewer's own picture is shown by the viewer's own run: its command
// line, loader and loop run a `-1` showing on the emulated adapter under a
// virtual clock, and every colour-table upload is recorded with its time.
// Every other file is read as a scene, as the player opens it, and stepped
// by the scene module at exact times on the file's grid.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/platform.h"
#include "base/run.h"
#include "cli/conventions.h"
#include "cli/options.h"
#include "cli/scene_options.h"
#include "cli/whole_file.h"
#include "formats/source_image.h"
#include "opening/opening.h"
#include "platform/host/host.h"
#include "scene/day.h"
#include "export/encoders.h"
#include "export/recording.h"
#include "export/scene_frames.h"

namespace {

using namespace exporter;
using scene::Fraction;

enum class Format { gif, webp, png, mp4, webm };

// Which kind of input an option belongs to.
enum class For { viewer, scene };

struct Settings {
    std::vector<std::string> viewer_letters;  // passed on as given
    Geometry geometry;
    long frame = 0;
    bool frame_given = false;
    // The scene options (--blend, --speed, --range and the time of day's),
    // and the export's own settings of a scene (--max-loop, --seconds,
    // --scale).
    cli::SceneOptions options;
    SceneSettings scene;
    int fps = 60;
    bool fps_given = false;
    Fraction at{0, 1};
    bool at_given = false;
    bool loop_options = false;  // --max-loop or --seconds
    bool quiet = false;
    // The options that belong to one kind of input, as given, in order.
    std::vector<std::pair<std::string, For>> kind_options;
    const char* picture = nullptr;
    const char* output = nullptr;
};

// Grid and video rates above this are refused: the list of a long scene's
// frames is made at once, and a WebP file is put together whole in memory.
constexpr int MAX_FPS = 120;
constexpr long MAX_SECONDS = 600;
constexpr int GIF_FPS = 50;  // GIF's shortest delay that browsers honour, 2/100 s
// The largest output: GIF's 16-bit sizes, and what a frame may take.
constexpr int64_t MAX_SIDE = 65535;
constexpr int64_t MAX_PIXELS = int64_t{1} << 26;

void print_usage() {
    std::printf(
        "Usage: tintwave-export [options] PICTURE OUTPUT\n"
        "Writes PICTURE's animation exactly as it is shown, looping without a seam where it can:\n"
        "Tintwave's own pictures as Tintwave shows them, every other file the player\n"
        "opens (IFF ILBM/PBM, Canvas Cycle JSON, GIF, PNG, BMP) as the player shows it.\n"
        "The extension of OUTPUT picks the format:\n"
        "  .gif   animated GIF, loops for ever\n");
    // What this build writes: WebP where it has libwebp, video where the
    // system starts ffmpeg.
    if (writes_webp()) std::printf("  .webp  animated WebP, lossless, loops for ever\n");
    std::printf("  .png   one still frame\n");
    if (host_starts_programs()) {
        std::printf(
            "  .mp4   H.264 video (needs ffmpeg)\n"
            "  .webm  VP9 video (needs ffmpeg)\n");
    }
    std::printf(
        "Options of the viewer, with the same meaning, for Tintwave's pictures:\n"
        "  -b  -c number  -f  -l  -n  -r  -s\n"
        "  --aspect    4:3 as on the monitor: rows repeated, 640 x 400 becomes 640 x 480\n"
        "  --frame K   for .png: the state after K steps (default 0)\n"
        "Options of the player, for every other file:\n"
        "  --blend           colours mix between steps; a frame on every step of the grid\n"
        "  --speed X         X times as fast, 0.125 to 8 (default 1)\n"
        "  --range LOW-HIGH[:STEPS_PER_SECOND][:reverse]\n"
        "                    cycle these entries of a picture without ranges of its own\n"
        "                    (10 steps a second unless given; may be repeated)\n"
        "  --max-loop L      hold one whole period when the scene repeats within L s (default 60;\n"
        "                    above 0, at most 600)\n"
        "  --seconds S       otherwise S seconds (default 10; above 0, at most 600); when given,\n"
        "                    S seconds in any case\n");
    std::printf(host_starts_programs()
                    ? "  --fps N           frames a second of a video (default 60) or of a blend (default 50),\n"
                      "                    1 to 120 (at most 50 for .gif)\n"
                    : "  --fps N           frames a second of a blend (default 50), 1 to 50\n");
    std::printf(
        "For scenes that follow the time of day (worlds and Living Worlds Maker files):\n"
        "  --time HH:MM[:SS]  the time of day of the first frame (default: the local time)\n"
        "  --day-length D    a whole day in D seconds, 1 to 86400 (default 86400); without\n"
        "                    --seconds the file covers one whole day\n"
        "  --seed N          the day's plan from seed N (default: from the local date)\n"
        "  --mode NAME       hold the mode NAME all day\n"
        "  --at T            for .png: the state at T seconds (default 0)\n"
        "For both:\n"
        "  --scale N   every pixel N x N, N = 1..8 (default 1)\n"
        "  --quiet     no progress, notes or result line; errors only\n"
        "  --help      this text\n"
        "  --version   the program's name and version\n");
}

constexpr char PROGRAM[] = "tintwave-export";

// Ends the run with the line on standard error, as it is.
[[noreturn]] void end_with(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    exit_run(1);
}

// Ends the run with the program's line: "tintwave-export: reason".
[[noreturn]] void fail(const std::string& reason) { end_with(std::string(PROGRAM) + ": " + reason); }

// The limits of the decimal values: below 10^13 as digits, six places.
constexpr cli::DecimalLimits DECIMAL_LIMITS{13, 6};

// A decimal number of seconds, kept exactly, from low to high.
bool parse_decimal(const char* text, const Fraction& low, const Fraction& high, Fraction* value) {
    if (!cli::parse_decimal(text, DECIMAL_LIMITS, value)) return false;
    return low <= *value && *value <= high;
}

// The value of an option, or the line that says it is missing.
const char* value_of(const char* option, const char* text) {
    if (!text) fail(std::string(option) + " needs a value");
    return text;
}

// The line that refuses an option's value: "--fps takes WHAT, not TEXT".
[[noreturn]] void refuse_value(const char* option, const char* takes, const char* text) {
    fail(std::string(option) + " takes " + takes + ", not " + text);
}

// A whole number option's value from low to high.
long whole_value(const char* option, const char* text, long low, long high, const char* takes) {
    text = value_of(option, text);
    uint64_t value = 0;
    if (!cli::parse_whole(text, static_cast<uint64_t>(low), static_cast<uint64_t>(high), &value)) {
        refuse_value(option, takes, text);
    }
    return static_cast<long>(value);
}

Settings parse_arguments(int argc, char** argv) {
    Settings settings;
    std::vector<const char*> names;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        auto long_value = [&](const char* option) -> const char* {
            const std::string prefix = std::string(option) + "=";
            if (argument.rfind(prefix, 0) == 0) return argv[i] + prefix.size();
            if (i + 1 < argc) return argv[++i];
            return nullptr;
        };
        auto is = [&](const char* option) {
            return argument == option || argument.rfind(std::string(option) + "=", 0) == 0;
        };
        auto belongs = [&](For kind) { settings.kind_options.emplace_back(argument, kind); };
        std::string error;
        switch (cli::read_scene_option(argc, argv, &i, &settings.options, &error)) {
        case cli::OptionRead::read:
            belongs(For::scene);
            continue;
        case cli::OptionRead::refused:
            fail(error);
        case cli::OptionRead::other:
            break;
        }
        if (argument == "--help") {
            print_usage();
            std::exit(0);
        } else if (argument == "--version") {
            std::printf("%s\n", cli::version_line(PROGRAM).c_str());
            std::exit(0);
        } else if (argument == "--aspect") {
            settings.geometry.aspect = true;
            belongs(For::viewer);
        } else if (argument == "--quiet") {
            settings.quiet = true;
        } else if (is("--scale")) {
            const int scale =
                static_cast<int>(whole_value("--scale", long_value("--scale"), 1, 8, "a whole number from 1 to 8"));
            settings.geometry.scale = scale;
            settings.scene.scale = scale;
        } else if (is("--frame")) {
            belongs(For::viewer);
            settings.frame = whole_value("--frame", long_value("--frame"), 0, 1000000000,
                                         "a whole number of steps from 0 to 1000000000");
            settings.frame_given = true;
        } else if (is("--max-loop")) {
            belongs(For::scene);
            const char* text = value_of("--max-loop", long_value("--max-loop"));
            if (!parse_decimal(text, Fraction{1, 1000000}, Fraction{MAX_SECONDS, 1}, &settings.scene.max_loop) ||
                settings.scene.max_loop.num == 0) {
                refuse_value("--max-loop", "a number of seconds above 0 up to 600", text);
            }
            settings.loop_options = true;
        } else if (is("--seconds")) {
            belongs(For::scene);
            const char* text = value_of("--seconds", long_value("--seconds"));
            if (!parse_decimal(text, Fraction{1, 1000000}, Fraction{MAX_SECONDS, 1}, &settings.scene.seconds)) {
                refuse_value("--seconds", "a number of seconds above 0 up to 600", text);
            }
            settings.scene.seconds_given = true;
            settings.loop_options = true;
        } else if (is("--fps")) {
            belongs(For::scene);
            settings.fps =
                static_cast<int>(whole_value("--fps", long_value("--fps"), 1, MAX_FPS, "a whole number from 1 to 120"));
            settings.fps_given = true;
        } else if (is("--at")) {
            belongs(For::scene);
            const char* text = value_of("--at", long_value("--at"));
            if (!parse_decimal(text, Fraction{0, 1}, Fraction{1000000000, 1}, &settings.at)) {
                refuse_value("--at", "a number of seconds from 0 to 1000000000", text);
            }
            settings.at_given = true;
        } else if (argument.size() >= 2 && argument[0] == '-' && argument[1] != '-' &&
                   std::strchr("bclnrfs", argument[1])) {
            // The viewer's letters, read by the viewer's own parser.
            belongs(For::viewer);
            settings.viewer_letters.push_back(argument);
            if (argument == "-c" && i + 1 < argc) settings.viewer_letters.push_back(argv[++i]);
        } else if (argument.size() >= 2 && argument[0] == '-') {
            end_with(cli::unknown_option_line(PROGRAM, argument));
        } else {
            names.push_back(argv[i]);
        }
    }
    if (names.size() != 2) {
        end_with("Usage: tintwave-export [options] PICTURE OUTPUT (--help lists the options)");
    }
    settings.picture = names[0];
    settings.output = names[1];
    return settings;
}

Format format_of(const char* name) {
    const char* dot = std::strrchr(name, '.');
    std::string extension = dot && !std::strchr(dot, '/') ? dot + 1 : "";
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "gif") return Format::gif;
    if (extension == "webp") return Format::webp;
    if (extension == "png") return Format::png;
    if (extension == "mp4") return Format::mp4;
    if (extension == "webm") return Format::webm;
    fail(std::string("unknown output format: ") + name + " (known: .gif, .webp, .png, .mp4, .webm)");
}

bool is_video(Format format) { return format == Format::mp4 || format == Format::webm; }

// The options that go with one output format only.
void check_options_for(const Settings& settings, Format format) {
    if (settings.frame_given && format != Format::png) fail("--frame is only for .png output");
    if (settings.at_given && format != Format::png) fail("--at is only for .png output");
    if (settings.loop_options && format == Format::png) {
        fail("--max-loop and --seconds are not for .png output (--at picks its moment)");
    }
    if (settings.fps_given && !is_video(format) && !(settings.options.blend && format != Format::png)) {
        fail("--fps is only for video and, with --blend, for .gif and .webp");
    }
    if (settings.fps_given && format == Format::gif && settings.fps > GIF_FPS) {
        fail("--fps takes at most 50 for .gif (browsers play shorter delays at 1/10 s), not " +
             std::to_string(settings.fps));
    }
}

// Frames done of the total, on a terminal's standard error.
struct ProgressBar {
    bool shown = false;
    void operator()(size_t done, size_t total) {
        constexpr size_t WIDTH = 40;
        const size_t filled = total ? done * WIDTH / total : WIDTH;
        std::fprintf(stderr, "\r[%s%s] %zu/%zu frames", std::string(filled, '#').c_str(),
                     std::string(WIDTH - filled, '.').c_str(), done, total);
        std::fflush(stderr);
        shown = true;
    }
    void clear() {
        if (shown) std::fprintf(stderr, "\r%*s\r", 70, "");
    }
};

// A terminating signal ended the recorded showing: the output goes, and the
// process ends by that signal.
[[noreturn]] void end_by_signal(FILE* out, const char* name) {
    set_pending_output(nullptr, nullptr);
    std::fclose(out);
    std::remove(name);
    host_finish_signal();
    std::exit(1);
}

// The whole input file, or false when it cannot be opened or read (the
// viewer's loader then says so in its words). Of a file too large to be a
// scene only the first bytes are read.
bool read_input(const char* name, std::vector<uint8_t>* bytes, bool* too_large) {
    constexpr size_t HEAD = 64;
    cli::WholeFile file = cli::read_whole_file(name, HEAD);
    *too_large = file.result == cli::FileRead::too_large;
    if (file.result != cli::FileRead::read && !*too_large) return false;
    *bytes = std::move(file.bytes);
    return true;
}

// Whether the file goes the viewer's way: a file that cannot be read (the
// viewer's loader says so in its words), the viewer's own picture (the
// scene reader's test: what the viewer's loader takes), and a BMP file the
// scene reader refuses, which the loader refuses as it always has ("File
// too short", "File too long", "Invalid input file").
bool goes_to_viewer(const std::vector<uint8_t>& bytes, bool readable, bool too_large) {
    if (!readable) return true;
    const char* kind = formats::sniff_format(bytes.data(), bytes.size());
    const bool bmp = kind && std::strcmp(kind, "bmp") == 0;
    if (too_large) return bmp;
    scene::Scene picture;
    if (opening::read_viewer_picture(bytes.data(), bytes.size(), nullptr, &picture)) return true;
    if (!bmp) return false;
    try {
        opening::read_scene(bytes.data(), bytes.size(), opening::SceneOptions{});
    } catch (const formats::FormatError&) {
        return true;
    }
    return false;
}

// Refuses the first option, in command-line order, that belongs to the
// other kind of input.
void refuse_options_not_for(const Settings& settings, For kind) {
    for (const auto& [argument, belongs] : settings.kind_options) {
        if (belongs == kind) continue;
        fail(argument + (belongs == For::viewer ? " is only for Tintwave's pictures (" : " is not for Tintwave's pictures (") +
             settings.picture + (belongs == For::viewer ? " is not one)" : " is one)"));
    }
}

Progress progress_for(const Settings& settings, ProgressBar* bar) {
    if (settings.quiet || !host_is_terminal(stderr)) return {};
    return [bar](size_t done, size_t total) { (*bar)(done, total); };
}

Written encode(const Animation& animation, Format format, size_t png_frame, const std::string& ffmpeg, FILE* out,
               const Progress& progress) {
    switch (format) {
        case Format::gif: return write_gif(animation, out, progress);
        case Format::webp: return write_webp(animation, out, progress);
        case Format::png: return write_png(animation, png_frame, out);
        case Format::mp4:
        case Format::webm:
            return write_video(animation, format == Format::mp4 ? VideoKind::mp4 : VideoKind::webm, ffmpeg, out,
                               progress);
    }
    return {};
}

void note(const Settings& settings, const std::string& text) {
    if (!settings.quiet) std::fprintf(stderr, "Note: %s\n", text.c_str());
}

// The local wall clock, as the platform reads it.
showing::LocalTime local_time() {
    showing::LocalTime local;
    host_local_time(&local.day_ns, &local.date);
    return local;
}

// The viewer's own run says what is wrong with a picture or an option in
// its words on standard output, as the viewer does; for this tool that is an
// error, so the run's standard output is standard error while it records.
Cycle record_with_errors_on_stderr(const std::vector<std::string>& viewer) {
    host_output_to_errors_begin();
    Cycle cycle = record_cycle(viewer);
    host_output_to_errors_end();
    return cycle;
}

// The viewer's picture, recorded from the viewer's own showing.
Animation viewer_animation(const Settings& settings, const char* program, bool readable) {
    // A file that cannot be read is the viewer's to refuse, whatever the
    // options.
    if (readable) refuse_options_not_for(settings, For::viewer);
    std::vector<std::string> viewer = {program, "-1"};
    viewer.insert(viewer.end(), settings.viewer_letters.begin(), settings.viewer_letters.end());
    viewer.push_back(settings.picture);
    const Cycle cycle = record_with_errors_on_stderr(viewer);
    if (host_stop_signal() != 0) return {};
    if (cycle.states.empty()) fail(std::string(settings.picture) + ": nothing was shown");
    if (cycle.still) note(settings, "nothing in this picture moves (cycle start 0, 255 or 256): one still frame");
    return animation_of_cycle(cycle, settings.geometry);
}

// The frames' grid for a format: GIF and WebP frames on a grid of 1/50 s,
// the shortest delay browsers honour in a GIF; a video's and a blend's at
// their frame rate; and the unit the file counts time in.
struct Grid {
    Fraction step;
    Fraction unit;
    int64_t min_units;
};

Grid grid_for(const Settings& settings, Format format) {
    const bool video = is_video(format);
    const int grid_fps = video || settings.fps_given ? settings.fps : GIF_FPS;
    const Fraction step{1, grid_fps};
    return {step, video ? step : format == Format::gif ? Fraction{1, 100} : Fraction{1, 1000},
            format == Format::gif ? 2 : 1};
}

// A scene that follows the time of day: from the time given (or the local
// time), its day moving a whole day in --day-length seconds.
Animation day_animation_for(const Settings& settings, const SceneSettings& day, const scene::Scene& scene,
                            Format format) {
    const int mode = day.mode.empty() ? -1 : scene::find_mode(*scene.day, day.mode);
    scene::DayPlanner planner(scene.day.get(), day.seed, mode);
    if (settings.options.time_of_day < 0) {
        note(settings, "the day starts at " + scene::clock_text(scene::floor_of(day.day_start)) +
                           ", the local time (--time sets another)");
    }
    if (format == Format::png) return day_frame_at(scene, planner, day, settings.at);
    if (day.day_length_given && !day.seconds_given && day.day_length > MAX_SECONDS) {
        fail("a whole day of " + std::to_string(day.day_length) + " s is longer than a file may cover (" +
             std::to_string(MAX_SECONDS) + " s): give --seconds");
    }
    const Span span = day_span(scene, planner, day);
    if (span.still) note(settings, "nothing in this picture moves (no range of colours cycles): one still frame");
    if (!span.note.empty()) note(settings, span.note);
    const Grid grid = grid_for(settings, format);
    return day_animation(scene, planner, day, span, grid.step, grid.unit, grid.min_units);
}

// Any other file, read as the player reads it and stepped by the scene
// module.
Animation scene_animation_for(const Settings& settings, const std::vector<uint8_t>& bytes, Format format,
                              const std::string& viewer_path) {
    refuse_options_not_for(settings, For::scene);
    opening::SceneOptions reading;
    reading.extra_ranges = settings.options.ranges;
    reading.viewer_program_path = viewer_path.c_str();
    scene::Scene scene;
    try {
        scene = opening::read_scene(bytes.data(), bytes.size(), reading);
    } catch (const formats::FormatError& error) {
        fail(std::string(settings.picture) + ": " + error.what());
    }
    const std::string refusal = cli::scene_refusal(scene, settings.options);
    if (!refusal.empty()) fail(std::string(settings.picture) + ": " + refusal);
    if (!settings.options.ranges.empty()) {
        for (const scene::Range& range : scene.ranges) {
            if (range.origin != "--range") {
                note(settings, "the file has colour cycling of its own; --range is not used");
                break;
            }
        }
    }
    int64_t width = 0, height = 0;
    scene_size(scene, settings.scene.scale, &width, &height);
    if (width > MAX_SIDE || height > MAX_SIDE || width * height > MAX_PIXELS) {
        fail("the frames would be " + std::to_string(width) + " x " + std::to_string(height) +
             ": at most 65535 pixels a side and 64 Mi pixels in all");
    }
    const SceneSettings shown = with_scene_options(settings.scene, settings.options, local_time());
    if (scene.day) return day_animation_for(settings, shown, scene, format);
    if (settings.options.day_options_given()) {
        note(settings, "the file does not follow the time of day; --time, --day-length, --seed and --mode are not used");
    }
    if (format == Format::png) return scene_frame_at(scene, shown, settings.at);

    const Span span = file_span(scene, shown);
    if (span.still) note(settings, "nothing in this picture moves (no range of colours cycles): one still frame");
    if (!span.note.empty()) note(settings, span.note);
    const Grid grid = grid_for(settings, format);
    return scene_animation(scene, shown, span, grid.step, grid.unit, grid.min_units);
}

}  // namespace

int host_main(int argc, char** argv) {
    // A dead ffmpeg must show as a failed write to its pipe.
    host_survive_file_size_limit();
    host_survive_broken_pipe();
    host_install_signal_handlers();

    if (argc <= 1) {
        print_usage();
        return 0;
    }
    const Settings settings = parse_arguments(argc, argv);
    const Format format = format_of(settings.output);
    check_options_for(settings, format);
    std::string ffmpeg;
    if (is_video(format)) {
        switch (find_ffmpeg(&ffmpeg)) {
        case ProgramSearch::found:
            break;
        case ProgramSearch::missing:
            fail("ffmpeg not found: install it to write .mp4 or .webm files");
        case ProgramSearch::not_here:
            fail(".mp4 and .webm files are not written on this system, only on Linux");
        }
    }
    if (format == Format::webp && !writes_webp()) fail(".webp files are not written on this system, only on Linux");

    // Created the way the viewer's -w creates its copy; every early end
    // from here on removes it.
    int16_t taken = 0;
    FILE* out = create_new_file(settings.output, &taken);
    if (!out) {
        fail(taken ? std::string(settings.output) + ": the file already exists"
                   : std::string("cannot create ") + settings.output);
    }
    set_pending_output(settings.output, out);

    // The viewer's settings file is read, the one beside the viewer
    // installed with this program: tintwave.ini next to tintwave-export.
    std::string viewer_path = platform_program_path(argv[0]);
    const size_t slash = viewer_path.rfind('/');
    viewer_path = (slash == std::string::npos ? std::string() : viewer_path.substr(0, slash + 1)) + "tintwave";
    host_use_program_path(viewer_path.c_str());

    // The viewer's picture, or a scene, by its content.
    std::vector<uint8_t> bytes;
    bool too_large = false;
    const bool readable = read_input(settings.picture, &bytes, &too_large);
    const bool viewer = goes_to_viewer(bytes, readable, too_large);
    if (!viewer && too_large) fail(std::string(settings.picture) + ": the file is too large (over 64 MiB)");
    const Animation animation = viewer ? viewer_animation(settings, argv[0], readable)
                                       : scene_animation_for(settings, bytes, format, viewer_path);
    if (host_stop_signal() != 0) end_by_signal(out, settings.output);

    ProgressBar bar;
    const Written written = encode(animation, format, static_cast<size_t>(settings.frame), ffmpeg, out,
                                   progress_for(settings, &bar));
    bar.clear();
    if (host_stop_signal() != 0) end_by_signal(out, settings.output);
    if (!written.ok && !written.error.empty()) {
        fail(std::string(settings.output) + ": encoding failed: " + written.error);
    }

    // Complete only once flushed and closed.
    bool ok = written.ok && std::fflush(out) == 0;
    int error = ok ? 0 : errno;
    int64_t size = 0;
    ok = ok && host_file_size(out, &size);
    set_pending_output(nullptr, nullptr);
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        std::remove(settings.output);
        std::fprintf(stderr, "%s: %s: write failed: %s\n", PROGRAM, settings.output, std::strerror(error ? error : EIO));
        return 1;
    }
    if (written.raised_delays) {
        note(settings, "GIF delays under 2/100 s are raised to 2/100 s: browsers play shorter ones at 1/10 s");
    }
    if (!settings.quiet) {
        std::printf("Wrote %s: %zu %s, %d x %d, %lld bytes\n", settings.output, written.frames,
                    written.frames == 1 ? "frame" : "frames",
                    animation.width, animation.height, static_cast<long long>(size));
    }
    return 0;
}
