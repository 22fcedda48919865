// SPDX-License-Identifier: MIT
// tintwave-convert: brings an IFF ILBM or PBM, GIF, PNG or BMP picture into
// the viewer's layout. Every message goes to standard error; status 0 after
// a written file, 1 after any error.
#include <unistd.h>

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
#include "picture/picture.h"
#include "platform/host/host.h"
#include "convert/conversion.h"

namespace {

const char* const USAGE =
    "Usage: tintwave-convert [options] INPUT OUTPUT.bmp\n"
    "Converts an IFF ILBM or PBM, GIF, PNG or BMP picture into a Tintwave picture.\n"
    "Options:\n"
    "  --range A-B  cycle entries A..B of the input's palette (instead of the file's ranges)\n"
    "  --loop       cycle back and forth\n"
    "  --no-loop    cycle continuously (the default)\n"
    "  --reverse    cycle the other way\n"
    "  --help       print this text\n"
    "  --version    print the program's name and version\n";

constexpr char PROGRAM[] = "tintwave-convert";

// Ends the run with the program's line, "tintwave-convert: reason".
[[noreturn]] void refuse(const std::string& reason) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM, reason.c_str());
    exit_run(1);
}

// "A-B": two palette indices, whole numbers from 0 to 255.
bool parse_range(std::string_view text, convert::Settings& settings) {
    const size_t dash = text.find('-');
    uint64_t low = 0;
    uint64_t high = 0;
    if (dash == std::string_view::npos || !cli::parse_whole(text.substr(0, dash), 0, 255, &low) ||
        !cli::parse_whole(text.substr(dash + 1), 0, 255, &high)) {
        return false;
    }
    settings.has_range = true;
    settings.range_low = static_cast<int>(low);
    settings.range_high = static_cast<int>(high);
    return true;
}

std::vector<uint8_t> read_input(const char* name) {
    cli::WholeFile file = cli::read_whole_file(name);
    switch (file.result) {
    case cli::FileRead::read:
        return std::move(file.bytes);
    case cli::FileRead::not_opened:
        refuse(std::string("cannot open ") + name + ": " + std::strerror(file.error));
    case cli::FileRead::not_regular:
        refuse(std::string("cannot open ") + name + ": not a regular file");
    case cli::FileRead::too_large:
        refuse(std::string(name) + ": the file is too large (over 64 MiB)");
    case cli::FileRead::failed:
    case cli::FileRead::ended_early:
        break;
    }
    refuse(std::string("cannot read ") + name +
           (file.result == cli::FileRead::failed ? ": " + std::string(std::strerror(file.error)) : ": it ended early"));
}

// The output is a Tintwave picture, a BMP file: a name whose extension names
// another picture or video format would hide what the file is.
void check_output_name(const char* name) {
    const char* slash = std::strrchr(name, '/');
    const char* dot = std::strrchr(slash ? slash + 1 : name, '.');
    if (!dot) return;
    std::string extension = dot + 1;
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const char* const others[] = {"png", "gif", "lbm", "ilbm", "iff", "pbm", "jpg", "jpeg", "webp",
                                  "json", "tif", "tiff", "mp4", "webm"};
    for (const char* other : others) {
        if (extension == other) {
            refuse(std::string(name) + ": the output is a BMP file; name it " +
                   std::string(name, static_cast<size_t>(dot - name)) + ".bmp");
        }
    }
}

