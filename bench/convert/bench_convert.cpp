// SPDX-License-Identifier: MIT
// Prints how long tintwave-convert takes for the two kinds of picture that
// bound its work: a 320 x 200 ILBM of 32 colours with a cycling range
// (ByteRun1, five planes), and a 1920 x 1080 truecolour PNG of a smooth
// scene with noise, which has to be reduced to 256 colours. Each is timed in
// process (reading, conversion, the viewer's file; the median of several
// runs) and as the whole program, started afresh for every run.
#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "formats/byte_run1.h"
#include "convert/conversion.h"

// Synthesises both pictures in memory, so no sample files are needed, and prints one table row for
// each. measure chains three in-process stages, each fed by the last result of the one before,
// then writes the input into a temporary directory and spawns the converter on it. main creates
// that directory before the first measurement and removes it after the last. The spawned converter
// inherits this process's environment through environ.
extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// Appends the low bytes of value, highest first: 320 in two bytes gives 01 40 hex.
void put_be(Bytes& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void put_chunk(Bytes& out, const char* id, const Bytes& data) {
    out.insert(out.end(), id, id + 4);
    put_be(out, static_cast<uint32_t>(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
    // IFF chunks start on even offsets; the pad byte is not counted in the chunk's own size but
    // does count in the FORM's.
    if (data.size() & 1) {
        out.push_back(0);
    }
}

Bytes make_ilbm() {
    const int width = 320, height = 200, planes = 5;
    Bytes bmhd;
    put_be(bmhd, width, 2);
    put_be(bmhd, height, 2);
    put_be(bmhd, 0, 4);
    // Five planes, no mask, compression 1 (ByteRun1), a pad byte.
    bmhd.insert(bmhd.end(), {planes, 0, 1, 0});
    put_be(bmhd, 0, 2);
    bmhd.insert(bmhd.end(), {10, 11});
    put_be(bmhd, width, 2);
    put_be(bmhd, height, 2);
    Bytes cmap;
    for (int i = 0; i < 32; ++i) {
        cmap.insert(cmap.end(), {static_cast<uint8_t>(i * 8), static_cast<uint8_t>(255 - i * 8), 128});
    }
    Bytes crng;
    put_be(crng, 0, 2);
    put_be(crng, 2185, 2);  // 8 steps a second
    put_be(crng, 1, 2);
    // Colours 8 to 31 cycle, 24 of them.
    crng.insert(crng.end(), {8, 31});
    Bytes body;
    const size_t row_bytes = width / 8;
    std::vector<uint8_t> plane(row_bytes);
    for (int y = 0; y < height; ++y) {
        for (int p = 0; p < planes; ++p) {
            for (size_t x = 0; x < row_bytes * 8; ++x) {
                // On rows not divisible by 3 the last term changes from pixel to pixel, which
                // breaks up the flat stretches. At x = 20, y = 10 the colour is 2 + 2 + 2 = 6,
                // which sets bit 0x08 of byte 2 in planes 1 and 2.
                const int colour = (static_cast<int>(x) / 7 + y / 5 + (y * static_cast<int>(x)) % 3) % 32;
                // The buffer is reused for each plane row, so a byte is cleared at its first
                // pixel.
                if (x % 8 == 0) plane[x / 8] = 0;
                if (colour & (1 << p)) plane[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
            formats::pack_byte_run1(plane.data(), row_bytes, body);
        }
    }
    Bytes form = {'I', 'L', 'B', 'M'};
    put_chunk(form, "BMHD", bmhd);
    put_chunk(form, "CMAP", cmap);
    put_chunk(form, "CRNG", crng);
    put_chunk(form, "BODY", body);
    Bytes file = {'F', 'O', 'R', 'M'};
    put_be(file, static_cast<uint32_t>(form.size()), 4);
    file.insert(file.end(), form.begin(), form.end());
    return file;
}

Bytes make_png() {
    const int width = 1920, height = 1080;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    uint32_t noise = 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A fixed seed and wrapping 32-bit arithmetic give the same picture on every run; the
            // top four bits give n from -8 to 7.
            noise = noise * 1664525u + 1013904223u;
            const int n = static_cast<int>(noise >> 28) - 8;
            uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            // Clamping keeps the cast from wrapping: 254 + 7 = 261 would turn into 5.
            p[0] = static_cast<uint8_t>(std::clamp(x * 255 / width + n, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(y * 255 / height + n, 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp(static_cast<int>(128 + 100 * std::sin(x * 0.01 + y * 0.013)) + n, 0, 255));
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With no buffer libpng only reports the size needed; the second call writes the file and sets
    // size to what it used.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
    Bytes file(size);
    png_image_write_to_memory(&image, file.data(), &size, 0, rgb.data(), 0, nullptr);
    file.resize(size);
    return file;
}

double median_ms(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // With 21 runs this is the eleventh shortest time, so a few slow outliers don't shift it.
    return times[times.size() / 2];
}

void write_file(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void run_program(const std::string& input, const std::string& output) {
    std::remove(output.c_str());
    const char* argv[] = {CONVERT_BINARY, input.c_str(), output.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, CONVERT_BINARY, &actions, nullptr, const_cast<char**>(argv), environ) == 0) {
        int status = 0;
        // Waiting puts the child's whole life inside the timed span and reaps it.
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "tintwave-convert failed on %s\n", input.c_str());
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}

void measure(const char* name, const Bytes& file, int runs, const std::string& dir) {
    convert::SourceImage source;
    convert::Converted converted;
    const double read = median_ms(runs, [&] { source = convert::read_picture(file.data(), file.size()); });
    const double conversion = median_ms(runs, [&] { converted = convert::convert_picture(source, {}); });
    const double layout = median_ms(runs, [&] { (void)convert::viewer_file(converted); });
    const std::string input = dir + "/input";
    const std::string output = dir + "/output.bmp";
    write_file(input, file);
    // Half as many runs, but at least 3: 21 gives 10 and 7 gives 3.
    const double whole = median_ms(std::max(3, runs / 2), [&] { run_program(input, output); });
    std::remove(input.c_str());
    std::remove(output.c_str());
    std::printf("| %s | %zu kB | %.2f ms | %.2f ms | %.2f ms | %.1f ms |\n", name, file.size() / 1024, read,
                conversion, layout, whole);
}

}  // namespace

int main() {
    // A writable array, because mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/bench-convert-XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("mkdtemp");
        return 1;
    }
    std::printf("| input | file | read | convert | viewer file | whole program |\n");
    std::printf("|---|---|---|---|---|---|\n");
    measure("320 x 200 ILBM, 5 planes, ByteRun1", make_ilbm(), 21, dir);
    measure("1920 x 1080 truecolour PNG", make_png(), 7, dir);
    // rmdir removes only an empty directory, so measure must have deleted both its files.
    rmdir(dir);
    return 0;
}
