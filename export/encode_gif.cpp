// SPDX-License-Identifier: MIT
// Animated GIF. One global colour table holds the distinct colours the
// frames show, in the order first shown, as far as 256 entries go; for a
// viewer's cycle, whose states show the same colours in another order, that
// is all of them. Each later frame carries just the pixels whose colour
// changed, in their bounding rectangle, the rest transparent; when those
// pixels show few colours, or colours the global table lacks (a blended
// scene may show thousands over its loop), a small table of the frame's own
// holds them, and is used when that makes the frame smaller or is needed.
// The animation is gone through twice in its order, once for the global
// table and once to code it, so that only the screens of the frames being
// coded are held at a time.
#include <gif_lib.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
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

// A rectangle of the output, right and bottom exclusive; empty at first.
struct Box {
    int left = INT32_MAX, top = INT32_MAX, right = 0, bottom = 0;
};

// One screen as the frames of the file on it use it: its picture, the
// indices it shows, and the rectangle each index covers, found once, by
// whichever thread first needs it.
class GifScreen {
public:
    GifScreen(std::shared_ptr<Screen> screen, const std::array<bool, 256>& shown)
        : screen_(std::move(screen)), shown_(shown) {}
    const Image& image() { return screen_->image(); }
    const std::array<bool, 256>& shown() const { return shown_; }
    const std::array<Box, 256>& boxes() {
        std::call_once(measured_, [this] { measure(); });
        return boxes_;
    }

private:
    void measure() {
        const Image& picture = image();
        for (int y = 0; y < picture.height; ++y) {
            const uint8_t* row = picture.indices.data() + static_cast<size_t>(y) * picture.width;
            for (int x = 0; x < picture.width; ++x) {
                Box& box = boxes_[row[x]];
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x + 1);
                box.top = std::min(box.top, y);
                box.bottom = y + 1;
            }
        }
    }

    std::shared_ptr<Screen> screen_;
    std::array<bool, 256> shown_;
    std::once_flag measured_;
    std::array<Box, 256> boxes_;
};

// One frame of the file: the animation's frames it stands for and what it
// carries.
struct GifFrame {
    size_t state = 0;     // its first frame of the animation
    size_t states = 1;    // frames that look the same, shown as one
    bool full = false;    // the whole picture, every pixel drawn
    bool dispose_previous = false;  // undone once shown, back to the canvas before it
    // Its rectangle is that of the pixels it carries, found when it is
    // coded (from the screen's rectangles of their indices).
    bool fit_to_carried = false;
    int left = 0, top = 0, right = 0, bottom = 0;  // rectangle, right and bottom exclusive
    std::array<bool, 256> carried{};  // screen indices whose pixels it draws
    bool leaves_pixels = false;       // some pixel in the rectangle stays as it was
};

// A frame of the file as it is coded: what it carries, the colours of its
// first frame of the animation, its screen and its delay in 1/100 s.
struct Job {
    GifFrame frame;
    scene::Palette colours;
    std::shared_ptr<GifScreen> screen;
    int64_t delay = 0;
};

// Which of the animation's frames become frames of the file, and what each
// carries, in the animation's order, asking the source for one frame at a
// time. A frame whose colours the global table lacks carries just its
// changed pixels all the same, through a table of its own. A frame of the
// file is final once the next one begins (a frame that looks the same makes
// it last longer, one back at the canvas before it undoes it).
class Planner {
public:
    // Seen: each frame of the animation's colours and shown indices, as they
    // are taken. Screens: whether the frames carry their screens, to be
    // coded; starts (in 1/100 s) and several (more than one frame in the
    // file) give their delays.
    using Seen = std::function<void(const scene::Palette&, const std::array<bool, 256>&)>;
    Planner(const Animation& animation, bool screens, const std::vector<int64_t>* starts, bool several,
            Seen seen = {})
        : animation_(animation), screens_(screens), starts_(starts), several_(several), seen_(std::move(seen)) {}

