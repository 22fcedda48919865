// SPDX-License-Identifier: MIT
// Where Linux looks for the settings file when there is none beside the
// program: the person's folder by the base directory rules, then the
// machine's /etc/tintwave.ini, always last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/linux.h"

namespace {

TEST(SettingsPlaces, ThePersonsFolderThenTheMachines) {
    using Places = std::vector<std::string>;
    struct Case {
        const char* config_home;
        const char* home;
        Places places;
    };
    const Case cases[] = {
        {"/cfg", "/home/a", {"/cfg/tintwave/tintwave.ini", "/etc/tintwave.ini"}},
        {nullptr, "/home/a", {"/home/a/.config/tintwave/tintwave.ini", "/etc/tintwave.ini"}},
        // Empty or relative: as if unset.
        {"", "/home/a", {"/home/a/.config/tintwave/tintwave.ini", "/etc/tintwave.ini"}},
        {"cfg", "/home/a", {"/home/a/.config/tintwave/tintwave.ini", "/etc/tintwave.ini"}},
        // No home to speak of: the machine's only.
        {nullptr, nullptr, {"/etc/tintwave.ini"}},
        {nullptr, "home", {"/etc/tintwave.ini"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.config_home ? c.config_home : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        EXPECT_EQ(linux_settings_places(c.config_home, c.home), c.places);
    }
}

}  // namespace
