// SPDX-License-Identifier: MIT
// What the page's gallery says of a sample beside its picture, read at build
// time by the readers the players use: its size in pixels, how many ranges
// it cycles and whether it follows the time of day. Prints one JSON object,
// {"width":W,"height":H,"ranges":R,"day":true|false}; a file that cannot be
// read gets one line on standard error and status 1.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <vector>

#include "opening/opening.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: gallery_facts FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.eof() && in.fail()) {
        std::fprintf(stderr, "gallery_facts: cannot read %s\n", argv[1]);
        return 1;
    }
    try {
        const scene::Scene scene = opening::read_scene(bytes.data(), bytes.size(), opening::SceneOptions{});
        std::printf("{\"width\":%d,\"height\":%d,\"ranges\":%zu,\"day\":%s}\n", scene.width, scene.height,
                    scene.ranges.size(), scene.day ? "true" : "false");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "gallery_facts: %s: %s\n", argv[1], error.what());
        return 1;
    }
    return 0;
}
