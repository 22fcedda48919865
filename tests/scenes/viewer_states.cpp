// SPDX-License-Identifier: MIT
// Records the viewer's own showing of a picture: viewer_states VIEWER_PATH
// PICTURE OUTPUT runs the viewer (its settings file named after
// VIEWER_PATH) through the export tool's recorder and writes what it showed:
// "STATES WIDTH HEIGHT\n", the first screen, then for every state its
// duration in nanoseconds (8 bytes, little-endian) and its 768 DAC bytes.
#include <cstdio>

#include "platform/host/host.h"
#include "export/recording.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: viewer_states VIEWER_PATH PICTURE OUTPUT\n");
        return 2;
    }
    host_use_program_path(argv[1]);
    const exporter::Cycle cycle = exporter::record_cycle({argv[1], "-1", argv[2]});
    FILE* out = std::fopen(argv[3], "wb");
    if (!out || cycle.screens.empty()) {
        return 1;
    }
    std::fprintf(out, "%zu %d %d\n", cycle.states.size(), cycle.width, cycle.height);
    std::fwrite(cycle.screens[cycle.states.front().screen].data(), 1, cycle.screens.front().size(), out);
    for (const exporter::State& state : cycle.states) {
        for (int i = 0; i < 8; ++i) std::fputc(static_cast<int>((state.duration_ns >> (8 * i)) & 0xFF), out);
        std::fwrite(state.dac.data(), 1, state.dac.size(), out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
