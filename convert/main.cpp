// SPDX-License-Identifier: MIT
// tintwave-convert: brings a picture or a scene into the viewer's layout
// (OUTPUT.bmp), or saves it as an IFF ILBM (OUTPUT.lbm) or a JSON scene
// (OUTPUT.json: Canvas Cycle's scene, a worlds file or a Living Worlds
// Maker file) with its ranges and its day. Every message goes to standard
// error; status 0 after a written file, 1 after any error.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "base/platform.h"
#include "base/run.h"
#include "cli/conventions.h"
#include "cli/options.h"
#include "cli/whole_file.h"
#include "convert/conversion.h"
#include "formats/scene_reader.h"
#include "formats/scene_writer.h"
#include "opening/opening.h"
#include "picture/picture.h"
#include "platform/host/host.h"
#include "scene/day.h"

namespace {

// Runs one conversion: host_main parses the arguments, takes the output's kind from its name,
// reads the input into memory and hands it to one of two paths. convert_to_viewer fits the picture
// to the viewer's layout with at most one range, while save_scene keeps the scene's own shape and
// passes it to a format's writer. A refusal ends the run at once, so later steps rely on what
// earlier ones checked. Both paths write to a newly created file, which stays registered as
// pending until it has been read back and compared.
constexpr char PROGRAM[] = "tintwave-convert";
// Set by host_main before any other function here runs; viewer_path uses it to find this program's
// directory.
const char* argument0 = nullptr;

// Goes to standard output for --help, and to standard error when there are not exactly two names.
const char* const USAGE =
    "Usage: tintwave-convert [options] INPUT OUTPUT\n"
    "Converts a picture or scene (IFF ILBM or PBM, Canvas Cycle JSON, worlds or Maker file, GIF, PNG, BMP)\n"
    "into a Tintwave picture (OUTPUT.bmp), an IFF ILBM (OUTPUT.lbm) or a JSON scene (OUTPUT.json).\n"
    "Options:\n"
    "  --range A-B[:STEPS][:reverse]  cycle entries A..B of the input's palette (instead of the file's\n"
    "               ranges), STEPS a second (10 unless given); repeat it for more ranges in .lbm and .json\n"
    "  --as KIND    a .json output's kind: canvas-cycle, worlds or maker (default: the input's kind,\n"
    "               canvas-cycle for a picture)\n"
    "  --loop       (.bmp) cycle back and forth\n"
    "  --no-loop    (.bmp) cycle continuously (the default)\n"
    "  --reverse    (.bmp) cycle the other way\n"
    "  --help       print this text\n"
    "  --version    print the program's name and version\n";

// Ends the run with the program's line, "tintwave-convert: reason".
[[noreturn]] void refuse(const std::string& reason) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM, reason.c_str());
    exit_run(1);
}

// What the output's name asks for.
enum class Output { viewer_bmp, ilbm, json };

// The kinds of JSON scene.
enum class JsonKind { from_input, canvas_cycle, worlds, maker };

// A --range: entries low..high, and its rate and direction when given.
struct RangeOption {
    int low = 0;
    int high = 0;
    bool reverse = false;
    scene::Fraction rate = scene::make_fraction(10, 1);
    bool rate_given = false;
};

// What parse gathers, before anything is checked against the kind of output. settings serves only
// the viewer's picture, while ranges serves both paths. names points into argv and copies nothing.
struct Options {
    convert::Settings settings;
    bool motion_given = false;  // --loop, --no-loop or --reverse
    // The last motion option given, kept so that save_scene can name it when it refuses.
    std::string motion_option;
    std::vector<RangeOption> ranges;
    JsonKind kind = JsonKind::from_input;
    bool kind_given = false;
    std::vector<const char*> names;
    bool help = false, version = false;
};

