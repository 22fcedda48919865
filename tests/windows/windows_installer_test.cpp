// SPDX-License-Identifier: MIT
// The Windows installer in a fresh Wine prefix of its own: /S installs the
// programs, the samples and worlds, the folder on the PATH (a prompt then
// finds the tools by name), the Start menu entry, the "Open with"
// keys and the uninstall entry (its icon, publisher and address) without a
// question; the installed player plays the gallery for 2 s and ends with
// status 0; the installed viewer takes its pace from
// %APPDATA%\Tintwave\tintwave.ini where there is no file beside it; the
// uninstaller, also with /S, leaves no file and no key of Tintwave behind,
// and no trace of it on the PATH.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/support/process.h"
#include "tests/windows/wine.h"

namespace {

namespace fs = std::filesystem;

const char* const INSTALLED[] = {"tintwave.exe", "tintwave-play.exe", "tintwave-convert.exe", "tintwave-export.exe",
                                 "README.txt", "LICENSE.txt", "uninstall.exe", "samples/harbour.lbm",
                                 "samples/volcano.lbm", "samples/fairground.lbm", "samples/lake.bmp",
                                 "samples/waterfall.bmp", "samples/valley.json", "samples/valley_day.json"};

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
    // The uninstall entry as "Apps" shows it.
    for (const char* value : {"\"DisplayIcon\"=\"\\\"C:\\\\Program Files\\\\Tintwave\\\\tintwave-play.exe\\\",0\"",
                              "\"Publisher\"=\"The Tintwave developers\"",
                              "\"URLInfoAbout\"=\"https://tintwave.github.io/\""}) {
        EXPECT_NE(installed_registry.find(value), std::string::npos) << value;
    }

    // The folder on the system's PATH: a prompt finds the tools by name.
    EXPECT_NE(installed_registry.find(";C:\\\\Program Files\\\\Tintwave\""), std::string::npos)
        << "not on the PATH";
    for (const std::string tool : {"tintwave-convert", "tintwave-export"}) {
        const auto by_name = wine::run({.argv = {"cmd", "/c", tool, "--version"}, .env = prefix.env()});
        EXPECT_EQ(by_name.status, 0) << by_name.out << by_name.err;
        EXPECT_EQ(wine::unix_text(by_name.out).rfind(tool + " ", 0), 0u) << by_name.out;
    }

    // The Start menu entry's program: the gallery, from the installed samples.
    const auto gallery = wine::run({.argv = {program_dir + "/tintwave-play.exe", "--seconds", "2"},
                                    .env = prefix.env(),
                                    .timeout_s = 60});
    EXPECT_FALSE(gallery.timed_out);
    EXPECT_EQ(gallery.status, 0) << gallery.err;
    EXPECT_EQ(gallery.err, "");

    // The viewer's pace from the user's %APPDATA%\Tintwave\tintwave.ini
    // (the prefix's one user's), and from the file beside it where there is
    // one.
    std::string users_dir;
    for (const auto& user : fs::directory_iterator(drive + "/users")) {
        if (user.path().filename() != "Public" && fs::is_directory(user.path() / "AppData")) users_dir = user.path();
    }
    ASSERT_FALSE(users_dir.empty()) << "no user in the prefix";
    const std::string settings_dir = users_dir + "/AppData/Roaming/Tintwave";
    fs::create_directories(settings_dir);
    const struct {
        const char* beside;  // the file beside the program, or none
        const char* pace;
    } paces[] = {{nullptr, "Animation speed: 250 msec/frame"}, {"40", "Animation speed: 40 msec/frame"}};
    for (const auto& p : paces) {
        std::ofstream(settings_dir + "/tintwave.ini") << "250\r\n";
        if (p.beside) std::ofstream(program_dir + "/tintwave.ini") << p.beside;
        const auto report = wine::run({.argv = {program_dir + "/tintwave.exe", "-i", program_dir + "/samples/lake.bmp"},
                                       .env = {{"WINEPREFIX", prefix.path()}, {"TINTWAVE_DISPLAY", "none"}},
                                       .stdin_data = "xx",
                                       .timeout_s = 60});
        EXPECT_NE(wine::unix_text(report.out).find(p.pace), std::string::npos) << report.out;
        fs::remove(program_dir + "/tintwave.ini");
    }
    fs::remove_all(settings_dir);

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
