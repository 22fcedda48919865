// SPDX-License-Identifier: MIT
// TINTWAVE.COM in DOSBox: one DOSBox start runs every case of this file;
// messages, statuses and written copies are compared with the host build's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tests/dos/dosbox_session.h"
#include "tests/support/fixture.h"
#include "tests/support/process.h"

namespace {

// The pictures both builds get, by DOS name.
std::vector<std::pair<std::string, std::vector<uint8_t>>> pictures() {
    auto bad = fixture::picture();
    bad[22] = 0x70;  // a height that is not 400
    auto short_file = fixture::picture();
    short_file.pop_back();
    return {
        {"P.BMP", fixture::picture({.cycle_start = 200, .loop_mode = 0})},
        {"PL.BMP", fixture::picture({.cycle_start = 250, .loop_mode = 1, .trailing = 7, .seed = 2})},
        {"Z.BMP", fixture::picture({.cycle_start = 0, .loop_mode = 0, .seed = 3})},
        {"SHORT.BMP", short_file},
        {"LONG.BMP", fixture::picture({.trailing = 1001})},
        {"BAD.BMP", bad},
    };
}

// A case run by both builds: the command line after the program name (DOS
// spelling; the host gets "/" for "\") and the keys typed.
struct Case {
    std::string args;
    std::string keys;
};

const Case same_cases[] = {
    {"", ""},                                // the usage text
    {"P.BMP -i", ""},                        // options must come first
    {"-z P.BMP", ""},
    {"- P.BMP", ""},
    {"-C 5 P.BMP", ""},                      // -C without -d takes no number
    {"-c 256 P.BMP", ""},
    {"-d -C 300 P.BMP", ""},
    {"-w P.BMP P.BMP", ""},                  // never overwrites
    {"-w SUBDIR P.BMP", ""},                 // a directory's name is taken too
    {"-w NODIR\\OUT.BMP P.BMP", ""},
    {"NOFILE.BMP", ""},
    {"-c 5", ""},                            // no file name left: "(null)"
    {"SHORT.BMP", ""},
    {"LONG.BMP", ""},
    {"BAD.BMP", ""},
    {"-w GONE.BMP BAD.BMP", ""},
    {"-w COPY.BMP P.BMP", ""},
    {"-w REV.BMP -r PL.BMP", ""},
    {"-w REVC.BMP -r -c 20 -l P.BMP", ""},
    {"-w REVZ.BMP -r -n Z.BMP", ""},
    {"-i -k P.BMP", "xx"},
    {"-i -c 0 -l Z.BMP", "xx"},
    {"-i -l Z.BMP", "xx"},
    {"-i -s -s -s -s PL.BMP", "xx"},
    {"-i -n -b -f P.BMP", "xx"},
};

std::vector<std::string> split(const std::string& args) {
    std::vector<std::string> words;
    std::istringstream in(args);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::string host_spelling(std::string text) {
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    return text;
}

struct HostRun {
    std::string out;
    int status;
};

// Settings files beside a copy of the program, and the frame time the
// report then shows.
struct SettingsCase {
    std::string content;
    std::string args;
    int frame_ms;
};

const SettingsCase settings_cases[] = {
    {"40\r\n250\r\n", "-f", 50},   // the last number, scaled by -f
    {"12abc 99", "", 12},          // reading stops at the first non-number
    {"\t-7 \r\n", "", -7},
    {"70000", "", 4464},           // wraps to 16 bits
    {"30\x1A" "45", "", 30},       // an end-of-text byte ends the numbers
    {"word 5", "", 100},
    {"", "", 100},
};

// A 160 KiB FAT12 floppy image on which only free_clusters clusters of
// 512 bytes are free; the rest are marked bad.
std::vector<uint8_t> small_floppy(int free_clusters) {
    std::vector<uint8_t> image(160 * 1024, 0);
    const uint8_t boot[] = {0xEB, 0x3C, 0x90, 'T', 'E', 'S', 'T', 'D', 'I', 'S', 'K',
                            0x00, 0x02,  // bytes per sector
                            1,           // sectors per cluster
                            1, 0,        // reserved sectors
                            2,           // FATs
                            64, 0,       // root directory entries
                            0x40, 0x01,  // 320 sectors
                            0xFE,        // media
                            1, 0,        // sectors per FAT
                            8, 0,        // sectors per track
                            1, 0};       // heads
    std::copy(std::begin(boot), std::end(boot), image.begin());
    image[510] = 0x55;
    image[511] = 0xAA;
    const int clusters = 2 + (320 - 1 - 2 - 4);
    auto set = [&](int cluster, unsigned value) {
        for (int fat : {512, 1024}) {
            uint8_t* at = &image[static_cast<size_t>(fat + cluster * 3 / 2)];
            if (cluster % 2 == 0) {
                at[0] = static_cast<uint8_t>(value);
                at[1] = static_cast<uint8_t>((at[1] & 0xF0) | (value >> 8));
            } else {
                at[0] = static_cast<uint8_t>((at[0] & 0x0F) | (value << 4));
                at[1] = static_cast<uint8_t>(value >> 4);
            }
        }
    };
    set(0, 0xFFE);
    set(1, 0xFFF);
    for (int c = 2 + free_clusters; c < clusters; ++c) set(c, 0xFF7);
    return image;
}

// DOS device names: never a picture (reading CON would wait for the
// keyboard) and never a new file.
const struct {
    const char* args;
    const char* out;
} device_cases[] = {
    {"CON", "Tintwave: cannot open CON\r\n"},
    {"-w NUL P.BMP", "File already exists: NUL\r\n"},
};

class DosBatch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        session = new dosbox::Session();
        host_dir = process::temp_dir();
        for (const auto& [name, bytes] : pictures()) {
            session->put(name, bytes);
            fixture::write_file(host_dir + "/" + name, bytes);
        }
        std::filesystem::create_directory(session->dir() + "/SUBDIR");
        std::filesystem::create_directory(host_dir + "/SUBDIR");
        for (const Case& c : same_cases) {
            same_numbers.push_back(session->add("TINTWAVE.COM " + c.args, c.keys));
        }
        for (const auto& d : device_cases) {
            device_numbers.push_back(session->add(std::string("TINTWAVE.COM ") + d.args));
        }
        adapter_case = session->add("TINTWAVE.COM -d P.BMP", "x");
        showing_case = session->add("TINTWAVE.COM -1 -f -f -f P.BMP");
        after_showing = session->add("VMODE.COM");
        stepped_case = session->add("TINTWAVE.COM -k -r PL.BMP", "sssq");
        after_stepped = session->add("VMODE.COM");
        std::filesystem::copy_file(BREAK_COM, session->dir() + "/BREAK.COM");
        break_case = session->add("BREAK.COM");
        after_break = session->add("VMODE.COM");
        session->put("A.IMG", small_floppy(40));
        session->add_line("imgmount a C:\\A.IMG -t floppy");
        disk_full_case = session->add("TINTWAVE.COM -w A:\\OUT.BMP P.BMP");
        session->add_line("if exist A:\\OUT.BMP echo left>LEFT.TXT");
        for (size_t i = 0; i < std::size(settings_cases); ++i) {
            const std::string dir = "SET" + std::to_string(i);
            session->put(dir + "/TINTWAVE.INI", settings_cases[i].content);
            std::filesystem::copy_file(TINTWAVE_COM, session->dir() + "/" + dir + "/TINTWAVE.COM");
            settings_numbers.push_back(
                session->add(dir + "\\TINTWAVE.COM -i " + settings_cases[i].args + " P.BMP", "xx"));
        }
        run_result = session->run(90);
    }
    static void TearDownTestSuite() { delete session; }