// "A-B": two palette indices, whole numbers from 0 to 255; with ':' after
// them, the rate and direction as the scene programs read them.
bool parse_range(const char* text, RangeOption* out, std::string* error) {
    // The form with a colon needs LOW below HIGH. The plain form leaves the order unchecked here,
    // so 47-32 passes and is refused later against the palette, and 5-5 is accepted as a range of
    // one entry.
    if (std::strchr(text, ':')) {
        scene::Range range;
        if (!cli::parse_range_option(text, &range, error)) return false;
        out->low = range.entries.front();
        out->high = range.entries.back();
        out->reverse = range.reverse;
        out->rate = range.rate;
        // The text has already been accepted, so a first part beginning with 'r' can only be the
        // direction: 32-47:reverse leaves rate_given false, while 32-47:12 and 32-47:12:reverse
        // set it.
        out->rate_given = std::strchr(text, ':')[1] != 'r';
        return true;
    }
    const std::string_view whole = text;
    // Split at the first dash, so 32-47-50 leaves "47-50" as the second number, which parse_whole
    // refuses because it takes digits only.
    const size_t dash = whole.find('-');
    uint64_t low = 0;
    uint64_t high = 0;
    if (dash == std::string_view::npos || !cli::parse_whole(whole.substr(0, dash), 0, 255, &low) ||
        !cli::parse_whole(whole.substr(dash + 1), 0, 255, &high)) {
        *error = std::string("--range needs two palette indices from 0 to 255, as in --range 32-47, not ") + text;
        return false;
    }
    out->low = static_cast<int>(low);
    out->high = static_cast<int>(high);
    return true;
}

// Goes through the arguments once, with options and names in any order. Of --loop and --no-loop
// the later wins, --reverse cannot be undone by another option, and --range accumulates. Whether
// an option suits the output is left to the two conversion paths, since the names may come last.
Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "--version") {
            options.help = options.help || arg == "--help";
            options.version = options.version || arg == "--version";
            // --help stops the reading, so nothing after it can be refused. --version reads on, so
            // a later --help still wins and a later bad option still ends the run.
            if (options.help) return options;
        } else if (arg == "--loop" || arg == "--no-loop" || arg == "--reverse") {
            if (arg == "--reverse") {
                options.settings.reverse = true;
            } else {
                options.settings.loop = arg == "--loop";
            }
            options.motion_given = true;
            options.motion_option = arg;
        } else if (arg == "--range" || arg.rfind("--range=", 0) == 0) {
            // The separate form moves i onto the value, so the loop does not meet it again as a
            // name; the joined form skips the 8 characters of "--range=". A missing value is null
            // and is refused with the preset message below, which parse_range replaces when it has
            // a value to quote.
            const char* value = arg == "--range" ? (i + 1 < argc ? argv[++i] : nullptr) : argv[i] + 8;
            RangeOption range;
            std::string error = "--range needs two palette indices from 0 to 255, as in --range 32-47";
            if (!value || !parse_range(value, &range, &error)) {
                refuse(error);
            }
            options.ranges.push_back(range);
        } else if (arg == "--as" || arg.rfind("--as=", 0) == 0) {
            const char* value = arg == "--as" ? (i + 1 < argc ? argv[++i] : nullptr) : argv[i] + 5;
            // A missing and an empty value both become "" and are refused, but only a value that
            // was present is quoted in the message.
            const std::string kind = value ? value : "";
            if (kind == "canvas-cycle") {
                options.kind = JsonKind::canvas_cycle;
            } else if (kind == "worlds") {
                options.kind = JsonKind::worlds;
            } else if (kind == "maker") {
                options.kind = JsonKind::maker;
            } else {
                refuse(std::string("--as takes canvas-cycle, worlds or maker") +
                       (value ? std::string(", not ") + value : ""));
            }
            options.kind_given = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" does not get here and counts as a file name. "--" does, and is refused as
            // unknown, so a name that starts with a dash has to be given as ./-name.
            std::fprintf(stderr, "%s\n", cli::unknown_option_line(PROGRAM, arg).c_str());
            exit_run(1);
        } else {
            options.names.push_back(argv[i]);
        }
    }
    return options;
}

