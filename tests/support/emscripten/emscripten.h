// SPDX-License-Identifier: MIT
// What the page's scene player (platform/web/scene_player.cpp) takes from
// Emscripten's header, for the tests that compile it natively: the mark
// that keeps a function for the page, which marks nothing here.
#ifndef TINTWAVE_TESTS_SUPPORT_EMSCRIPTEN_H
#define TINTWAVE_TESTS_SUPPORT_EMSCRIPTEN_H

#define EMSCRIPTEN_KEEPALIVE

#endif
