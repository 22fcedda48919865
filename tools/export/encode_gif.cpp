// Animated GIF: one global colour table holds every state, since a state
// only reorders the same 256 colours; each later frame carries just the
// pixels whose colour changed, in their bounding rectangle, with the rest
// transparent.
#include <gif_lib.h>

#include <map>

#include "tools/export/encoders.h"

namespace exporter {

namespace {

// Turns a cycle of palette states into a GIF written through giflib to an open FILE. The
// constructor fixes the global colour table from the first state; write() then plans the frames,
// works out their delays and puts them out in order. Planning has to come first, since it sets the
// picture size and merges states that look alike, on which the delays depend. Scaled screens are
// kept in a cache that planning and writing share.
constexpr int64_t CENTISECOND_NS = 10000000;
constexpr int MIN_DELAY = 2;  // browsers play 0 and 1 as 10

// giflib hands back the FILE given to EGifOpen as UserData. With an element size of 1, fwrite's
// count is the number of bytes, so a short write reaches giflib as a failure.
int write_bytes(GifFileType* gif, const GifByteType* data, int size) {
    return static_cast<int>(std::fwrite(data, 1, static_cast<size_t>(size), static_cast<FILE*>(gif->UserData)));
}

// Packs a colour into one number for the map: (0x12, 0x34, 0x56) becomes 0x123456.
uint32_t key(const Rgb& rgb) { return static_cast<uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]); }

// One frame of the file: the states it stands for and what it carries.
struct Frame {
    size_t state;                  // its first state
    // Merged states are consecutive, so state + states is the first state after this frame.
    size_t states = 1;             // states that look the same, shown as one
    bool full = false;             // the whole picture, with no transparency
    bool local = false;            // own colour table (a colour not in the global one)
    int left = 0, top = 0, right = 0, bottom = 0;  // rectangle, right and bottom exclusive
    // By stored index, not by table entry; filled only for frames that keep the screen of the
    // state before.
    std::array<bool, 256> changed{};
};

class GifWriter {
public:
    // Keeps references to both arguments, which must outlive the writer. The cycle needs at least
    // one state.
    GifWriter(const Cycle& cycle, const Geometry& geometry) : cycle_(cycle), geometry_(geometry) {
        const std::array<Rgb, 256> first = colours_of(cycle.states.front());
        // Runs downwards so that the lowest index wins when a colour occurs twice: if entries 3
        // and 7 are both black, black maps to 3.
        for (int i = 255; i >= 0; --i) {
            global_index_[key(first[i])] = static_cast<uint8_t>(i);
        }
        global_ = first;
    }

    // Meant for one call per writer, as plan() appends to frames_. The caller still has to close
    // out.
    Written write(FILE* out, const Progress& progress) {
        Written result;
        plan();
        std::vector<int64_t> delays = frame_delays(&result.raised_delays);

        int error = 0;
        GifFileType* gif = EGifOpen(out, write_bytes, &error);
        if (!gif) {
            result.error = GifErrorString(error);
            return result;
        }
        // The extensions for looping, delay and transparency belong to GIF89a, and the version has
        // to be set before the screen descriptor writes the header.
        EGifSetGifVersion(gif, true);
        ColorMapObject* map = colour_map(global_);
        bool ok = EGifPutScreenDesc(gif, width_, height_, 8, 0, map) == GIF_OK;
        // giflib keeps its own copy of the table, so this one is freed whether or not the call
        // worked.
        GifFreeMapObject(map);
        if (ok && frames_.size() > 1) {
            // Loops for ever.
            const GifByteType loop[3] = {1, 0, 0};
            ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
                 EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
                 EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
        }
        for (size_t f = 0; ok && f < frames_.size(); ++f) {
            ok = put_frame(gif, frames_[f], delays[f]);
            if (progress) progress(f + 1, frames_.size());
        }
        // Called after a failure too, because it releases giflib's state. It also writes the end
        // of the file, so its own failure spoils the result.
        if (EGifCloseFile(gif, &error) != GIF_OK) {
            ok = false;
        }
        result.ok = ok;
        result.frames = frames_.size();
        return result;
    }

private:
    // Scales a screen on first use only. References stay valid while others are added, since a
    // std::map does not move its elements.
    const Image& screen(size_t index) {
        auto found = images_.find(index);
        if (found == images_.end()) {
            found = images_.emplace(index, scaled_screen(cycle_, index, geometry_)).first;
        }
        return found->second;
    }

