// SPDX-License-Identifier: MIT
// Animated GIF. One global colour table holds the distinct colours the
// frames show, in the order first shown, as far as 256 entries go; for a
// viewer's cycle, whose states show the same colours in another order, that
// is all of them. Each later frame carries just the pixels whose colour
// changed, in their bounding rectangle, the rest transparent; when those
// pixels show few colours, or colours the global table lacks (a blended
// scene may show thousands over its loop), a small table of the frame's own
// holds them, and is used when that makes the frame smaller or is needed.
#include <gif_lib.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "export/encoders.h"

namespace exporter {

namespace {

constexpr int MIN_DELAY = 2;  // browsers play 0 and 1 as 10

int write_bytes(GifFileType* gif, const GifByteType* data, int size) {
    return static_cast<int>(std::fwrite(data, 1, static_cast<size_t>(size), static_cast<FILE*>(gif->UserData)));
}

int append_bytes(GifFileType* gif, const GifByteType* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + size);
    return size;
}

uint32_t key(const scene::Rgb& rgb) { return static_cast<uint32_t>(rgb.r << 16 | rgb.g << 8 | rgb.b); }

size_t power_of_two_for(size_t entries) {
    size_t size = 2;
    while (size < entries) size *= 2;
    return size;
}

ColorMapObject* colour_map(const std::vector<scene::Rgb>& colours) {
    GifColorType entries[256];
    for (size_t i = 0; i < colours.size(); ++i) entries[i] = {colours[i].r, colours[i].g, colours[i].b};
    return GifMakeMapObject(static_cast<int>(colours.size()), entries);
}

// One frame of the file: the animation's frames it stands for and what it
// carries.
struct GifFrame {
    size_t state = 0;     // its first frame of the animation
    size_t states = 1;    // frames that look the same, shown as one
    bool full = false;    // the whole picture, every pixel drawn
    bool dispose_previous = false;  // undone once shown, back to the canvas before it
    int left = 0, top = 0, right = 0, bottom = 0;  // rectangle, right and bottom exclusive
    std::array<bool, 256> carried{};  // screen indices whose pixels it draws
    bool leaves_pixels = false;       // some pixel in the rectangle stays as it was
};

// A rectangle of the output, right and bottom exclusive; empty at first.
struct Box {
    int left = INT32_MAX, top = INT32_MAX, right = 0, bottom = 0;
};

// How a frame's pixels are stored: its own colour table (or the global one
// when empty), the stored value of each screen index, and the transparent
// value for pixels it leaves as they are.
struct Coding {
    std::vector<scene::Rgb> table;
    std::array<uint8_t, 256> lookup{};
    std::array<bool, 256> in_table{};  // whether lookup holds the index's colour
    int transparent = NO_TRANSPARENT_COLOR;
    // An unchanged pixel is drawn in its own colour, not left transparent,
    // where that continues the run of the pixel before it.
    bool keep_runs = false;
};

class GifWriter {
public:
    explicit GifWriter(const Animation& animation)
        : animation_(animation), width_(animation.width), height_(animation.height) {}

