// SPDX-License-Identifier: MIT
// Writes a test picture: make_fixture OUTPUT [cycle_start [loop_mode [trailing [seed]]]]
#include <cstdio>
#include <cstdlib>

#include "tests/support/fixture.h"

// Turns the optional numeric arguments into fixture options and writes the resulting picture to
// the given path. Omitted arguments keep the defaults of Options. The uint8_t casts keep only the
// low eight bits, so cycle_start 256 becomes 0.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_fixture OUTPUT [cycle_start [loop_mode [trailing [seed]]]]\n");
        return 2;
    }
    fixture::Options options;
    if (argc > 2) options.cycle_start = static_cast<uint8_t>(std::atoi(argv[2]));
    if (argc > 3) options.loop_mode = static_cast<uint8_t>(std::atoi(argv[3]));
    if (argc > 4) options.trailing = static_cast<size_t>(std::atoi(argv[4]));
    if (argc > 5) options.seed = static_cast<uint32_t>(std::atoi(argv[5]));
    fixture::write_file(argv[1], fixture::picture(options));
    return 0;
}
