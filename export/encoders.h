// SPDX-License-Identifier: MIT
// The file formats: each writes a whole animation (or one frame of it) into
// an open output stream.
#ifndef TINTWAVE_EXPORT_ENCODERS_H
#define TINTWAVE_EXPORT_ENCODERS_H

#include <cstdio>
#include <string>

#include "export/frames.h"
#include "platform/host/host.h"

namespace exporter {

struct Written {
    bool ok = false;
    size_t frames = 0;     // frames in the file
    std::string error;     // why not, when not ok and not a write failure
    bool raised_delays = false;  // GIF: delays under 2/100 s raised to 2
};

// Each build gives its own: encode_gif.cpp (Linux, on several threads)
// or encode_gif_one_thread.cpp (Windows), both on gif_plan.h.
Written write_gif(const Animation& animation, FILE* out, const Progress& progress);
// Whether this build writes animated WebP (libwebp: Linux's build only;
// encode_webp_none.cpp says no).
bool writes_webp();
Written write_webp(const Animation& animation, FILE* out, const Progress& progress);
// Frame number `frame`, counted round the animation.
Written write_png(const Animation& animation, size_t frame, FILE* out);

enum class VideoKind { mp4, webm };
// ffmpeg, looked for on the search path: *path is where it was found.
ProgramSearch find_ffmpeg(std::string* path);
// ffmpeg writes the file into out, given to it open; raw frames go to it
// through a pipe.
// Every frame is held for the whole frames of 1/rate that start within it.
Written write_video(const Animation& animation, VideoKind kind, const std::string& ffmpeg, FILE* out,
                    const Progress& progress);

}  // namespace exporter

#endif
