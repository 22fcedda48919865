// SPDX-License-Identifier: MIT
// The emulated VESA adapter: a VBE 2.0 BIOS with 1 MiB of display memory,
// modes 0x100 and 0x101, a 64 KiB window A and a 6-bit DAC, starting in BIOS
// text mode 3. It implements the video operations of the platform seam for
// every platform that has no real adapter (the Linux host, the browser, the
// export tool). Where its screen goes is the platform's business: the
// platform attaches an AdapterDisplay, which is told of the mode switch, of
// every change, and of the return to text mode.
#ifndef TINTWAVE_ADAPTER_ADAPTER_H
#define TINTWAVE_ADAPTER_ADAPTER_H

#include <cstdint>

#include "base/run.h"

// The adapter's screen, valid while a VBE mode is set.
struct AdapterScreen {
    int width;                // 640
    int height;               // 400 or 480
    const uint8_t* vram;      // height rows of 640 colour indices
    const uint8_t* dac;       // 256 entries of red, green, blue, 0..63
    uint64_t palette_serial;  // changes with every colour-table upload
    uint64_t pixels_serial;   // changes when display memory was written
};

class AdapterDisplay {
public:
    virtual ~AdapterDisplay() = default;
    // Asked once, at the first controller-information request: whether a
    // screen can be shown here at all. Without one there is no VESA BIOS.
    virtual bool probe() = 0;
    // The mode switch to a cleared screen; false refuses the mode.
    virtual bool begin(const AdapterScreen& screen) = 0;
    // A colour-table upload (palette true) or a window change (false), right
    // after the adapter has taken it.
    virtual void changed(bool palette) = 0;
    // Back to text mode, from a showing begun with begin.
    virtual void end() = 0;
};

// The display the adapter reports to, for the rest of the run.
void adapter_attach(AdapterDisplay* display);
// Whether a VBE mode is set and shown.
bool adapter_showing();
const AdapterScreen& adapter_screen();

// dac_to_8bit, an 8-bit component from a 6-bit DAC value, is in base/run.h.

#endif
