// SPDX-License-Identifier: MIT
// The emulated adapter's screen in the page: the canvas is told of the mode
// switch, of every colour-table upload and of the return to text mode. It
// reads display memory and the colour table straight from the module's
// memory when it draws, once per display frame at most and only when the
// screen changed.
#include <emscripten.h>

#include "base/platform.h"
#include "platform/adapter/adapter.h"

namespace {

EM_JS(int, tw_screen_probe, (), { return Module['page'].probe() ? 1 : 0; });
EM_JS(int, tw_screen_begin,
      (int width, int height, const uint8_t* vram, const uint8_t* dac,
       const uint64_t* palette_serial, const uint64_t* pixels_serial),
      {
          return Module['page'].begin(width, height, vram, dac, palette_serial, pixels_serial)
                     ? 1
                     : 0;
      });
EM_JS(void, tw_screen_uploaded, (int ticks), { Module['page'].uploaded(ticks); });
EM_JS(void, tw_screen_end, (), { Module['page'].end(); });

class CanvasDisplay : public AdapterDisplay {
public:
    bool probe() override { return tw_screen_probe() != 0; }
    bool begin(const AdapterScreen& screen) override {
        return tw_screen_begin(screen.width, screen.height, screen.vram, screen.dac,
                               &screen.palette_serial, &screen.pixels_serial) != 0;
    }
    void changed(bool palette) override {
        if (palette) {
            tw_screen_uploaded(timer_ticks());
        }
    }
    void end() override { tw_screen_end(); }
};

CanvasDisplay canvas_display;

// Attached before main runs, so the adapter always has the page's screen.
const bool attached = (adapter_attach(&canvas_display), true);

}  // namespace
