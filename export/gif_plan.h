// SPDX-License-Identifier: MIT
// What an animated GIF of an animation holds, apart from how its blocks are
// coded (formats/gif_writer.h) and on how many threads. One global colour
// table holds the distinct colours the frames show, in the order first
// shown, as far as 256 entries go; for a viewer's cycle, whose states show
// the same colours in another order, that is all of them. Each later image
// carries just the pixels whose colour changed, in their bounding
// rectangle, the rest transparent; when those pixels show few colours, or
// colours the global table lacks (a blended scene may show thousands over
// its loop), a small table of the image's own holds them, and is used when
// that makes the image smaller or is needed. The animation is gone through
// twice in its order, once for the global table and once to code it, so
// that only the screens of the images being coded are held at a time.
// Each system's write_gif (encoders.h) puts the images in the file.
#ifndef TINTWAVE_EXPORT_GIF_PLAN_H
#define TINTWAVE_EXPORT_GIF_PLAN_H

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "export/frames.h"
#include "formats/gif_writer.h"

namespace exporter {

// A rectangle of the output, right and bottom exclusive; empty at first.
struct Box {
    int left = INT32_MAX, top = INT32_MAX, right = 0, bottom = 0;
};

// One screen as the images of the file on it use it: its picture, the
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
    void measure();

    std::shared_ptr<Screen> screen_;
    std::array<bool, 256> shown_;
    std::once_flag measured_;
    std::array<Box, 256> boxes_;
};

// One image of the file: the animation's frames it stands for and what it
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

// An image of the file as it is coded: what it carries, the colours of its
// first frame of the animation, its screen and its delay in 1/100 s.
struct Job {
    GifFrame frame;
    scene::Palette colours;
    std::shared_ptr<GifScreen> screen;
    int64_t delay = 0;
};

// Which of the animation's frames become images of the file, and what each
// carries, in the animation's order, asking the source for one frame at a
// time. A frame whose colours the global table lacks carries just its
// changed pixels all the same, through a table of its own. An image is
// final once the next one begins (a frame that looks the same makes it
// last longer, one back at the canvas before it undoes it).
class Planner {
public:
    // Seen: each frame of the animation's colours and shown indices, as they
    // are taken. Screens: whether the images carry their screens, to be
    // coded; starts (in 1/100 s) and several (more than one image in the
    // file) give their delays.
    using Seen = std::function<void(const scene::Palette&, const std::array<bool, 256>&)>;
    Planner(const Animation& animation, bool screens, const std::vector<int64_t>* starts, bool several,
            Seen seen = {})
        : animation_(animation), screens_(screens), starts_(starts), several_(several), seen_(std::move(seen)) {}

    // The next image of the file; false when there is none.
    bool next(Job* job);

    bool raised_delays() const { return raised_; }

private:
    bool take(size_t s, Job* finished);
    bool push(const GifFrame& frame, const scene::Palette& colours, Job* finished);
    void finish(Job* job);
    bool looks_same(const scene::Palette& a, const scene::Palette& b) const;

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

// The file's plan: the first pass (the global table and the number of
// images), then each image's blocks, coded by the system's GIF writer.
class GifPlan {
public:
    // Surveys the animation.
    explicit GifPlan(const Animation& animation);

    size_t images() const { return count_; }
    // The file's start: its screen, the global table and, with more than one
    // image, the loop; empty when the coder fails.
    std::vector<uint8_t> start() const;
    // The second pass, each image in order, its delays from the frames'
    // starts rounded to 1/100 s.
    Planner planner(const std::vector<int64_t>& starts) const;
    // One image's blocks in the smallest of the codings that fit; empty
    // when the coder fails. Safe from several threads at once.
    std::vector<uint8_t> coded(Job* job) const;

private:
    struct Coding;
    std::vector<uint8_t> coded(const Job& job, const Coding& coding) const;
    bool in_global(const std::array<bool, 256>& indices, const scene::Palette& colours) const;
    Coding global_coding(const GifFrame& frame, const scene::Palette& colours) const;

    const Animation& animation_;
    gif::Table global_;
    std::map<uint32_t, uint8_t> global_index_;
    size_t count_ = 0;  // images of the file
};

}  // namespace exporter

#endif
