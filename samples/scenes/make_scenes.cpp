// SPDX-License-Identifier: MIT
// Draws the sample scenes as IFF files: make_scenes OUTPUT_DIRECTORY
#include <cstdio>
#include <stdexcept>
#include <string>

#include "samples/scenes/scenes.h"

// Draws, encodes and writes one scene at a time, and stops at the first failure with exit code 1,
// leaving the files already written in place. A wrong argument count exits with 2.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_scenes OUTPUT_DIRECTORY\n");
        return 2;
    }
    for (size_t i = 0; i < samples::SCENE_COUNT; ++i) {
        const std::string path = std::string(argv[1]) + "/" + samples::SCENES[i].name + ".lbm";
        // Stays empty on success; write_file's returned message and a caught invalid_argument both
        // end up here.
        std::string why;
        try {
            why = iff::write_file(path, iff::encode(samples::SCENES[i].draw()));
        } catch (const std::invalid_argument& fault) {
            why = fault.what();
        }
        if (!why.empty()) {
            std::fprintf(stderr, "make_scenes: cannot write %s: %s\n", path.c_str(), why.c_str());
            return 1;
        }
    }
    return 0;
}
