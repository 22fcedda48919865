// SPDX-License-Identifier: MIT
// Draws the sample pictures: make_samples OUTPUT_DIRECTORY
#include <cstdio>
#include <memory>
#include <string>

#include "samples/pictures/pictures.h"

// Encodes each picture in the table as a BMP in a directory that must already exist, stopping at
// the first failure and leaving earlier files in place.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_samples OUTPUT_DIRECTORY\n");
        return 2;
    }
    for (size_t i = 0; i < samples::PICTURE_COUNT; ++i) {
        auto canvas = std::make_unique<art::Canvas>();
        samples::PICTURES[i].draw(*canvas);
        const auto bytes = art::encode_bmp(*canvas);
        const std::string path = std::string(argv[1]) + "/" + samples::PICTURES[i].name + ".bmp";
        FILE* file = std::fopen(path.c_str(), "wb");
        // The result of fclose counts too, because buffered bytes may be written only then, so a
        // full disk can first show there.
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
            std::fprintf(stderr, "make_samples: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
