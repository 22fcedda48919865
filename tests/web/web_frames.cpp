// SPDX-License-Identifier: MIT
// The program's own frames of a step showing, for the page tests to compare
// the canvas with: the showing runs on the scripted platform with "s"
// pressed steps times and then "x", and the file written holds the screen's
// height (16 bits, little-endian), the number of colour tables, the colour
// index of every screen pixel (640 per row) and every colour table uploaded
// (256 entries of red, green, blue, 0..63).
//
//   web_frames OUTPUT STEPS PROGRAM-ARGUMENTS...
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/showing/scripted_platform.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: web_frames OUTPUT STEPS PROGRAM-ARGUMENTS...\n");
        return 2;
    }
    const int steps = std::atoi(argv[2]);
    scripted::Script script;
    for (int k = 0; k < steps; ++k) {
        script.keys.push_back({0, 's'});
    }
    script.keys.push_back({0, 'x'});
    scripted::reset(script);
    const std::vector<std::string> arguments(argv + 3, argv + argc);
    const scripted::Outcome outcome = scripted::run(arguments);
    int height = 0;
    for (const scripted::Call& call : scripted::calls_named("vbe_set_mode")) {
        height = call.args[0] == 0x101 ? 480 : 400;
    }
    const auto tables = scripted::uploads();
    if (outcome.exited || height == 0 || tables.empty()) {
        std::fprintf(stderr, "web_frames: no showing: %s\n", outcome.out.c_str());
        return 1;
    }
    FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        return 1;
    }
    const unsigned char header[4] = {static_cast<unsigned char>(height & 0xFF),
                                     static_cast<unsigned char>(height >> 8),
                                     static_cast<unsigned char>(tables.size() & 0xFF),
                                     static_cast<unsigned char>(tables.size() >> 8)};
    std::fwrite(header, 1, sizeof header, out);
    std::fwrite(scripted::vram(), 1, static_cast<size_t>(640) * height, out);
    for (const auto& table : tables) {
        std::fwrite(table.data(), 1, table.size(), out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
