// SPDX-License-Identifier: MIT
// The Windows installer in a fresh Wine prefix of its own: /S installs the
// programs, the samples, the Start menu entry and the "Open with" keys
// without a question; the installed player plays the gallery for 2 s and
// ends with status 0; the uninstaller, also with /S, leaves no file and no
// key of Tintwave behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/support/process.h"
#include "tests/windows/wine.h"

namespace {

namespace fs = std::filesystem;

const char* const INSTALLED[] = {"tintwave.exe", "tintwave-play.exe", "README.txt", "LICENSE.txt", "uninstall.exe",
                                 "samples/harbour.lbm", "samples/volcano.lbm", "samples/fairground.lbm",
                                 "samples/lake.bmp", "samples/waterfall.bmp"};

// The key names of the prefix's registry files, without their times.
std::set<std::string> registry_keys(const std::string& prefix) {
    std::set<std::string> keys;
    for (const char* file : {"system.reg", "user.reg"}) {
        std::ifstream in(prefix + "/" + file);
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] != '[') continue;
            const size_t end = line.find(']');
            keys.insert(std::string(file) + ":" + line.substr(0, end == std::string::npos ? line.size() : end + 1));
        }
    }
    return keys;
}

std::string registry_text(const std::string& prefix) {
    std::string text;
    for (const char* file : {"system.reg", "user.reg"}) {
        std::ifstream in(prefix + "/" + file);
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::vector<std::string> files_named_tintwave(const std::string& drive) {
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(drive, fs::directory_options::skip_permission_denied, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (lower(it->path().filename().string()).find("tintwave") != std::string::npos) {
            found.push_back(it->path().string());
        }
    }
    return found;
}

class FreshPrefix {
public:
    FreshPrefix() : dir_(process::temp_dir()), prefix_(dir_ + "/prefix") {}
    ~FreshPrefix() { wine_tool({WINESERVER_PROGRAM, "-k"}); }
    const std::string& path() const { return prefix_; }
    std::map<std::string, std::string> env() const { return {{"WINEPREFIX", prefix_}}; }
    // A program of Wine's own (wineboot, wineserver) in this prefix.
    process::Result wine_tool(const std::vector<std::string>& argv, double timeout_s = 120) const {
        return process::run({.argv = argv,
                             .env = {{"WINEPREFIX", prefix_},
                                     {"WINEDEBUG", "-all"},
                                     {"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"},
                                     {"DISPLAY", wine::display()}},
                             .timeout_s = timeout_s});
    }

private:
    std::string dir_;
    std::string prefix_;
};

TEST(WindowsInstaller, InstallsSilentlyPlaysTheGalleryAndUninstallsWithoutATrace) {
    FreshPrefix prefix;
    ASSERT_EQ(prefix.wine_tool({WINEBOOT_PROGRAM, "-i"}).status, 0);
    prefix.wine_tool({WINESERVER_PROGRAM, "-w"});
    const std::set<std::string> keys_before = registry_keys(prefix.path());
    const std::string drive = prefix.path() + "/drive_c";
    const std::string program_dir = drive + "/Program Files/Tintwave";
    const std::string menu_dir = drive + "/ProgramData/Microsoft/Windows/Start Menu/Programs/Tintwave";

    const auto install = wine::run({.argv = {WINDOWS_INSTALLER, "/S"}, .env = prefix.env(), .timeout_s = 120});
    prefix.wine_tool({WINESERVER_PROGRAM, "-w"});
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    for (const char* file : INSTALLED) {
        EXPECT_TRUE(fs::is_regular_file(program_dir + "/" + file)) << file;
    }
    EXPECT_TRUE(fs::is_regular_file(menu_dir + "/Tintwave gallery.lnk"));
    const std::string installed_registry = registry_text(prefix.path());
    for (const char* extension : {".lbm", ".iff", ".bmp"}) {
        EXPECT_NE(installed_registry.find(std::string("[Software\\\\Classes\\\\") + extension +
                                          "\\\\OpenWithList\\\\tintwave-play.exe]"),
                  std::string::npos)
            << extension;
    }
    EXPECT_NE(installed_registry.find("@=\"\\\"C:\\\\Program Files\\\\Tintwave\\\\tintwave-play.exe\\\" \\\"%1\\\"\""),
              std::string::npos)
        << "no open command for the player";

    // The Start menu entry's program: the gallery, from the installed samples.
    const auto gallery = wine::run({.argv = {program_dir + "/tintwave-play.exe", "--seconds", "2"},
                                    .env = prefix.env(),
                                    .timeout_s = 60});
    EXPECT_FALSE(gallery.timed_out);
    EXPECT_EQ(gallery.status, 0) << gallery.err;
    EXPECT_EQ(gallery.err, "");

    const auto uninstall = wine::run({.argv = {program_dir + "/uninstall.exe", "/S"}, .env = prefix.env(), .timeout_s = 120});
    // The uninstaller runs on from a copy of itself; the prefix's server
    // says when every program has ended.
    prefix.wine_tool({WINESERVER_PROGRAM, "-w"});
    EXPECT_EQ(uninstall.status, 0) << uninstall.out << uninstall.err;
    EXPECT_FALSE(fs::exists(program_dir));
    EXPECT_FALSE(fs::exists(menu_dir));
    EXPECT_EQ(files_named_tintwave(drive), std::vector<std::string>{});
    EXPECT_EQ(lower(registry_text(prefix.path())).find("tintwave"), std::string::npos);
    // Keys the installer made for the extensions go too, where nothing else
    // had them.
    for (const std::string& key : registry_keys(prefix.path())) {
        if (keys_before.count(key)) continue;
        EXPECT_EQ(key.find("Software\\\\Classes\\\\."), std::string::npos) << "left: " << key;
        EXPECT_EQ(key.find("Software\\\\Classes\\\\Applications"), std::string::npos) << "left: " << key;
        EXPECT_EQ(key.find("CurrentVersion\\\\Uninstall"), std::string::npos) << "left: " << key;
    }
}

}  // namespace