    static HostRun host(const Case& c) {
        std::vector<std::string> argv = {process::tintwave_path()};
        for (const auto& w : split(host_spelling(c.args))) argv.push_back(w);
        const auto r = process::run({.argv = argv,
                                     .env = {{"TINTWAVE_DISPLAY", "none"}},
                                     .stdin_data = c.keys,
                                     .cwd = host_dir});
        // The one name with a directory in it, as DOS spells it.
        std::string out = r.out;
        const size_t at = out.find("NODIR/");
        if (at != std::string::npos) out[at + 5] = '\\';
        return {out, r.status};
    }

    static inline dosbox::Session* session = nullptr;
    static inline std::string host_dir;
    static inline std::vector<int> same_numbers;
    static inline std::vector<int> settings_numbers;
    static inline std::vector<int> device_numbers;
    static inline int adapter_case, showing_case, after_showing, stepped_case, after_stepped, break_case,
        after_break, disk_full_case;
    static inline process::Result run_result;
};

TEST_F(DosBatch, DosBoxRanTheWholeBatch) {
    EXPECT_FALSE(run_result.timed_out);
    EXPECT_EQ(run_result.status, 0) << run_result.out << run_result.err;
}

TEST_F(DosBatch, SameWordsAndStatusAsTheHostBuild) {
    for (size_t i = 0; i < std::size(same_cases); ++i) {
        const Case& c = same_cases[i];
        SCOPED_TRACE("TINTWAVE.COM " + c.args);
        const HostRun expected = host(c);
        const std::string dos = session->output(same_numbers[i]);
        EXPECT_EQ(dosbox::unix_text(dos), expected.out);
        EXPECT_EQ(session->status(same_numbers[i]), expected.status);
        // Every line ends in CR LF.
        for (size_t k = 0; k < dos.size(); ++k) {
            if (dos[k] == '\n') {
                EXPECT_TRUE(k > 0 && dos[k - 1] == '\r') << "bare LF at " << k;
            }
        }
    }
}

