// SPDX-License-Identifier: MIT
// TINTWAVE_MESSAGES=dialog under a private X server: a run that ends with an
// error shows its line in a message box as well as on standard output, and
// waits for the box to be closed; without the variable no box appears.
#include <gtest/gtest.h>
// After gtest, whose names Xlib's macros would clash with.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <thread>

#include "tests/support/process.h"
#include "tests/support/x_server.h"

namespace {

const char TITLE[] = "Tintwave";

std::future<process::Result> start(xtest::XServer& x, const std::string& picture, bool dialog) {
    process::Command command = {.argv = {process::tintwave_path(), picture},
                                .env = {{"DISPLAY", x.name()}},
                                .unset_env = {"WAYLAND_DISPLAY", "TINTWAVE_MESSAGES"},
                                .timeout_s = 20};
    if (dialog) command.env["TINTWAVE_MESSAGES"] = "dialog";
    return std::async(std::launch::async, [command] { return process::run(command); });
}

// The top-level window whose _NET_WM_NAME is title: the message box sets its
// name as UTF-8 only, which XFetchName does not read.
std::optional<unsigned long> find_box(xtest::XServer& x, const std::string& title, double timeout_s) {
    Display* display = XOpenDisplay(x.name().c_str());
    if (!display) return std::nullopt;
    const Atom name_atom = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    std::optional<unsigned long> found;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    do {
        Window root, parent;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned k = 0; k < count && !found; ++k) {
                Atom type;
                int format;
                unsigned long items, left;
                unsigned char* data = nullptr;
                if (XGetWindowProperty(display, children[k], name_atom, 0, 256, False, utf8, &type, &format, &items,
                                       &left, &data) == Success && data) {
                    XWindowAttributes attributes;
                    if (title == reinterpret_cast<char*>(data) && XGetWindowAttributes(display, children[k], &attributes) &&
                        attributes.map_state == IsViewable) {
                        found = children[k];
                    }
                    XFree(data);
                }
            }
            if (children) XFree(children);
        }
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (!found && std::chrono::steady_clock::now() < deadline);
    XCloseDisplay(display);
    return found;
}

bool still_running(std::future<process::Result>& run) {
    return run.wait_for(std::chrono::milliseconds(300)) != std::future_status::ready;
}

TEST(MessageBox, AFailedRunShowsItsLineAndWaitsForTheBox) {
    if (!xtest::xvfb_installed()) GTEST_SKIP() << "Xvfb is not installed";
    xtest::XServer x(1280, 600);
    ASSERT_TRUE(x.ok());
    // Two lines of different lengths: the box is as wide as its text.
    const std::string short_name = process::temp_dir() + "/a.bmp";
    const std::string long_name = process::temp_dir() + "/" + std::string(30, 'b') + ".bmp";
    int widths[2] = {0, 0};
    int k = 0;
    for (const std::string& name : {short_name, long_name}) {
        SCOPED_TRACE(name);
        auto run = start(x, name, true);
        const auto box = find_box(x, TITLE, 10);
        ASSERT_TRUE(box) << "no message box";
        EXPECT_TRUE(still_running(run)) << "the program did not wait for the box";
        const xtest::Rect rect = x.window_rect(*box);
        widths[k++] = rect.width;
        // Once drawn: text and a button on the box's background, more than
        // one colour.
        bool varied = false;
        for (int tries = 0; tries < 100 && !varied; ++tries) {
            const xtest::Image image = x.screenshot(rect);
            for (uint32_t pixel : image.rgb) varied = varied || pixel != image.rgb[0];
            if (!varied) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(varied) << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
        x.close_window(*box);
        ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "closing the box did not end the run";
        const process::Result result = run.get();
        // The words and the status are the program's own, as without a box.
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "Tintwave: cannot open " + name + "\n");
    }
    EXPECT_GT(widths[1], widths[0] + 100);
}

// The height of the box a run of picture shows, once it has closed it.
int box_height(xtest::XServer& x, const std::string& picture, std::string* out) {
    auto run = start(x, picture, true);
    const auto box = find_box(x, TITLE, 10);
    if (!box) return 0;
    const int height = x.window_rect(*box).height;
    x.close_window(*box);
    if (run.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return 0;
    *out = run.get().out;
    return height;
}

// An ordinary BMP of another size, as a desktop hands the viewer one: the box
// under the loader's line says what the viewer takes (four more lines), and
// the program's own words stay the same.
TEST(MessageBox, ARefusedPictureSaysWhatTheViewerTakes) {
    if (!xtest::xvfb_installed()) GTEST_SKIP() << "Xvfb is not installed";
    xtest::XServer x(1280, 600);
    ASSERT_TRUE(x.ok());
    const std::string ordinary = process::temp_dir() + "/ordinary.bmp";
    {
        // 200 x 100, 8 bits: a 54-byte header, 256 colours and the rows.
        std::string bytes(54 + 1024 + 200 * 100, '\0');
        auto put32 = [&](size_t at, uint32_t v) { for (int k = 0; k < 4; ++k) bytes[at + k] = char(v >> (8 * k)); };
        bytes[0] = 'B', bytes[1] = 'M';
        put32(2, uint32_t(bytes.size())), put32(10, 54 + 1024), put32(14, 40), put32(18, 200), put32(22, 100);
        bytes[26] = 1, bytes[28] = 8;
        std::ofstream(ordinary, std::ios::binary) << bytes;
    }
    std::string refused_out, missing_out;
    const int refused = box_height(x, ordinary, &refused_out);
    const int missing = box_height(x, process::temp_dir() + "/missing.bmp", &missing_out);
    ASSERT_GT(refused, 0) << "no box for the refused picture";
    ASSERT_GT(missing, 0) << "no box for the missing file";
    EXPECT_EQ(refused_out, "File too short\n");
    EXPECT_GT(refused, missing + 40) << "the box of a refused picture holds no more than its line";
}

TEST(MessageBox, NoBoxWithoutTheVariableOrWithoutAnError) {
    if (!xtest::xvfb_installed()) GTEST_SKIP() << "Xvfb is not installed";
    xtest::XServer x(800, 600);
    ASSERT_TRUE(x.ok());
    const std::string missing = process::temp_dir() + "/a.bmp";
    auto failed = start(x, missing, false);
    ASSERT_EQ(failed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const process::Result result = failed.get();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Tintwave: cannot open " + missing + "\n");

    // The usage text ends with status 0: no box either, and the same text.
    process::Command usage = {.argv = {process::tintwave_path()}, .env = {{"DISPLAY", x.name()}}};
    const process::Result plain = process::run(usage);
    usage.env["TINTWAVE_MESSAGES"] = "dialog";
    const process::Result with_dialog = process::run(usage);
    EXPECT_EQ(with_dialog.status, 0);
    EXPECT_EQ(with_dialog.out, plain.out);
    EXPECT_NE(plain.out.find("Version: 0.94alpha"), std::string::npos);
    EXPECT_FALSE(find_box(x, TITLE, 0));
}

}  // namespace