    // Which states become frames, and what each frame carries.
    void plan() {
        output_size(cycle_, geometry_, &width_, &height_);
        std::array<Rgb, 256> previous = colours_of(cycle_.states.front());
        Frame first{0};
        first.full = true;
        first.local = !in_global(previous);
        frames_.push_back(first);
        for (size_t s = 1; s < cycle_.states.size(); ++s) {
            const State& state = cycle_.states[s];
            const std::array<Rgb, 256> colours = colours_of(state);
            Frame frame{s};
            frame.local = !in_global(colours);
            const Image& image = screen(state.screen);
            // Stored indices mean something only within one screen, so a new screen is drawn
            // whole. So is a frame with its own colour table.
            if (frame.local || state.screen != cycle_.states[s - 1].screen) {
                frame.full = true;
            } else {
                // Compares with the last frame kept, not with the state just before, which may
                // have been merged away.
                for (int i = 0; i < 256; ++i) frame.changed[i] = colours[i] != previous[i];
                if (!bounding_rectangle(image, &frame)) {
                    // Looks like the frame before: that frame lasts longer.
                    ++frames_.back().states;
                    // Skips the update of previous, so it keeps the colours of the frame that
                    // stays on show.
                    continue;
                }
            }
            if (frame.full) {
                frame.right = image.width;
                frame.bottom = image.height;
            }
            previous = colours;
            frames_.push_back(frame);
        }
        // The first frame was added before the loop, which sizes only the later ones.
        frames_.front().right = width_;
        frames_.front().bottom = height_;
    }

    bool in_global(const std::array<Rgb, 256>& colours) const {
        for (const Rgb& rgb : colours) {
            if (!global_index_.count(key(rgb))) return false;
        }
        return true;
    }

    // Finds the smallest rectangle around all pixels whose index changed. Returns false, leaving
    // the rectangle alone, when the changed indices do not occur in the picture.
    static bool bounding_rectangle(const Image& image, Frame* frame) {
        int left = image.width, top = image.height, right = -1, bottom = -1;
        for (int y = 0; y < image.height; ++y) {
            const uint8_t* row = image.indices.data() + static_cast<size_t>(y) * image.width;
            int first = -1, last = -1;
            for (int x = 0; x < image.width; ++x) {
                if (frame->changed[row[x]]) {
                    if (first < 0) first = x;
                    last = x;
                }
            }
            if (first >= 0) {
                left = std::min(left, first);
                right = std::max(right, last);
                top = std::min(top, y);
                bottom = y;
            }
        }
        if (right < 0) return false;
        frame->left = left;
        frame->top = top;
        // From inclusive to exclusive: changes at (3, 2) and (5, 4) give left 3, top 2, right 6,
        // bottom 5.
        frame->right = right + 1;
        frame->bottom = bottom + 1;
        return true;
    }