TEST_F(DosBatch, SameFilesWrittenAsTheHostBuild) {
    // The host runs of the other test wrote their copies into host_dir; make
    // sure they exist even when this test runs alone.
    for (const Case& c : same_cases) {
        if (c.args.rfind("-w", 0) == 0) host(c);
    }
    for (const char* copy : {"COPY.BMP", "REV.BMP", "REVC.BMP", "REVZ.BMP"}) {
        SCOPED_TRACE(copy);
        ASSERT_TRUE(std::filesystem::exists(host_dir + "/" + copy));
        EXPECT_EQ(fixture::read_file(session->dir() + "/" + copy), fixture::read_file(host_dir + "/" + copy));
    }
    for (const char* absent : {"GONE.BMP", "NODIR"}) {
        EXPECT_EQ(std::filesystem::exists(session->dir() + "/" + absent),
                  std::filesystem::exists(host_dir + "/" + absent))
            << absent;
    }
}

// The text between prefix and suffix, when text has both; else "".
std::string between(const std::string& text, const std::string& prefix, const std::string& suffix) {
    if (text.size() < prefix.size() + suffix.size() || text.rfind(prefix, 0) != 0 ||
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return "";
    }
    return text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
}

bool decimal(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

TEST_F(DosBatch, DeviceNamesAreNeitherPicturesNorNewFiles) {
    for (size_t i = 0; i < std::size(device_cases); ++i) {
        EXPECT_EQ(session->output(device_numbers[i]), device_cases[i].out);
        EXPECT_EQ(session->status(device_numbers[i]), 1);
    }
}

TEST_F(DosBatch, AdapterReportShowsTheVesaBiosAndItsModes) {
    std::istringstream out(dosbox::unix_text(session->output(adapter_case)));
    std::string version, memory, modes, rest;
    std::getline(out, version);
    std::getline(out, memory);
    std::getline(out, modes);
    EXPECT_FALSE(std::getline(out, rest)) << "more lines than three";
    const std::string number = between(version, "VESA ", " BIOS detected");
    const size_t dot = number.find('.');
    EXPECT_TRUE(dot != std::string::npos && decimal(number.substr(0, dot)) && decimal(number.substr(dot + 1)))
        << version;
    EXPECT_TRUE(decimal(between(memory, "Memory size: ", " banks of 64k"))) << memory;
    // "Supported VESA modes:\t", then "0x%04x\t" for each mode.
    const std::string heading = "Supported VESA modes:\t";
    ASSERT_EQ(modes.rfind(heading, 0), 0u) << modes;
    const std::string list = modes.substr(heading.size());
    ASSERT_EQ(list.size() % 7, 0u) << list;
    std::vector<std::string> listed;
    for (size_t at = 0; at < list.size(); at += 7) {
        const std::string entry = list.substr(at, 7);
        EXPECT_EQ(entry.rfind("0x", 0), 0u) << entry;
        EXPECT_EQ(entry[6], '\t') << entry;
        EXPECT_EQ(entry.substr(2, 4).find_first_not_of("0123456789abcdef"), std::string::npos) << entry;
        listed.push_back(entry.substr(0, 6));
    }
    for (const char* mode : {"0x0100", "0x0101"}) {
        EXPECT_NE(std::find(listed.begin(), listed.end(), mode), listed.end()) << mode;
    }
    EXPECT_EQ(session->status(adapter_case), 0);
}

TEST_F(DosBatch, ShowingsEndInTheTextModeTheyFound) {
    struct {
        int showing, mode_after;
    } runs[] = {{showing_case, after_showing}, {stepped_case, after_stepped}};
    for (const auto& r : runs) {
        EXPECT_EQ(session->output(r.showing), "");
        EXPECT_EQ(session->status(r.showing), 0);
        EXPECT_EQ(session->status(r.mode_after), 3);  // 80 x 25 colour text
    }
}

TEST_F(DosBatch, BreakDuringTheShowingSetsTheSavedModeAndEnds) {
    EXPECT_EQ(session->status(break_case), 1);
    EXPECT_EQ(session->status(after_break), 3);
}

TEST_F(DosBatch, FullDiskFailsTheWriteAndLeavesNoCopy) {
    EXPECT_EQ(session->output(disk_full_case), "Write failed: A:\\OUT.BMP, disk full?\r\n");
    EXPECT_EQ(session->status(disk_full_case), 1);
    // The batch wrote "left" into LEFT.TXT if the partial copy stayed.
    const std::string left = session->dir() + "/LEFT.TXT";
    EXPECT_EQ(std::filesystem::exists(left) ? std::filesystem::file_size(left) : 0u, 0u);
}

TEST_F(DosBatch, SettingsFileBesideTheProgramSetsTheFrameTime) {
    for (size_t i = 0; i < std::size(settings_cases); ++i) {
        SCOPED_TRACE("settings file \"" + settings_cases[i].content + "\"");
        const std::string out = dosbox::unix_text(session->output(settings_numbers[i]));
        EXPECT_NE(out.find("Animation speed: " + std::to_string(settings_cases[i].frame_ms) + " msec/frame\n"),
                  std::string::npos)
            << out;
    }
}

// A plain VGA adapter: showings are refused before any mode change, and
// writing runs work all the same.
TEST(DosWithoutVesa, ShowingRefusedAndWritingWorks) {
    dosbox::Session session;
    session.put("P.BMP", fixture::picture());
    const int show = session.add("TINTWAVE.COM -d -i P.BMP", "xx");
    const int write = session.add("TINTWAVE.COM -w COPY.BMP -i P.BMP");
    const int mode = session.add("VMODE.COM");
    const auto result = session.run(30, "", "vgaonly");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(session.output(show), "No VESA support found!\r\n");
    EXPECT_EQ(session.status(show), 1);
    EXPECT_EQ(session.output(write), "Wrote file: COPY.BMP\r\n");
    EXPECT_EQ(session.status(write), 1);
    EXPECT_EQ(fixture::read_file(session.dir() + "/COPY.BMP"), fixture::picture());
    EXPECT_EQ(session.status(mode), 3);
}

}  // namespace
