// SPDX-License-Identifier: MIT
// Writes the sample worlds into the folder given: valley.json (a Living
// Worlds Maker file) and valley_day.json (a worlds file).
#include <cstdio>
#include <string>

#include "samples/worlds/worlds.h"

namespace {

bool write(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_worlds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (!write(folder + "/valley.json", samples::valley_maker_file()) ||
        !write(folder + "/valley_day.json", samples::valley_worlds_file())) {
        std::fprintf(stderr, "make_worlds: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
