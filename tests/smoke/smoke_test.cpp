// SPDX-License-Identifier: MIT
// The program starts, prints its usage text, and runs a whole showing with
// no display.
#include <gtest/gtest.h>

#include "tests/support/fixture.h"
#include "tests/support/process.h"

// Runs the built program as a separate process and checks its status and output, once for the
// usage text and once for a complete showing with the display set to none.
TEST(Smoke, UsageWithoutArguments) {
    const auto result = process::run({.argv = {process::tintwave_path()}});
    EXPECT_EQ(result.status, 0);
    // A result of 0 from rfind with position 0 means that the output begins with this text.
    EXPECT_EQ(result.out.rfind("Usage:   Tintwave [options] file\nOptions:\n", 0), 0u);
    EXPECT_NE(result.out.find("\nVersion: 0.94alpha\n"), std::string::npos);
}

TEST(Smoke, OneCycleShowingWithoutDisplayEndsWithStatusZero) {
    const std::string dir = process::temp_dir();
    fixture::write_file(dir + "/p.bmp", fixture::picture({.cycle_start = 250}));
    const auto result = process::run({.argv = {process::tintwave_path(), "-1", "-f", "-f", "-f", dir + "/p.bmp"},
                                      .env = {{"TINTWAVE_DISPLAY", "none"}}});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out, "");
}