// Writes the picture through the viewer's own parameter writer into a new
// file, and reads it back with the viewer's loader. Any failure leaves no
// file behind.
void write_output(const char* name, const convert::Converted& converted) {
    std::vector<uint8_t> file = convert::viewer_file(converted);
    int16_t taken = 0;
    FILE* output = create_new_file(name, &taken);
    if (!output) {
        refuse(taken ? std::string(name) + ": the file already exists" : std::string("cannot create ") + name);
    }
    set_pending_output(name, output);
    const std::string write_failed = std::string(name) + ": write failed, disk full?";
    FILE* source = fmemopen(file.data(), file.size(), "rb");
    if (!source) {
        refuse("out of memory");
    }
    const int16_t written =
        write_parameter_file(source, output, static_cast<int16_t>(converted.cycle_start),
                             static_cast<int16_t>(converted.loop_mode), 0, static_cast<int32_t>(file.size()));
    std::fclose(source);
    if (!written || std::fflush(output) != 0 || fsync(fileno(output)) != 0) {
        refuse(write_failed);
    }

    RunOptions options;
    set_default_options(&options);
    CycleParams params = {0, 0};
    static DacPalette palette;
    int32_t size = 0;
    FILE* loaded = load_picture(name, &options, &params, &palette, &size);
    std::vector<uint8_t> rows(file.size() - PIXEL_DATA_OFFSET);
    bool same = std::fread(rows.data(), 1, rows.size(), loaded) == rows.size() &&
                std::equal(rows.begin(), rows.end(), file.begin() + PIXEL_DATA_OFFSET);
    std::fclose(loaded);
    same = same && params.cycle_start == converted.cycle_start && params.loop_mode == converted.loop_mode;
    for (int i = 0; i < 256; ++i) {
        same = same && palette.entries[i][0] == converted.palette[i].r >> 2 &&
               palette.entries[i][1] == converted.palette[i].g >> 2 &&
               palette.entries[i][2] == converted.palette[i].b >> 2;
    }
    if (!same) {
        refuse(std::string(name) + " does not read back as it was written");
    }
    set_pending_output(nullptr, nullptr);
    if (std::fclose(output) != 0) {
        std::remove(name);
        refuse(write_failed);
    }
}

}  // namespace

int host_main(int argc, char** argv) {
    host_survive_file_size_limit();
    host_install_signal_handlers();

    convert::Settings settings;
    std::vector<const char*> names;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("%s\n", cli::version_line(PROGRAM).c_str());
            return 0;
        } else if (arg == "--loop") {
            settings.loop = true;
        } else if (arg == "--no-loop") {
            settings.loop = false;
        } else if (arg == "--reverse") {
            settings.reverse = true;
        } else if (arg == "--range" || arg.rfind("--range=", 0) == 0) {
            const char* value = arg == "--range" ? (i + 1 < argc ? argv[++i] : nullptr) : argv[i] + 8;
            if (!value || !parse_range(value, settings)) {
                refuse(std::string("--range needs two palette indices from 0 to 255, as in --range 32-47") +
                       (value ? std::string(", not ") + value : ""));
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "%s\n", cli::unknown_option_line(PROGRAM, arg).c_str());
            return 1;
        } else {
            names.push_back(argv[i]);
        }
    }
    if (names.size() != 2) {
        std::fputs(USAGE, stderr);
        return 1;
    }
    const char* input_name = names[0];
    const char* output_name = names[1];
    check_output_name(output_name);

    const std::vector<uint8_t> input = read_input(input_name);
    convert::Converted converted;
    try {
        converted = convert::convert_picture(convert::read_picture(input.data(), input.size()), settings);
    } catch (const convert::ConvertError& error) {
        refuse(std::string(input_name) + ": " + error.what());
    }
    write_output(output_name, converted);
    for (const std::string& note : converted.notes) {
        std::fprintf(stderr, "%s\n", note.c_str());
    }
    std::fprintf(stderr, "Wrote file: %s: cycle start %d (%d colours), %s\n", output_name,
                 converted.cycle_start, converted.cycle_start ? 256 - converted.cycle_start : 0,
                 converted.cycle_start == 0 ? "still"
                 : converted.loop_mode    ? "back and forth"
                                          : "continuous");
    if (converted.steps_per_second > 0) {
        std::fprintf(stderr, "cycling at %.1f steps/s; for that pace put %d in tintwave.ini\n",
                     converted.steps_per_second, convert::frame_ms_for_pace(converted.steps_per_second));
    }
    return 0;
}
