// SPDX-License-Identifier: MIT
// The viewer's own picture of a scene: what fits the viewer, the colours as
// the 6-bit levels it shows, and the check that the viewer's loader reads
// the file back as the scene it was written from.
#include "app/app.h"
#include "base/run.h"
#include "formats/scene_writer.h"
#include "formats/source_image.h"
#include "opening/opening.h"
#include "picture/picture.h"

namespace opening {

namespace {

// Turns a scene into the bytes of a viewer picture, or refuses it through fail with the reason.
// The scene is first held against the format's limits, then its one moving range is reduced to a
// start entry and a loop mode, and its colours are rounded. The finished bytes are read back and
// compared before they are returned. Differences that do not stop the writing, in pace or colour,
// travel as notes beside the bytes.
constexpr int COLOURS = 256;

// Rate is left out because the picture does not carry it: a scene with another pace still passes
// and only earns a note.
bool same_range(const scene::Range& a, const scene::Range& b) {
    return a.entries == b.entries && a.motion == b.motion && a.reverse == b.reverse &&
           a.swing_half == b.swing_half;
}

}  // namespace

formats::Written write_viewer_picture(const scene::Scene& scene) {
    using formats::fail;
    if (scene.day) {
        fail("the viewer's picture holds one palette, and this scene follows the time of day");
    }
    if (scene.width != IMAGE_WIDTH || scene.height != IMAGE_HEIGHT) {
        fail("the viewer's picture is 320 x 400 pixels, and this one is " + std::to_string(scene.width) + " x " +
             std::to_string(scene.height) + " (tintwave-convert fits any picture to it)");
    }
    formats::check_scene_picture(scene, scene.colours, "the viewer's picture");
    // Ranges that stand still are dropped here and do not count against the limit of one.
    std::vector<const scene::Range*> moving;
    for (const scene::Range& range : scene.ranges) {
        if (scene::range_moves(range)) moving.push_back(&range);
    }
    if (moving.size() > 1) {
        fail("the viewer's picture cycles one range, and this scene has " + std::to_string(moving.size()));
    }
    // A start of 0 means no animation, so a scene without a moving range keeps both zeros.
    int cycle_start = 0;
    int loop_mode = 0;
    formats::Written written;
    if (!moving.empty()) {
        const scene::Range& range = *moving[0];
        const std::string which = "the range " + formats::range_text(range);
        int low = 0, high = 0;
        bool reverse = false;
        // A low of 0 would be stored as "no animation", and a low of 255 would leave a single
        // entry with nothing to cycle.
        if (!formats::contiguous_run(range, &low, &high, &reverse) || high != 255 || low < 1) {
            fail(which + " does not fit the viewer's, which runs from an entry of 1 to 254 up to entry 255");
        }
        // The one swing that fits starts at low and runs 255 - low steps each way: for entries 200
        // to 255 that is 55. It must be tested before the next branch, which refuses every motion
        // but a plain cycle.
        if (range.motion == scene::Motion::swing && range.swing_half == 255 - low && range.reverse &&
            range.entries.front() == low) {
            loop_mode = 1;
        } else if (range.motion != scene::Motion::cycle) {
            fail(which + " moves back and forth otherwise than the viewer's, which goes " + std::to_string(255 - low) +
                 " steps down and as many up");
        } else if (range.started_steps_show) {
            fail(which + " shows a step as soon as it starts, and the viewer's shows it once it is whole");
        } else if (!reverse) {
            fail(which + " moves its colours up the palette, and the viewer's moves them down (tintwave-convert "
                 "reorders the colours to fit)");
        }
        cycle_start = low;
        // The comparison is with the default pace, not with the settings file of whoever runs
        // this.
        RunOptions options;
        set_default_options(&options);
        const scene::Fraction pace = viewer_rate(options.frame_ms);
        if (!(range.rate == pace)) {
            const double steps = scene::to_double(range.rate);
            written.notes.push_back("the viewer takes its pace from tintwave.ini, not from the picture: for " +
                                    std::to_string(steps) + " steps a second put " +
                                    std::to_string(frame_ms_for_pace(steps)) + " there");
        }
    }
    // Entries from scene.colours up stay zero, and the check below compares them too.
    scene::Palette palette{};
    int rounded = 0;
    for (int i = 0; i < scene.colours; ++i) {
        const scene::Rgb& c = scene.palette[i];
        palette[i] = {viewer_component(c.r), viewer_component(c.g), viewer_component(c.b)};
        rounded += palette[i] == c ? 0 : 1;
    }
    if (rounded > 0) {
        written.notes.push_back(std::to_string(rounded) + " of the " + std::to_string(scene.colours) +
                                " colours are stored as the nearest of the viewer's 64 levels a channel");
    }
    written.bytes = viewer_picture_file(scene.pixels, palette, cycle_start, loop_mode);

    // The viewer's loader decides what the file is: it must read back as
    // the scene, its colours as stored and its range as it moves.
    scene::Scene back;
    // The size comparison also guards back.ranges[0] further down.
    bool same = read_viewer_picture(written.bytes.data(), written.bytes.size(), nullptr, &back) &&
                back.pixels == scene.pixels && back.ranges.size() == moving.size();
    for (int i = 0; same && i < COLOURS; ++i) same = back.palette[i] == palette[i];
    if (same && !moving.empty()) {
        scene::Range expected = *moving[0];
        int low = 0, high = 0;
        bool reverse = false;
        // The same motion can be listed in another entry order, so the expected range is rewritten
        // as low to high with the direction in reverse. The result needs no test, as this range
        // already passed the same call above.
        formats::contiguous_run(expected, &low, &high, &reverse);
        expected.entries = scene::contiguous_range(low, high).entries;
        expected.reverse = reverse;
        same = same_range(back.ranges[0], expected);
    }
    if (!same) {
        fail("the viewer's picture does not read back as the scene it was written from");
    }
    return written;
}

}  // namespace opening