    // The next frame of the file; false when there is none.
    bool next(Job* job) {
        while (taken_ < animation_.frames.size()) {
            if (take(taken_++, job)) return true;
        }
        if (!pending_) return false;
        pending_ = false;
        finish(job);
        return true;
    }

    bool raised_delays() const { return raised_; }

private:
    // Animation frame s; true when it made the frame before final, into
    // *finished.
    bool take(size_t s, Job* finished) {
        const Frame& state = animation_.frames[s];
        const scene::Palette colours = animation_.source->colours(s, state);
        const bool new_screen = s == 0 || state.screen != animation_.frames[s - 1].screen;
        if (new_screen) {
            shown_ = animation_.source->shown(s, state);
            if (screens_) screen_ = std::make_shared<GifScreen>(animation_.source->screen(s, state), shown_);
        }
        if (seen_) seen_(colours, shown_);
        // What the canvas shows after the last frame, and what it showed
        // before that frame was drawn.
        if (s == 0) canvas_ = under_ = colours;
        GifFrame frame;
        frame.state = s;
        frame.full = new_screen;
        if (frame.full) {
            frame.right = animation_.width;
            frame.bottom = animation_.height;
            frame.carried = shown_;
        } else {
            bool any = false;
            for (int i = 0; i < 256; ++i) {
                frame.carried[i] = shown_[i] && colours[i] != canvas_[i];
                any = any || frame.carried[i];
            }
            if (!any) {
                // Looks like the frame before: that frame lasts longer.
                ++pending_job_.frame.states;
                return false;
            }
            const GifFrame& last = pending_job_.frame;
            if (!last.full && !last.dispose_previous && looks_same(colours, under_)) {
                // Back where the canvas was before the last frame (the
                // turn of a back-and-forth cycle): that frame is undone
                // by its disposal, and this one draws nothing.
                pending_job_.frame.dispose_previous = true;
                GifFrame empty;
                empty.state = s;
                empty.right = 1;
                empty.bottom = 1;
                canvas_ = under_;
                return push(empty, colours, finished);
            }
            frame.fit_to_carried = true;
        }
        under_ = canvas_;
        canvas_ = colours;
        return push(frame, colours, finished);
    }

    bool push(const GifFrame& frame, const scene::Palette& colours, Job* finished) {
        const bool had = pending_;
        if (had) finish(finished);
        pending_ = true;
        pending_job_.frame = frame;
        pending_job_.colours = colours;
        pending_job_.screen = screen_;
        return had;
    }

    // The pending frame as it is final, with its delay from starts rounded
    // to the nearest 1/100 s.
    void finish(Job* job) {
        *job = std::move(pending_job_);
        pending_job_ = Job{};
        if (!starts_) return;
        const GifFrame& frame = job->frame;
        job->delay = (*starts_)[frame.state + frame.states] - (*starts_)[frame.state];
        if (job->delay < MIN_DELAY && several_) {
            job->delay = MIN_DELAY;
            raised_ = true;
        }
    }

    bool looks_same(const scene::Palette& a, const scene::Palette& b) const {
        for (int i = 0; i < 256; ++i) {
            if (shown_[i] && a[i] != b[i]) return false;
        }
        return true;
    }

    const Animation& animation_;
    const bool screens_;
    const std::vector<int64_t>* starts_;
    const bool several_;
    const Seen seen_;
    size_t taken_ = 0;
    scene::Palette canvas_{}, under_{};
    std::array<bool, 256> shown_{};
    std::shared_ptr<GifScreen> screen_;
    bool pending_ = false;
    Job pending_job_;
    bool raised_ = false;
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
        survey();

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
        if (ok && count_ > 1) {
            // Loops for ever.
            const GifByteType loop[3] = {1, 0, 0};
            ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
                 EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
                 EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
        }
        if (ok && std::fflush(out) != 0) ok = false;
        ok = ok && write_frames(out, progress, &result.raised_delays);
        if (EGifCloseFile(gif, &error) != GIF_OK) {
            ok = false;
        }
        result.ok = ok;
        result.frames = count_;
        return result;
    }