std::vector<uint8_t> read_input(const char* name) {
    // No head is asked for, so nothing is loaded from a file over the limit.
    cli::WholeFile file = cli::read_whole_file(name);
    switch (file.result) {
    case cli::FileRead::read:
        // bytes is a member of a local, which a plain return would copy; the move hands over a
        // buffer of up to 64 MiB instead.
        return std::move(file.bytes);
    case cli::FileRead::not_opened:
        refuse(std::string("cannot open ") + name + ": " + std::strerror(file.error));
    case cli::FileRead::not_regular:
        refuse(std::string("cannot open ") + name + ": not a regular file");
    case cli::FileRead::too_large:
        refuse(std::string(name) + ": the file is too large (over 64 MiB)");
    case cli::FileRead::failed:
    case cli::FileRead::ended_early:
        // Both go on to the shared refusal below, where only a failed read has an errno to print.
        break;
    }
    refuse(std::string("cannot read ") + name +
           (file.result == cli::FileRead::failed ? ": " + std::string(std::strerror(file.error)) : ": it ended early"));
}

// The output's kind by its extension: .lbm, .ilbm and .iff are ILBM, .json
// a JSON scene, and .bmp, any other or none the viewer's picture; a name
// whose extension names another picture or video format would hide what the
// file is.
Output output_kind(const char* name) {
    // The dot is looked for after the last slash only, so out.d/picture has no extension and
    // becomes a viewer's picture.
    const char* slash = std::strrchr(name, '/');
    const char* dot = std::strrchr(slash ? slash + 1 : name, '.');
    if (!dot) return Output::viewer_bmp;
    std::string extension = dot + 1;
    // Lower case makes .JSON and .PNG count like .json and .png. The cast matters because tolower
    // is undefined for negative char values other than EOF.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "lbm" || extension == "ilbm" || extension == "iff") return Output::ilbm;
    if (extension == "json") return Output::json;
    const char* const others[] = {"png", "gif", "pbm", "jpg", "jpeg", "webp", "tif", "tiff", "mp4", "webm", "js"};
    for (const char* other : others) {
        if (extension == other) {
            // Everything before the last dot, directory included: art/sea.png suggests
            // art/sea.bmp, art/sea.lbm and art/sea.json.
            const std::string stem(name, static_cast<size_t>(dot - name));
            refuse(std::string(name) + ": the output is a Tintwave picture, an ILBM or a " +
                   "JSON scene; name it " + stem + ".bmp, " + stem + ".lbm or " + stem + ".json");
        }
    }
    return Output::viewer_bmp;
}

// Writes the bytes into a new file and reads them back from it; any failure
// leaves no file behind.
void write_output(const char* name, const std::vector<uint8_t>& bytes) {
    // Tells a name already in use from any other failure to create the file, so that each gets its
    // own message.
    int16_t taken = 0;
    FILE* output = create_new_file(name, &taken);
    if (!output) {
        refuse(taken ? std::string(name) + ": the file already exists" : std::string("cannot create ") + name);
    }
    // Registered before the first byte is written, so the refusals below need no clean-up of their
    // own.
    set_pending_output(name, output);
    const std::string write_failed = std::string(name) + ": write failed, disk full?";
    // fwrite may leave bytes in the stream's buffer. The sync has to come before the read-back,
    // which opens the file again by name and would otherwise find it short.
    if (std::fwrite(bytes.data(), 1, bytes.size(), output) != bytes.size() || !host_sync_file(output)) {
        refuse(write_failed);
    }
    // The read-back has the same limit as the input, so an output over 64 MiB comes back as
    // too_large and is refused.
    const cli::WholeFile back = cli::read_whole_file(name);
    if (back.result != cli::FileRead::read || back.bytes != bytes) {
        refuse(std::string(name) + " does not read back as it was written");
    }
    // Cleared before fclose, so that no closed stream stays registered. From here a failure has to
    // remove the file itself, as the next lines do.
    set_pending_output(nullptr, nullptr);
    if (std::fclose(output) != 0) {
        std::remove(name);
        refuse(write_failed);
    }
}