    // Delays in 1/100 s, from starts rounded to the nearest 1/100 s.
    std::vector<int64_t> frame_delays(bool* raised) const {
        // Differences of rounded starts keep rounding errors from adding up. The list needs one
        // entry more than there are states, for the end of the last one.
        const std::vector<int64_t> starts = rounded_starts(cycle_.states, CENTISECOND_NS);
        std::vector<int64_t> delays;
        for (size_t f = 0; f < frames_.size(); ++f) {
            const size_t end = frames_[f].state + frames_[f].states;
            int64_t delay = starts[end] - starts[frames_[f].state];
            // Starts of 0, 2, 3 and 5 give delays of 2, 1 and 2; the 1 is raised to 2, which makes
            // the whole run 1/100 s longer. A lone frame is left as it is.
            if (delay < MIN_DELAY && frames_.size() > 1) {
                delay = MIN_DELAY;
                *raised = true;
            }
            delays.push_back(delay);
        }
        return delays;
    }

    // The caller owns the returned map and must free it.
    static ColorMapObject* colour_map(const std::array<Rgb, 256>& colours) {
        GifColorType entries[256];
        for (int i = 0; i < 256; ++i) entries[i] = {colours[i][0], colours[i][1], colours[i][2]};
        return GifMakeMapObject(256, entries);
    }

    bool put_frame(GifFileType* gif, const Frame& frame, int64_t delay) {
        const State& state = cycle_.states[frame.state];
        const std::array<Rgb, 256> colours = colours_of(state);
        // Every stored index in the frame's colour table.
        std::array<uint8_t, 256> lookup;
        for (int i = 0; i < 256; ++i) {
            // at() cannot miss here, as plan() marks a frame local when any of its colours is not
            // in the global table.
            lookup[i] = frame.local ? static_cast<uint8_t>(i) : global_index_.at(key(colours[i]));
        }
        int transparent = NO_TRANSPARENT_COLOR;
        if (!frame.full) {
            // A table entry no changed pixel needs stands for "unchanged".
            std::array<bool, 256> needed{};
            for (int i = 0; i < 256; ++i) {
                if (frame.changed[i]) needed[lookup[i]] = true;
            }
            // If changed pixels need all 256 entries, there is no transparent one, and the
            // unchanged pixels are written again in their own colours, which looks the same.
            for (int i = 0; i < 256 && transparent == NO_TRANSPARENT_COLOR; ++i) {
                if (!needed[i]) transparent = i;
            }
        }
        GraphicsControlBlock control = {};
        // Leaves the frame before in place, which is what shows through the transparent pixels.
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        // The file holds the delay in 16 bits, so longer ones are cut to 65535, about 655 seconds.
        control.DelayTime = static_cast<int>(std::min<int64_t>(delay, 65535));
        control.TransparentColor = transparent;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_OK) {
            return false;
        }
        ColorMapObject* map = frame.local ? colour_map(colours) : nullptr;
        const int width = frame.right - frame.left;
        const bool placed =
            EGifPutImageDesc(gif, frame.left, frame.top, width, frame.bottom - frame.top, false, map) == GIF_OK;
        if (map) GifFreeMapObject(map);
        if (!placed) return false;
        const Image& image = screen(state.screen);
        std::vector<GifPixelType> line(static_cast<size_t>(width));
        for (int y = frame.top; y < frame.bottom; ++y) {
            const uint8_t* row = image.indices.data() + static_cast<size_t>(y) * image.width + frame.left;
            for (int x = 0; x < width; ++x) {
                const uint8_t index = row[x];
                line[x] = (transparent != NO_TRANSPARENT_COLOR && !frame.changed[index])
                              ? static_cast<GifPixelType>(transparent)
                              : lookup[index];
            }
            if (EGifPutLine(gif, line.data(), width) != GIF_OK) return false;
        }
        return true;
    }

    const Cycle& cycle_;
    const Geometry& geometry_;
    int width_ = 0, height_ = 0;
    std::array<Rgb, 256> global_;
    std::map<uint32_t, uint8_t> global_index_;
    std::map<size_t, Image> images_;
    std::vector<Frame> frames_;
};

}  // namespace

Written write_gif(const Cycle& cycle, const Geometry& geometry, FILE* out, const Progress& progress) {
    return GifWriter(cycle, geometry).write(out, progress);
}

}  // namespace exporter
