// SPDX-License-Identifier: MIT
#include "export/gif_plan.h"

#include <algorithm>

namespace exporter {

namespace {

constexpr int MIN_DELAY = 2;  // browsers play 0 and 1 as 10

uint32_t key(const scene::Rgb& rgb) { return static_cast<uint32_t>(rgb.r << 16 | rgb.g << 8 | rgb.b); }

size_t power_of_two_for(size_t entries) {
    size_t size = 2;
    while (size < entries) size *= 2;
    return size;
}

}  // namespace

void GifScreen::measure() {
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

bool Planner::next(Job* job) {
    while (taken_ < animation_.frames.size()) {
        if (take(taken_++, job)) return true;
    }
    if (!pending_) return false;
    pending_ = false;
    finish(job);
    return true;
}

// Animation frame s; true when it made the image before final, into
// *finished.
bool Planner::take(size_t s, Job* finished) {
    const Frame& state = animation_.frames[s];
    const scene::Palette colours = animation_.source->colours(s, state);
    const bool new_screen = s == 0 || state.screen != animation_.frames[s - 1].screen;
    if (new_screen) {
        shown_ = animation_.source->shown(s, state);
        if (screens_) screen_ = std::make_shared<GifScreen>(animation_.source->screen(s, state), shown_);
    }
    if (seen_) seen_(colours, shown_);
    // What the canvas shows after the last image, and what it showed
    // before that image was drawn.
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
            // Looks like the image before: that image lasts longer.
            ++pending_job_.frame.states;
            return false;
        }
        const GifFrame& last = pending_job_.frame;
        if (!last.full && !last.dispose_previous && looks_same(colours, under_)) {
            // Back where the canvas was before the last image (the turn of
            // a back-and-forth cycle): that image is undone by its
            // disposal, and this one draws nothing.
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

bool Planner::push(const GifFrame& frame, const scene::Palette& colours, Job* finished) {
    const bool had = pending_;
    if (had) finish(finished);
    pending_ = true;
    pending_job_.frame = frame;
    pending_job_.colours = colours;
    pending_job_.screen = screen_;
    return had;
}

// The pending image as it is final, with its delay from starts rounded to
// the nearest 1/100 s.
void Planner::finish(Job* job) {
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

bool Planner::looks_same(const scene::Palette& a, const scene::Palette& b) const {
    for (int i = 0; i < 256; ++i) {
        if (shown_[i] && a[i] != b[i]) return false;
    }
    return true;
}

// How an image's pixels are stored: its own colour table (or the global one
// when empty), the stored value of each screen index, and the transparent
// value for pixels it leaves as they are.
struct GifPlan::Coding {
    gif::Table table;
    std::array<uint8_t, 256> lookup{};
    std::array<bool, 256> in_table{};  // whether lookup holds the index's colour
    int transparent = gif::NO_TRANSPARENT;
    // An unchanged pixel is drawn in its own colour, not left transparent,
    // where that continues the run of the pixel before it.
    bool keep_runs = false;
};

namespace {

// The rectangle of the pixels the image carries, from the screen's
// rectangles of their indices, and whether an index it does not carry
// reaches into it (and so may leave a pixel there as it was).
void fit_rectangle(Job* job) {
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

}  // namespace

GifPlan::GifPlan(const Animation& animation) : animation_(animation) {
    // The global table of the distinct colours of every frame's shown
    // pixels, in the order first shown, as far as they fit, and how many
    // images the file has.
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

std::vector<uint8_t> GifPlan::start() const {
    return gif::file_start(animation_.width, animation_.height, global_, count_ > 1);
}

Planner GifPlan::planner(const std::vector<int64_t>& starts) const {
    return Planner(animation_, true, &starts, count_ > 1);
}

std::vector<uint8_t> GifPlan::coded(Job* job) const {
    if (job->frame.fit_to_carried) fit_rectangle(job);
    const GifFrame& frame = job->frame;
    const scene::Palette& colours = job->colours;
    // Its own table: of the colours it carries, which, when there are 256
    // of them, are all that it shows.
    Coding own;
    {
        std::map<uint32_t, uint8_t> at;
        for (int i = 0; i < 256; ++i) {
            if (!frame.carried[i]) continue;
            auto found = at.find(key(colours[i]));
            if (found == at.end()) {
                found = at.emplace(key(colours[i]), static_cast<uint8_t>(own.table.size())).first;
                own.table.push_back(colours[i]);
            }
            own.lookup[i] = found->second;
            own.in_table[i] = true;
        }
        if (!frame.full && own.table.size() < 256) {
            own.transparent = static_cast<int>(own.table.size());
            own.table.push_back(scene::Rgb{0, 0, 0});
        }
        own.table.resize(power_of_two_for(own.table.size()), scene::Rgb{0, 0, 0});
    }
    const bool own_smaller = own.table.size() < global_.size();
    std::vector<Coding> codings;
    if (in_global(frame.carried, colours)) {
        Coding global = global_coding(frame, colours);
        // Without a free entry for "unchanged" the whole rectangle is
        // drawn, which needs every colour it shows.
        if (frame.full || global.transparent != gif::NO_TRANSPARENT || in_global(job->screen->shown(), colours)) {
            codings.push_back(global);
        }
        if (!codings.empty() && !frame.full && frame.leaves_pixels && global.transparent != gif::NO_TRANSPARENT) {
            // Unchanged pixels drawn where they continue a run. Where a
            // table of the image's own is tried too, leaving them all
            // transparent instead was hardly ever the smallest (6 bytes in
            // the 11 MB of an 853-frame 640 x 480 scene, 42 in the lake)
            // and is not tried: a third less coding. Without one it was
            // (12 kB of the plasma's 36 MB).
            Coding runs = codings.back();
            runs.keep_runs = true;
            if (own_smaller) codings.pop_back();
            codings.push_back(runs);
        }
    }
    if (codings.empty() || own_smaller) codings.push_back(own);
    std::vector<uint8_t> best;
    for (const Coding& coding : codings) {
        std::vector<uint8_t> bytes = coded(*job, coding);
        if (bytes.empty()) return {};
        if (best.empty() || bytes.size() < best.size()) best = std::move(bytes);
    }
    return best;
}

// The image's stored values in one coding, and its blocks as the system's
// writer codes them.
std::vector<uint8_t> GifPlan::coded(const Job& job, const Coding& coding) const {
    GifFrame frame = job.frame;
    const Image& image = job.screen->image();
    if (coding.transparent == gif::NO_TRANSPARENT && !frame.full) {
        // Every entry is needed: the image draws its whole rectangle with
        // the colours it has there.
        frame.carried = job.screen->shown();
    }
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = image.indices.data() + static_cast<size_t>(frame.top + y) * image.width + frame.left;
        uint8_t* line = pixels.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const uint8_t index = row[x];
            if (frame.carried[index]) {
                line[x] = coding.lookup[index];
            } else if (coding.keep_runs && coding.in_table[index] && x > 0 && line[x - 1] == coding.lookup[index]) {
                line[x] = line[x - 1];
            } else {
                line[x] = static_cast<uint8_t>(coding.transparent);
            }
        }
    }
    gif::StoredImage stored;
    stored.left = frame.left;
    stored.top = frame.top;
    stored.width = width;
    stored.height = height;
    stored.table = coding.table.empty() ? nullptr : &coding.table;
    stored.transparent = coding.transparent;
    stored.dispose_previous = job.frame.dispose_previous;
    stored.delay = static_cast<int>(std::min<int64_t>(job.delay, 65535));
    stored.pixels = pixels.data();
    return gif::image_blocks(stored, animation_.width, animation_.height, global_);
}

// Whether the global table holds the colours of all these indices.
bool GifPlan::in_global(const std::array<bool, 256>& indices, const scene::Palette& colours) const {
    for (int i = 0; i < 256; ++i) {
        if (indices[i] && !global_index_.count(key(colours[i]))) return false;
    }
    return true;
}

// The image's pixels through the global table, with a free entry for
// "unchanged" when it does not draw the whole picture.
GifPlan::Coding GifPlan::global_coding(const GifFrame& frame, const scene::Palette& colours) const {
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

}  // namespace exporter
