// SPDX-License-Identifier: MIT
// Animated WebP through libwebp's animation encoder, lossless.
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <map>

#include "tools/export/encoders.h"

namespace exporter {

namespace {
// Encodes every state of a cycle as a full-colour picture with a start time in milliseconds, lets
// libwebp assemble the animation in memory, and writes it to the file in one go. One picture
// buffer serves all states, and each screen is scaled once and then only recoloured.
constexpr int64_t MILLISECOND_NS = 1000000;
}

Written write_webp(const Cycle& cycle, const Geometry& geometry, FILE* out, const Progress& progress) {
    Written result;
    int width = 0, height = 0;
    output_size(cycle, geometry, &width, &height);

    WebPAnimEncoderOptions options;
    WebPConfig config;
    // Both calls fill in defaults, so the settings below have to come after them.
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config)) {
        result.error = "libwebp version mismatch";
        return result;
    }
    options.anim_params.loop_count = 0;  // for ever
    options.allow_mixed = 0;
    config.lossless = 1;
    config.exact = 1;
    config.quality = 50;
    config.method = 2;
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
    if (!encoder) {
        result.error = "cannot start the WebP encoder";
        return result;
    }

    const std::vector<int64_t> starts = rounded_starts(cycle.states, MILLISECOND_NS);
    std::map<size_t, Image> images;
    bool ok = true;
    WebPPicture picture;
    ok = WebPPictureInit(&picture) != 0;
    // Has to be set, with the size, before WebPPictureAlloc, which picks the kind and size of
    // buffer from these fields.
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    ok = ok && WebPPictureAlloc(&picture);
    for (size_t s = 0; ok && s < cycle.states.size(); ++s) {
        const State& state = cycle.states[s];
        auto found = images.find(state.screen);
        if (found == images.end()) {
            found = images.emplace(state.screen, scaled_screen(cycle, state.screen, geometry)).first;
        }
        const Image& image = found->second;
        const std::array<Rgb, 256> colours = colours_of(state);
        uint32_t argb[256];
        for (int i = 0; i < 256; ++i) {
            // Opaque alpha on top, then red, green and blue: (0x12, 0x34, 0x56) becomes
            // 0xFF123456.
            argb[i] = 0xFF000000u | static_cast<uint32_t>(colours[i][0]) << 16 |
                      static_cast<uint32_t>(colours[i][1]) << 8 | colours[i][2];
        }
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = image.indices.data() + static_cast<size_t>(y) * width;
            // argb_stride counts pixels, not bytes, and can be larger than the width.
            uint32_t* row = picture.argb + static_cast<size_t>(y) * picture.argb_stride;
            for (int x = 0; x < width; ++x) row[x] = argb[in[x]];
        }
        // Only the start is given; a frame lasts until the next one's start.
        ok = WebPAnimEncoderAdd(encoder, &picture, static_cast<int>(starts[s]), &config) != 0;
        if (progress) progress(s + 1, cycle.states.size());
    }
    WebPPictureFree(&picture);
    WebPData data;
    WebPDataInit(&data);
    // The call without a picture marks the end of the last state, which would otherwise have no
    // set duration.
    ok = ok && WebPAnimEncoderAdd(encoder, nullptr, static_cast<int>(starts.back()), nullptr) &&
         WebPAnimEncoderAssemble(encoder, &data);
    if (!ok) {
        // The text lives in the encoder, so it is read before the encoder is deleted.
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
    result.ok = std::fwrite(data.bytes, 1, data.size, out) == data.size;
    WebPDataClear(&data);
    return result;
}

}  // namespace exporter
