// SPDX-License-Identifier: MIT
// Animated WebP through libwebp's animation encoder, lossless.
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include "export/encoders.h"

namespace exporter {

// Encodes an indexed-colour animation as lossless animated WebP, assembled whole in memory and
// then written to the open stream. Each frame's indices pass through that frame's palette into one
// reused ARGB picture, which goes to the encoder with its start time in milliseconds. A failed
// step clears a shared flag, so the later encoding steps are skipped and cleanup still runs.
bool writes_webp() { return true; }

Written write_webp(const Animation& animation, FILE* out, const Progress& progress) {
    Written result;
    const int width = animation.width;
    const int height = animation.height;

    WebPAnimEncoderOptions options;
    WebPConfig config;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config)) {
        result.error = "libwebp version mismatch";
        return result;
    }
    options.anim_params.loop_count = 0;  // for ever
    options.allow_mixed = 0;
    config.lossless = 1;
    config.exact = 1;
    // In lossless mode quality sets the compression effort, not the loss, so pixels stay exact at
    // 50.
    config.quality = 50;
    config.method = 2;
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
    if (!encoder) {
        result.error = "cannot start the WebP encoder";
        return result;
    }

    // Starts are counted in 1/1000 s, so frames 1/50 s apart get 0, 20, 40.
    const std::vector<int64_t> starts = rounded_starts(animation, scene::Fraction{1, 1000});
    bool ok = true;
    WebPPicture picture;
    ok = WebPPictureInit(&picture) != 0;
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    ok = ok && WebPPictureAlloc(&picture);
    const size_t count = animation.frames.size();
    for (size_t s = 0; ok && s < count; ++s) {
        const Frame& frame = animation.frames[s];
        const std::shared_ptr<Screen> screen = animation.source->screen(s, frame);
        const Image& image = screen->image();
        const scene::Palette colours = animation.source->colours(s, frame);
        uint32_t argb[256];
        for (int i = 0; i < 256; ++i) {
            // Packs opaque ARGB: r 0x12, g 0x34, b 0x56 give 0xFF123456.
            argb[i] = 0xFF000000u | static_cast<uint32_t>(colours[i].r) << 16 |
                      static_cast<uint32_t>(colours[i].g) << 8 | colours[i].b;
        }
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = image.indices.data() + static_cast<size_t>(y) * width;
            // The stride counts pixels, not bytes, and may exceed the width.
            uint32_t* row = picture.argb + static_cast<size_t>(y) * picture.argb_stride;
            for (int x = 0; x < width; ++x) row[x] = argb[in[x]];
        }
        ok = WebPAnimEncoderAdd(encoder, &picture, static_cast<int>(starts[s]), &config) != 0;
        if (progress) progress(s + 1, count);
    }
    WebPPictureFree(&picture);
    WebPData data;
    WebPDataInit(&data);
    // The null frame only carries the end time, which gives the last frame its duration; it must
    // precede assembly.
    ok = ok && WebPAnimEncoderAdd(encoder, nullptr, static_cast<int>(starts.back()), nullptr) &&
         WebPAnimEncoderAssemble(encoder, &data);
    if (!ok) {
        // The message belongs to the encoder, so it is copied before the encoder is deleted.
        const char* why = WebPAnimEncoderGetError(encoder);
        result.error = why && *why ? why : "the WebP encoder failed";
        WebPAnimEncoderDelete(encoder);
        WebPDataClear(&data);
        return result;
    }
    WebPAnimEncoderDelete(encoder);
    // Frames that look like the one before are merged by the encoder; the
    // count is what the file holds.
    if (WebPDemuxer* demuxer = WebPDemux(&data)) {
        result.frames = WebPDemuxGetI(demuxer, WEBP_FF_FRAME_COUNT);
        WebPDemuxDelete(demuxer);
    }
    // A short write leaves error empty, which the caller reports as a write failure.
    result.ok = std::fwrite(data.bytes, 1, data.size, out) == data.size;
    WebPDataClear(&data);
    return result;
}

}  // namespace exporter