// Writes the picture through the viewer's own parameter writer into a new
// file, and reads it back with the viewer's loader. Any failure leaves no
// file behind.
void write_viewer_output(const char* name, const convert::Converted& converted) {
    std::vector<uint8_t> file = convert::viewer_file(converted);
    int16_t taken = 0;
    FILE* output = create_new_file(name, &taken);
    if (!output) {
        refuse(taken ? std::string(name) + ": the file already exists" : std::string("cannot create ") + name);
    }
    set_pending_output(name, output);
    const std::string write_failed = std::string(name) + ": write failed, disk full?";
    // The parameter writer reads from a stream, so the bytes are offered as one. The stream works
    // on file's own buffer, which must not be resized until the stream is closed.
    FILE* source = fmemopen(file.data(), file.size(), "rb");
    if (!source) {
        refuse("out of memory");
    }
    // The casts lose nothing: convert_picture gives a cycle start from 0 to 255 and a loop mode of
    // 0 or 1.
    const int16_t written =
        write_parameter_file(source, output, static_cast<int16_t>(converted.cycle_start),
                             static_cast<int16_t>(converted.loop_mode), 0, static_cast<int32_t>(file.size()));
    std::fclose(source);
    if (!written || !host_sync_file(output)) {
        refuse(write_failed);
    }

    RunOptions options;
    set_default_options(&options);
    CycleParams params = {0, 0};
    static DacPalette palette;
    int32_t size = 0;
    FILE* loaded = load_picture(name, &options, &params, &palette, &size);
    // Only the part from PIXEL_DATA_OFFSET on is compared byte by byte, which relies on
    // load_picture leaving its stream at the first pixel. What comes before is checked through the
    // loaded parameters and colours.
    std::vector<uint8_t> rows(file.size() - PIXEL_DATA_OFFSET);
    bool same = std::fread(rows.data(), 1, rows.size(), loaded) == rows.size() &&
                std::equal(rows.begin(), rows.end(), file.begin() + PIXEL_DATA_OFFSET);
    std::fclose(loaded);
    same = same && params.cycle_start == converted.cycle_start && params.loop_mode == converted.loop_mode;
    for (int i = 0; i < 256; ++i) {
        // The loader's palette holds 6-bit levels and the converted one 8-bit components, so two
        // bits are dropped before comparing: 255 becomes 63.
        same = same && palette.entries[i][0] == converted.palette[i].r >> 2 &&
               palette.entries[i][1] == converted.palette[i].g >> 2 &&
               palette.entries[i][2] == converted.palette[i].b >> 2;
    }
    if (!same) {
        refuse(std::string(name) + " does not read back as it was written");
    }
    // As in write_output, the entry is cleared before the close, and a failed close removes the
    // file by hand.
    set_pending_output(nullptr, nullptr);
    if (std::fclose(output) != 0) {
        std::remove(name);
        refuse(write_failed);
    }
}

// The viewer's settings file, for the pace of a viewer's picture that is
// read as a scene: beside the viewer, in this program's directory.
std::string viewer_path() {
    // With no path, or one without a slash, the current directory is used.
    // /opt/bin/tintwave-convert gives /opt/bin/tintwave.
    const char* self = platform_program_path(argument0);
    std::string dir = self ? self : "";
    const size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : dir.substr(0, slash);
    return dir + "/tintwave";
}

// A scene as the converter's picture: its pixels, colours, ranges and shape.
convert::SourceImage image_of(const scene::Scene& scene) {
    convert::SourceImage image;
    image.width = scene.width;
    image.height = scene.height;
    // rgb stays empty, which makes the conversion take these pixels as palette indices and skip
    // the reduction of colours.
    image.pixels = scene.pixels;
    // Only the colours in use are copied, because the conversion takes the palette's size as the
    // bound for ranges: with 16 colours, a range may end at 15 at most.
    image.palette.assign(scene.palette.begin(), scene.palette.begin() + scene.colours);
    image.ranges = scene.ranges;
    image.aspect_x = scene.aspect_x;
    image.aspect_y = scene.aspect_y;
    return image;
}