private:
    // The first pass over the animation: the global table of the distinct
    // colours of every frame's shown pixels, in the order first shown, as
    // far as they fit, and how many frames the file has.
    void survey() {
        Planner planner(animation_, false, nullptr, false,
                        [this](const scene::Palette& colours, const std::array<bool, 256>& shown) {
                            for (int i = 0; i < 256; ++i) {
                                if (shown[i] && !global_index_.count(key(colours[i])) && global_.size() < 256) {
                                    global_index_[key(colours[i])] = static_cast<uint8_t>(global_.size());
                                    global_.push_back(colours[i]);
                                }
                            }
                        });
        Job job;
        while (planner.next(&job)) ++count_;
        global_.resize(power_of_two_for(global_.size()), scene::Rgb{0, 0, 0});
    }

    // The second pass: the frames are planned again as threads ask for
    // them, coded on several threads, each into bytes of its own (giflib's
    // blocks for the frame, cut from a GIF of that one frame), and written
    // in order as they are done. A thread takes the next frame while it is
    // at most a few frames a thread past the last one written, or while the
    // coded frames waiting hold less than BUFFERED_BYTES: with only two
    // frames a thread ahead, one slow frame held every thread up (a 640 x
    // 480 scene of 853 frames took 0.81 s instead of 0.61 s on 15 cores).
    // Only the screens of the frames being coded are held.
    bool write_frames(FILE* out, const Progress& progress, bool* raised) const {
        constexpr size_t BUFFERED_BYTES = size_t{16} << 20;
        const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 16);
        const size_t ahead = 2 * threads;
        const std::vector<int64_t> starts = rounded_starts(animation_, scene::Fraction{1, 100});
        Planner planner(animation_, true, &starts, count_ > 1);
        std::mutex plan_mutex;  // the planner's, which asks the source
        size_t taken = 0;       // frames the planner gave, under plan_mutex
        std::mutex mutex;       // the rest
        std::condition_variable changed;
        std::map<size_t, std::vector<uint8_t>> coded;
        size_t given = 0, written = 0, buffered = 0;
        bool planned = false, stop = false;
        auto work = [&] {
            for (;;) {
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] {
                        return stop || planned || given < written + ahead || buffered < BUFFERED_BYTES;
                    });
                    if (stop || planned) return;
                }
                Job job;
                size_t f = 0;
                bool more = false;
                {
                    std::lock_guard lock(plan_mutex);
                    more = planner.next(&job);
                    f = taken;
                    if (more) ++taken;
                    std::lock_guard count_lock(mutex);
                    given = taken;
                    if (!more) planned = true;
                    changed.notify_all();
                }
                if (!more) return;
                std::vector<uint8_t> bytes = coded_frame(&job);
                job = Job{};  // lets its screen go before this thread waits again
                std::lock_guard lock(mutex);
                buffered += bytes.size();
                coded[f] = std::move(bytes);
                changed.notify_all();
            }
        };
        std::vector<std::thread> workers;
        for (size_t t = 0; t < threads; ++t) workers.emplace_back(work);
        bool ok = true;
        for (size_t f = 0; ok; ++f) {
            std::vector<uint8_t> bytes;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return coded.count(f) || (planned && f >= given); });
                const auto found = coded.find(f);
                if (found == coded.end()) break;
                bytes = std::move(found->second);
                coded.erase(found);
                buffered -= bytes.size();
                written = f + 1;
                changed.notify_all();
            }
            ok = !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
            if (progress) progress(f + 1, count_);
        }
        {
            std::lock_guard lock(mutex);
            stop = true;
            changed.notify_all();
        }
        for (std::thread& worker : workers) worker.join();
        *raised = planner.raised_delays();
        return ok;
    }

    // One frame's blocks (its control extension and its image), as giflib
    // writes them, in the smallest of the codings that fit; empty when
    // giflib fails.
    std::vector<uint8_t> coded_frame(Job* job) const {
        if (job->frame.fit_to_carried) fit_rectangle(job);
        const GifFrame& frame = job->frame;
        const scene::Palette& colours = job->colours;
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
                in_global(job->screen->shown(), colours)) {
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
            std::vector<uint8_t> bytes = coded_frame(*job, coding);
            if (bytes.empty()) return {};
            if (best.empty() || bytes.size() < best.size()) best = std::move(bytes);
        }
        return best;
    }

    std::vector<uint8_t> coded_frame(const Job& job, const Coding& coding) const {
        std::vector<uint8_t> bytes;
        int error = 0;
        GifFileType* gif = EGifOpen(&bytes, append_bytes, &error);
        if (!gif) return {};
        EGifSetGifVersion(gif, true);
        ColorMapObject* map = colour_map(global_);
        bool ok = EGifPutScreenDesc(gif, width_, height_, 8, 0, map) == GIF_OK;
        GifFreeMapObject(map);
        const size_t header = bytes.size();
        ok = ok && put_frame(gif, job, coding);
        ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
        // Without the header and the trailer byte.
        if (!ok || bytes.size() < header + 1) return {};
        return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(header), bytes.end() - 1);
    }

    // Whether the global table holds the colours of all these indices.
    bool in_global(const std::array<bool, 256>& indices, const scene::Palette& colours) const {
        for (int i = 0; i < 256; ++i) {
            if (indices[i] && !global_index_.count(key(colours[i]))) return false;
        }
        return true;
    }

    // The rectangle of the pixels the frame carries, from the screen's
    // rectangles of their indices, and whether an index it does not carry
    // reaches into it (and so may leave a pixel there as it was).
    static void fit_rectangle(Job* job) {
        GifFrame& frame = job->frame;
        const std::array<bool, 256>& shown = job->screen->shown();
        const std::array<Box, 256>& boxes = job->screen->boxes();
        Box rectangle;
        for (int i = 0; i < 256; ++i) {
            if (frame.carried[i]) {
                rectangle.left = std::min(rectangle.left, boxes[i].left);
                rectangle.top = std::min(rectangle.top, boxes[i].top);
                rectangle.right = std::max(rectangle.right, boxes[i].right);
                rectangle.bottom = std::max(rectangle.bottom, boxes[i].bottom);
            }
        }
        frame.left = rectangle.left;
        frame.top = rectangle.top;
        frame.right = rectangle.right;
        frame.bottom = rectangle.bottom;
        for (int i = 0; i < 256 && !frame.leaves_pixels; ++i) {
            frame.leaves_pixels = shown[i] && !frame.carried[i] && boxes[i].left < rectangle.right &&
                                  rectangle.left < boxes[i].right && boxes[i].top < rectangle.bottom &&
                                  rectangle.top < boxes[i].bottom;
        }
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

    static bool put_image(GifFileType* gif, const GifFrame& frame, const Image& image, const Coding& coding) {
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

    static bool put_frame(GifFileType* gif, const Job& job, const Coding& coding) {
        const GifFrame& frame = job.frame;
        const Image& image = job.screen->image();
        GraphicsControlBlock control = {};
        control.DisposalMode = frame.dispose_previous ? DISPOSE_PREVIOUS : DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = static_cast<int>(std::min<int64_t>(job.delay, 65535));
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
            whole.carried = job.screen->shown();
            return put_image(gif, whole, image, coding);
        }
        return put_image(gif, frame, image, coding);
    }

    const Animation& animation_;
    int width_ = 0, height_ = 0;
    std::vector<scene::Rgb> global_;
    std::map<uint32_t, uint8_t> global_index_;
    size_t count_ = 0;  // frames of the file
};

}  // namespace

Written write_gif(const Animation& animation, FILE* out, const Progress& progress) {
    return GifWriter(animation).write(out, progress);
}

}  // namespace exporter
