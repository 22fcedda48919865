// SPDX-License-Identifier: MIT
// The key codes the window gives, read the way the program reads them: the
// emulated adapter's mode is set with the window display, keys are typed
// into the real window, and read_key returns their DOS codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "base/platform.h"
#include "platform/host/host.h"
#include "tests/support/process.h"
#include "tests/support/x_server.h"

namespace {

struct KeyCase {
    const char* key;  // as xdotool names it
    std::vector<int> codes;
};

const std::vector<KeyCase> KEYS = {
    {"s", {0x73}},       {"S", {0x53}},         {"Return", {13}},      {"KP_Enter", {13}},
    {"Escape", {27}},    {"BackSpace", {8}},    {"Tab", {9}},          {"space", {0x20}},
    {"ctrl+a", {1}},     {"ctrl+s", {19}},      {"ctrl+c", {3}},       {"Shift_L", {}},
    {"Control_L", {}},   {"Alt_L", {}},         {"Up", {0, 0x48}},     {"Down", {0, 0x50}},
    {"Left", {0, 0x4B}}, {"Right", {0, 0x4D}},  {"Home", {0, 0x47}},   {"End", {0, 0x4F}},
    {"Prior", {0, 0x49}}, {"Next", {0, 0x51}},  {"Insert", {0, 0x52}}, {"Delete", {0, 0x53}},
    {"F1", {0, 0x3B}},   {"F10", {0, 0x44}},    {"F11", {0, 0x85}},    {"F12", {0, 0x86}},
    {"KP_Up", {0, 0x48}}, {"1", {'1'}},         {"exclam", {'!'}},     {"Z", {'Z'}},
};

TEST(WindowKeyCodes, EachKeyPressGivesItsDosCodesOnce) {
    if (!xtest::xvfb_installed()) GTEST_SKIP() << "Xvfb is not installed";
    xtest::XServer x(1024, 768);
    ASSERT_TRUE(x.ok());
    process::clear_environment();
    setenv("DISPLAY", x.name().c_str(), 1);
    setenv("TINTWAVE_DISPLAY", "window", 1);
    host_install_signal_handlers();

    uint8_t block[256];
    ASSERT_EQ(vbe_get_controller_info(block), 1);
    ASSERT_EQ(vbe_set_mode(0x100), 1);
    // The waits sleep on the display connection rather than polling it.
    EXPECT_GE(host_display_event_fd(), 0);
    ASSERT_TRUE(x.wait_for_window("Tintwave", 20));

    std::vector<std::string> typed;
    std::vector<int> expected;
    for (const KeyCase& k : KEYS) {
        typed.push_back(k.key);
        expected.insert(expected.end(), k.codes.begin(), k.codes.end());
    }
    typed.push_back("z");  // the end of the keys
    // Should a key never arrive, the stop makes read_key give up.
    std::thread watchdog([] {
        for (int k = 0; k < 200 && !host_stop_requested(); ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        host_request_stop(0);
    });
    const bool typed_ok = x.type_keys(typed);
    std::vector<int> codes;
    for (;;) {
        const int code = read_key();
        if (code == 'z' || host_stop_requested()) break;
        codes.push_back(code);
    }
    host_request_stop(0);
    watchdog.join();
    bios_set_video_mode(3);

    EXPECT_TRUE(typed_ok);
    EXPECT_EQ(codes, expected);
    EXPECT_FALSE(x.window_exists("Tintwave"));
}

}  // namespace