// The viewer's picture: any picture the readers take, fitted to the
// viewer's layout with the file's largest range or the one --range names.
void convert_to_viewer(const char* input_name, const std::vector<uint8_t>& input, const char* output_name,
                       Options& options) {
    if (options.kind_given) {
        refuse(std::string("--as names the kind of a .json output, and ") + output_name +
               " is a Tintwave picture");
    }
    if (options.ranges.size() > 1) {
        refuse("a Tintwave picture cycles one range; give --range once");
    }
    convert::Settings& settings = options.settings;
    double given_pace = 0;
    if (!options.ranges.empty()) {
        const RangeOption& range = options.ranges[0];
        settings.has_range = true;
        settings.range_low = range.low;
        settings.range_high = range.high;
        // Two reversals cancel out: --reverse together with --range 32-47:10:reverse cycles
        // forward again.
        settings.reverse = settings.reverse != range.reverse;
        // Without a rate this stays 0, and the pace of a range in the file with the same bounds is
        // kept, not the default of 10.
        if (range.rate_given) given_pace = scene::to_double(range.rate);
    }
    convert::Converted converted;
    try {
        // Known picture formats are tried first, then JSON scenes. The failure for neither is
        // thrown, not refused directly, so that the handler below puts the input's name before it.
        if (convert::sniff_format(input.data(), input.size())) {
            converted = convert::convert_picture(convert::read_picture(input.data(), input.size()), settings);
        } else if (!formats::looks_like_json_scene(input.data(), input.size())) {
            convert::fail("not a picture this program reads (IFF ILBM or PBM, Canvas Cycle's JSON, GIF, PNG or BMP)");
        } else {
            const scene::Scene scene = opening::read_scene(input.data(), input.size(), {});
            // The viewer's layout has a single palette, so a day's changing colours have no place
            // in it.
            if (scene.day) {
                convert::fail("a scene that follows the time of day does not fit a Tintwave picture; save it as "
                              "a .json file");
            }
            converted = convert::convert_picture(image_of(scene), settings);
        }
    } catch (const convert::ConvertError& error) {
        refuse(std::string(input_name) + ": " + error.what());
    }
    // Has to follow the conversion, which sets the pace from the file. A still picture, with cycle
    // start 0, keeps a pace of 0, so no line about speed is printed for it.
    if (given_pace > 0 && converted.cycle_start > 0) converted.steps_per_second = given_pace;
    write_viewer_output(output_name, converted);
    // Printed only once the file is written and checked, so a refused run does not show notes
    // about a result that does not exist.
    for (const std::string& note : converted.notes) {
        std::fprintf(stderr, "%s\n", note.c_str());
    }
    // The range fills the top of the table, so its size follows from its start: cycle start 240
    // means 16 colours.
    std::fprintf(stderr, "Wrote file: %s: cycle start %d (%d colours), %s\n", output_name,
                 converted.cycle_start, converted.cycle_start ? 256 - converted.cycle_start : 0,
                 converted.cycle_start == 0 ? "still"
                 : converted.loop_mode    ? "back and forth"
                                          : "continuous");
    if (converted.steps_per_second > 0) {
        std::fprintf(stderr, "cycling at %.1f steps/s; for that pace put %d in tintwave.ini\n",
                     converted.steps_per_second, opening::frame_ms_for_pace(converted.steps_per_second));
    }
}