    Written write(FILE* out, const Progress& progress) {
        Written result;
        prepare_screens();
        build_global_table();
        plan();
        const std::vector<int64_t> delays = frame_delays(&result.raised_delays);

        int error = 0;
        GifFileType* gif = EGifOpen(out, write_bytes, &error);
        if (!gif) {
            result.error = GifErrorString(error);
            return result;
        }
        EGifSetGifVersion(gif, true);
        ColorMapObject* map = colour_map(global_);
        bool ok = EGifPutScreenDesc(gif, width_, height_, 8, 0, map) == GIF_OK;
        GifFreeMapObject(map);
        if (ok && frames_.size() > 1) {
            // Loops for ever.
            const GifByteType loop[3] = {1, 0, 0};
            ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
                 EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
                 EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
        }
        if (ok && std::fflush(out) != 0) ok = false;
        ok = ok && write_frames(out, delays, progress);
        if (EGifCloseFile(gif, &error) != GIF_OK) {
            ok = false;
        }
        result.ok = ok;
        result.frames = frames_.size();
        return result;
    }

private:
    // The frames are coded on several threads, each into bytes of its own
    // (giflib's blocks for the frame, cut from a GIF of that one frame),
    // and written in order as they are done. Coded frames wait for the ones
    // before them while they hold less than BUFFERED_BYTES, and a few frames
    // a thread in any case: with only two frames a thread ahead, one slow
    // frame held every thread up (a 640 x 480 scene of 853 frames took
    // 0.81 s instead of 0.61 s on 15 cores).
    bool write_frames(FILE* out, const std::vector<int64_t>& delays, const Progress& progress) const {
        constexpr size_t BUFFERED_BYTES = size_t{64} << 20;
        const size_t count = frames_.size();
        const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 16);
        const size_t ahead = 2 * threads;
        std::vector<std::vector<uint8_t>> coded(count);
        std::vector<bool> done(count, false);
        std::mutex mutex;
        std::condition_variable changed;
        size_t next = 0, written = 0, buffered = 0;
        bool stop = false;
        auto work = [&] {
            for (;;) {
                size_t f;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] {
                        return stop || next >= count || next < written + ahead || buffered < BUFFERED_BYTES;
                    });
                    if (stop || next >= count) return;
                    f = next++;
                }
                std::vector<uint8_t> bytes = coded_frame(frames_[f], delays[f]);
                std::lock_guard lock(mutex);
                buffered += bytes.size();
                coded[f] = std::move(bytes);
                done[f] = true;
                changed.notify_all();
            }
        };
        std::vector<std::thread> workers;
        for (size_t t = 0; t < threads; ++t) workers.emplace_back(work);
        bool ok = true;
        for (size_t f = 0; ok && f < count; ++f) {
            std::vector<uint8_t> bytes;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return done[f]; });
                bytes = std::move(coded[f]);
                buffered -= bytes.size();
                written = f + 1;
                changed.notify_all();
            }
            ok = !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
            if (progress) progress(f + 1, count);
        }
        {
            std::lock_guard lock(mutex);
            stop = true;
            changed.notify_all();
        }
        for (std::thread& worker : workers) worker.join();
        return ok;
    }

    // One frame's blocks (its control extension and its image), as giflib
    // writes them, in the smallest of the codings that fit; empty when
    // giflib fails.
    std::vector<uint8_t> coded_frame(const GifFrame& frame, int64_t delay) const {
        const Frame& shown = animation_.frames[frame.state];
        const scene::Palette& colours = shown.colours;
        // Its own table: of the colours it carries, which, when there are
        // 256 of them, are all that it shows.
        const Coding own = own_coding(frame, colours);
        const bool own_smaller = own.table.size() < global_.size();
        std::vector<Coding> codings;
        if (in_global(frame.carried, colours)) {
            Coding global = global_coding(frame, colours);
            // Without a free entry for "unchanged" the whole rectangle is
            // drawn, which needs every colour it shows.
            if (frame.full || global.transparent != NO_TRANSPARENT_COLOR ||
                in_global(shown_indices(shown.screen), colours)) {
                codings.push_back(global);
            }
            if (!codings.empty() && !frame.full && frame.leaves_pixels &&
                global.transparent != NO_TRANSPARENT_COLOR) {
                // Unchanged pixels drawn where they continue a run. Where a
                // table of the frame's own is tried too, leaving them all
                // transparent instead was hardly ever the smallest (6 bytes
                // in the 11 MB of an 853-frame 640 x 480 scene, 42 in the
                // lake) and is not tried: a third less coding. Without one
                // it was (12 kB of the plasma's 36 MB).
                Coding runs = codings.back();
                runs.keep_runs = true;
                if (own_smaller) codings.pop_back();
                codings.push_back(runs);
            }
        }
        if (codings.empty() || own_smaller) codings.push_back(own);
        std::vector<uint8_t> best;
        for (const Coding& coding : codings) {
            std::vector<uint8_t> bytes = coded_frame(frame, delay, coding);
            if (bytes.empty()) return {};
            if (best.empty() || bytes.size() < best.size()) best = std::move(bytes);
        }
        return best;
    }

    std::vector<uint8_t> coded_frame(const GifFrame& frame, int64_t delay, const Coding& coding) const {
        std::vector<uint8_t> bytes;
        int error = 0;
        GifFileType* gif = EGifOpen(&bytes, append_bytes, &error);
        if (!gif) return {};
        EGifSetGifVersion(gif, true);
        ColorMapObject* map = colour_map(global_);
        bool ok = EGifPutScreenDesc(gif, width_, height_, 8, 0, map) == GIF_OK;
        GifFreeMapObject(map);
        const size_t header = bytes.size();
        ok = ok && put_frame(gif, frame, delay, coding);
        ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
        // Without the header and the trailer byte.
        if (!ok || bytes.size() < header + 1) return {};
        return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(header), bytes.end() - 1);
    }

    // The indices every screen shows, and the rectangle each index covers.
    void prepare_screens() {
        for (const Image& image : animation_.screens) {
            std::array<bool, 256> shown{};
            std::array<Box, 256> boxes;
            for (int y = 0; y < image.height; ++y) {
                const uint8_t* row = image.indices.data() + static_cast<size_t>(y) * image.width;
                for (int x = 0; x < image.width; ++x) {
                    Box& box = boxes[row[x]];
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x + 1);
                    box.top = std::min(box.top, y);
                    box.bottom = y + 1;
                    shown[row[x]] = true;
                }
            }
            shown_.push_back(shown);
            boxes_.push_back(boxes);
        }
    }

    const Image& screen(size_t index) const { return animation_.screens[index]; }

    const std::array<bool, 256>& shown_indices(size_t screen_index) const { return shown_[screen_index]; }

    // The distinct colours of every frame's shown pixels, as far as they fit.
    void build_global_table() {
        for (const Frame& shown_frame : animation_.frames) {
            const std::array<bool, 256>& shown = shown_indices(shown_frame.screen);
            const scene::Palette& colours = shown_frame.colours;
            for (int i = 0; i < 256; ++i) {
                if (shown[i] && !global_index_.count(key(colours[i])) && global_.size() < 256) {
                    global_index_[key(colours[i])] = static_cast<uint8_t>(global_.size());
                    global_.push_back(colours[i]);
                }
            }
        }
        global_.resize(power_of_two_for(global_.size()), scene::Rgb{0, 0, 0});
    }

    // Whether the global table holds the colours of all these indices.
    bool in_global(const std::array<bool, 256>& indices, const scene::Palette& colours) const {
        for (int i = 0; i < 256; ++i) {
            if (indices[i] && !global_index_.count(key(colours[i]))) return false;
        }
        return true;
    }

    // Which of the animation's frames become frames of the file, and what
    // each carries. A frame whose colours the global table lacks carries
    // just its changed pixels all the same, through a table of its own.
    void plan() {
        // What the canvas shows after the last frame, and what it showed
        // before that frame was drawn.
        scene::Palette canvas = animation_.frames.front().colours;
        scene::Palette under = canvas;
        for (size_t s = 0; s < animation_.frames.size(); ++s) {
            const Frame& state = animation_.frames[s];
            const scene::Palette& colours = state.colours;
            const Image& image = screen(state.screen);
            GifFrame frame;
            frame.state = s;
            frame.full = s == 0 || state.screen != animation_.frames[s - 1].screen;
            if (frame.full) {
                frame.right = image.width;
                frame.bottom = image.height;
                frame.carried = shown_indices(state.screen);
            } else {
                std::array<bool, 256> changed{};
                for (int i = 0; i < 256; ++i) changed[i] = colours[i] != canvas[i];
                if (!bounding_rectangle(state.screen, changed, &frame)) {
                    // Looks like the frame before: that frame lasts longer.
                    ++frames_.back().states;
                    continue;
                }
                GifFrame& last = frames_.back();
                if (!last.full && !last.dispose_previous && looks_same(state, colours, under)) {
                    // Back where the canvas was before the last frame (the
                    // turn of a back-and-forth cycle): that frame is undone
                    // by its disposal, and this one draws nothing.
                    last.dispose_previous = true;
                    GifFrame empty;
                    empty.state = s;
                    empty.right = 1;
                    empty.bottom = 1;
                    canvas = under;
                    frames_.push_back(empty);
                    continue;
                }
            }
            under = canvas;
            canvas = colours;
            frames_.push_back(frame);
        }
    }

    bool looks_same(const Frame& state, const scene::Palette& a, const scene::Palette& b) const {
        const std::array<bool, 256>& shown = shown_indices(state.screen);
        for (int i = 0; i < 256; ++i) {
            if (shown[i] && a[i] != b[i]) return false;
        }
        return true;
    }

    // The rectangle of the pixels whose colour changed, from the rectangles
    // of their indices; false when there are none.
    bool bounding_rectangle(size_t screen_index, const std::array<bool, 256>& changed, GifFrame* frame) const {
        const std::array<bool, 256>& shown = shown_indices(screen_index);
        const std::array<Box, 256>& boxes = boxes_[screen_index];
        Box rectangle;
        for (int i = 0; i < 256; ++i) {
            if (changed[i] && shown[i]) {
                frame->carried[i] = true;
                rectangle.left = std::min(rectangle.left, boxes[i].left);
                rectangle.top = std::min(rectangle.top, boxes[i].top);
                rectangle.right = std::max(rectangle.right, boxes[i].right);
                rectangle.bottom = std::max(rectangle.bottom, boxes[i].bottom);
            }
        }
        if (rectangle.right <= rectangle.left) return false;
        frame->left = rectangle.left;
        frame->top = rectangle.top;
        frame->right = rectangle.right;
        frame->bottom = rectangle.bottom;
        // Whether an unchanged index reaches into it (and so may leave a
        // pixel there as it was).
        for (int i = 0; i < 256 && !frame->leaves_pixels; ++i) {
            frame->leaves_pixels = shown[i] && !changed[i] && boxes[i].left < rectangle.right &&
                                   rectangle.left < boxes[i].right && boxes[i].top < rectangle.bottom &&
                                   rectangle.top < boxes[i].bottom;
        }
        return true;
    }

    // Delays in 1/100 s, from starts rounded to the nearest 1/100 s.
    std::vector<int64_t> frame_delays(bool* raised) const {
        const std::vector<int64_t> starts = rounded_starts(animation_, scene::Fraction{1, 100});
        std::vector<int64_t> delays;
        for (const GifFrame& frame : frames_) {
            int64_t delay = starts[frame.state + frame.states] - starts[frame.state];
            if (delay < MIN_DELAY && frames_.size() > 1) {
                delay = MIN_DELAY;
                *raised = true;
            }
            delays.push_back(delay);
        }
        return delays;
    }

    // The frame's pixels through the global table, with a free entry for
    // "unchanged" when it does not draw the whole picture.
    Coding global_coding(const GifFrame& frame, const scene::Palette& colours) const {
        Coding coding;
        std::vector<bool> needed(global_.size());
        for (int i = 0; i < 256; ++i) {
            const auto found = global_index_.find(key(colours[i]));
            if (found != global_index_.end()) {
                coding.lookup[i] = found->second;
                coding.in_table[i] = true;
            }
            if (frame.carried[i]) needed[coding.lookup[i]] = true;
        }
        for (size_t i = 0; !frame.full && i < global_.size(); ++i) {
            if (!needed[i]) {
                coding.transparent = static_cast<int>(i);
                break;
            }
        }
        return coding;
    }

    // The frame's pixels through a table of just the colours it draws.
    static Coding own_coding(const GifFrame& frame, const scene::Palette& colours) {
        Coding coding;
        std::map<uint32_t, uint8_t> at;
        for (int i = 0; i < 256; ++i) {
            if (!frame.carried[i]) continue;
            auto found = at.find(key(colours[i]));
            if (found == at.end()) {
                found = at.emplace(key(colours[i]), static_cast<uint8_t>(coding.table.size())).first;
                coding.table.push_back(colours[i]);
            }
            coding.lookup[i] = found->second;
            coding.in_table[i] = true;
        }
        if (!frame.full && coding.table.size() < 256) {
            coding.transparent = static_cast<int>(coding.table.size());
            coding.table.push_back(scene::Rgb{0, 0, 0});
        }
        coding.table.resize(power_of_two_for(coding.table.size()), scene::Rgb{0, 0, 0});
        return coding;
    }

    bool put_image(GifFileType* gif, const GifFrame& frame, const Image& image, const Coding& coding) const {
        ColorMapObject* map = coding.table.empty() ? nullptr : colour_map(coding.table);
        const int width = frame.right - frame.left;
        const bool placed =
            EGifPutImageDesc(gif, frame.left, frame.top, width, frame.bottom - frame.top, false, map) == GIF_OK;
        if (map) GifFreeMapObject(map);
        if (!placed) return false;
        std::vector<GifPixelType> line(static_cast<size_t>(width));
        for (int y = frame.top; y < frame.bottom; ++y) {
            const uint8_t* row = image.indices.data() + static_cast<size_t>(y) * image.width + frame.left;
            for (int x = 0; x < width; ++x) {
                const uint8_t index = row[x];
                if (frame.carried[index]) {
                    line[x] = coding.lookup[index];
                } else if (coding.keep_runs && coding.in_table[index] && x > 0 && line[x - 1] == coding.lookup[index]) {
                    line[x] = line[x - 1];
                } else {
                    line[x] = static_cast<GifPixelType>(coding.transparent);
                }
            }
            if (EGifPutLine(gif, line.data(), width) != GIF_OK) return false;
        }
        return true;
    }

    bool put_frame(GifFileType* gif, const GifFrame& frame, int64_t delay, const Coding& coding) const {
        const Frame& state = animation_.frames[frame.state];
        const Image& image = screen(state.screen);
        GraphicsControlBlock control = {};
        control.DisposalMode = frame.dispose_previous ? DISPOSE_PREVIOUS : DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = static_cast<int>(std::min<int64_t>(delay, 65535));
        control.TransparentColor = coding.transparent;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_OK) {
            return false;
        }
        if (coding.transparent == NO_TRANSPARENT_COLOR && !frame.full) {
            // Every entry is needed: the frame draws its whole rectangle
            // with the colours it has there.
            GifFrame whole = frame;
            whole.carried = shown_indices(state.screen);
            return put_image(gif, whole, image, coding);
        }
        return put_image(gif, frame, image, coding);
    }

    const Animation& animation_;
    int width_ = 0, height_ = 0;
    std::vector<scene::Rgb> global_;
    std::map<uint32_t, uint8_t> global_index_;
    std::vector<std::array<bool, 256>> shown_;
    std::vector<std::array<Box, 256>> boxes_;
    std::vector<GifFrame> frames_;
};

}  // namespace

Written write_gif(const Animation& animation, FILE* out, const Progress& progress) {
    return GifWriter(animation).write(out, progress);
}

}  // namespace exporter