// Zero takes the plural, as in "0 ranges".
std::string plural(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// An ILBM or a JSON scene: the scene as the player reads it, with --range's
// ranges instead of its own, through the format's writer.
void save_scene(const char* input_name, const std::vector<uint8_t>& input, const char* output_name, Output output,
                const Options& options) {
    // These options only change the viewer's settings, which this path does not use, so they are
    // refused and not silently dropped.
    if (options.motion_given) {
        refuse(options.motion_option + " is for a Tintwave picture (.bmp); give a " +
               "range's direction with --range A-B:STEPS:reverse");
    }
    if (options.kind_given && output != Output::json) {
        refuse(std::string("--as names the kind of a .json output, and ") + output_name +
               " is an ILBM");
    }
    // Kept in a named string because the scene options hold only a pointer to its characters,
    // which must stay valid through read_scene.
    const std::string viewer = viewer_path();
    scene::Scene scene;
    try {
        opening::SceneOptions scene_options;
        scene_options.viewer_program_path = viewer.c_str();
        scene = opening::read_scene(input.data(), input.size(), scene_options);
        if (!options.ranges.empty()) {
            if (scene.day) {
                convert::fail("--range gives a picture its ranges, and this scene's come with its day");
            }
            // The given ranges replace the file's own and are not added to them.
            scene.ranges.clear();
            for (const RangeOption& given : options.ranges) {
                // The order is checked here because the plain A-B form lets 47-32 through. The
                // upper bound is the scene's own count, so 0-31 is refused for 16 colours.
                if (given.low > given.high || given.high >= scene.colours) {
                    convert::fail("--range " + std::to_string(given.low) + "-" + std::to_string(given.high) +
                                  " does not lie in the picture's " + std::to_string(scene.colours) +
                                  "-colour palette");
                }
                scene::Range range = scene::contiguous_range(given.low, given.high);
                range.reverse = given.reverse;
                // With no rate in the option this is the default of 10 steps a second; unlike the
                // viewer's path, the pace of a matching range in the file is not carried over.
                range.rate = given.rate;
                range.origin = "--range";
                scene.ranges.push_back(range);
            }
        }
    } catch (const convert::ConvertError& error) {
        refuse(std::string(input_name) + ": " + error.what());
    }

    JsonKind kind = options.kind;
    if (kind == JsonKind::from_input) {
        // The day is tested first, as the timeline can only be read when there is one. A day with
        // a timeline becomes a worlds file, one without a Maker file.
        kind = !scene.day ? JsonKind::canvas_cycle : scene.day->timeline ? JsonKind::worlds : JsonKind::maker;
    }
    formats::Written written;
    const char* what = output == Output::ilbm          ? "ILBM"
                       : kind == JsonKind::canvas_cycle ? "Canvas Cycle JSON scene"
                       : kind == JsonKind::worlds       ? "worlds file"
                                                        : "Living Worlds Maker file";
    try {
        // Tests in the same order as the choice of what above, so the summary names the writer
        // that ran. For an ILBM the kind has no effect.
        written = output == Output::ilbm          ? formats::write_ilbm(scene)
                  : kind == JsonKind::canvas_cycle ? formats::write_canvas_cycle(scene)
                  : kind == JsonKind::worlds       ? formats::write_worlds(scene)
                                                   : formats::write_maker(scene);
    } catch (const convert::ConvertError& error) {
        // A writer's refusal concerns what the output can hold, so it carries the output's name;
        // no file has been created yet.
        refuse(std::string(output_name) + ": " + error.what());
    }
    write_output(output_name, written.bytes);
    for (const std::string& note : written.notes) {
        std::fprintf(stderr, "%s\n", note.c_str());
    }
    size_t moving = 0;
    // Ranges that do not move are left out of the count, so the summary can show fewer than the
    // scene holds.
    for (const scene::Range& range : scene.ranges) moving += scene::range_moves(range) ? 1 : 0;
    std::string summary = std::string(what) + ", " + std::to_string(scene.width) + " x " +
                          std::to_string(scene.height) + ", " + plural(moving, "range", "ranges");
    // The day's figures are given only for worlds and Maker files. Keys are summed over the modes,
    // and the number of modes is left out when the day has a timeline.
    if (scene.day && output == Output::json && kind != JsonKind::canvas_cycle) {
        size_t keys = 0;
        for (const scene::DayMode& mode : scene.day->modes) keys += mode.keys.size();
        summary += ", " + plural(scene.day->palettes.size(), "palette", "palettes") + ", " +
                   (scene.day->timeline ? "" : plural(scene.day->modes.size(), "mode", "modes") + ", ") +
                   plural(keys, "key", "keys");
    }
    std::fprintf(stderr, "Wrote file: %s: %s\n", output_name, summary.c_str());
}

}  // namespace

int host_main(int argc, char** argv) {
    // Both calls come before any output can exist, so the handling they set up already covers the
    // writing.
    host_survive_file_size_limit();
    host_install_signal_handlers();
    argument0 = argv[0];

    Options options = parse(argc, argv);
    // Tested before --version, so help wins when both are given, and neither needs file names.
    if (options.help) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", cli::version_line(PROGRAM).c_str());
        return 0;
    }
    if (options.names.size() != 2) {
        std::fputs(USAGE, stderr);
        return 1;
    }
    const char* input_name = options.names[0];
    const char* output_name = options.names[1];
    // Settled before the input is read, so a name such as sea.png is refused without opening the
    // input.
    const Output output = output_kind(output_name);
    const std::vector<uint8_t> input = read_input(input_name);
    if (output == Output::viewer_bmp) {
        convert_to_viewer(input_name, input, output_name, options);
    } else {
        save_scene(input_name, input, output_name, output, options);
    }
    return 0;
}
