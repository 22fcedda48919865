// SPDX-License-Identifier: MIT
// Every way a text-mode run ends before the display: its one message line,
// its status, and what it leaves in the directory it ran in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "tests/foundation/support.h"
#include "tests/support/fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The pictures the runs read, in a directory of their own; "@name" in a
// case's arguments and message stands for the path of input "name".
class Inputs {
public:
    Inputs() : dir_(process::temp_dir()) {
        const Bytes valid = fixture::picture();
        add("p.bmp", valid);  // exactly the smallest accepted size
        add("max.bmp", fixture::picture({.trailing = 1000}));
        add("long.bmp", fixture::picture({.trailing = 1001}));
        Bytes short_file(valid.begin(), valid.end() - 1);
        add("short.bmp", short_file);
        short_file[0] = 'X';
        add("short_unsigned.bmp", short_file);
        // Wrong signature, width and height at once: still one message.
        add("faults.bmp", edited(valid, {{0, 'X'}, {18, 0x41}, {23, 0x02}}));
        // Height -400: rows stored top-down.
        add("topdown.bmp", edited(valid, {{22, 0x70}, {23, 0xFE}, {24, 0xFF}, {25, 0xFF}}));
        // 4 bits per pixel, a compression scheme and a width above 16 bits
        // claimed: none of these fields is examined.
        add("odd_header.bmp", edited(valid, {{28, 4}, {30, 2}, {20, 1}, {2, 0xEE}, {10, 0x36}}));
        for (const auto& [offset, value] : single_faults()) {
            add("bad" + std::to_string(offset) + ".bmp", edited(valid, {{offset, value}}));
        }
        // A valid picture made 4 GiB longer, its tail a hole: its size modulo
        // 2^32 would fall inside the accepted window.
        fixture::write_file(path("sparse.bmp"), valid);
        EXPECT_EQ(truncate(path("sparse.bmp").c_str(), 4294967296LL + 129078), 0);
    }

    // Each tested header byte with a wrong value; the rest of the file valid.
    static std::vector<std::pair<size_t, uint8_t>> single_faults() {
        return {{0, 'b'}, {1, 'm'}, {18, 0x41}, {19, 0x00}, {22, 0x91}, {23, 0x00}};
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Replaces every "@name" by the input's path.
    std::string expand(const std::string& text) const {
        std::string result;
        for (char c : text) {
            if (c == '@') {
                result += dir_ + "/";
            } else {
                result += c;
            }
        }
        return result;
    }

    const Bytes& bytes(const std::string& name) const { return files_.at(name); }

    // No run may change an input.
    void expect_unchanged() const {
        for (const auto& [name, content] : files_) {
            EXPECT_EQ(fixture::read_file(path(name)), content) << name << " was changed";
        }
        struct stat info;
        ASSERT_EQ(stat(path("sparse.bmp").c_str(), &info), 0);
        EXPECT_EQ(info.st_size, 4294967296LL + 129078);
    }

private:
    static Bytes edited(Bytes bytes, const std::vector<std::pair<size_t, uint8_t>>& edits) {
        for (const auto& [offset, value] : edits) bytes[offset] = value;
        return bytes;
    }
    void add(const std::string& name, const Bytes& bytes) {
        fixture::write_file(path(name), bytes);
        files_[name] = bytes;
    }

    std::string dir_;
    std::map<std::string, Bytes> files_;
};

// What lies in the run's directory before it starts.
enum class Kind { File, Unreadable, DanglingLink, Directory, Fifo };
struct Prepared {
    std::string name;
    Kind kind;
};
const std::string KEPT_CONTENT = "not a picture, must stay as it is\n";

void prepare(const std::string& dir, const Prepared& entry) {
    const std::string path = dir + "/" + entry.name;
    switch (entry.kind) {
        case Kind::File:
        case Kind::Unreadable:
            fixture::write_file(path, Bytes(KEPT_CONTENT.begin(), KEPT_CONTENT.end()));
            if (entry.kind == Kind::Unreadable) {
                ASSERT_EQ(chmod(path.c_str(), 0), 0);
            }
            break;
        case Kind::DanglingLink: ASSERT_EQ(symlink("gone.bmp", path.c_str()), 0); break;
        case Kind::Directory: ASSERT_EQ(mkdir(path.c_str(), 0755), 0); break;
        case Kind::Fifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
    }
}

// Checks that a prepared entry is as it was. The tests run as root, for
// whom an unreadable file opens anyway, so its content is what tells.
void expect_untouched(const std::string& dir, const Prepared& entry) {
    const std::string path = dir + "/" + entry.name;
    namespace fs = std::filesystem;
    switch (entry.kind) {
        case Kind::File:
        case Kind::Unreadable: {
            const Bytes content = fixture::read_file(path);
            EXPECT_EQ(std::string(content.begin(), content.end()), KEPT_CONTENT) << entry.name;
            break;
        }
        case Kind::DanglingLink:
            EXPECT_TRUE(fs::is_symlink(path)) << entry.name;
            EXPECT_FALSE(fs::exists(dir + "/gone.bmp")) << "the link's target was created";
            break;
        case Kind::Directory: EXPECT_TRUE(fs::is_directory(path)); break;
        case Kind::Fifo: EXPECT_TRUE(fs::is_fifo(path)); break;
    }
}

struct ExitCase {
    std::string name;
    std::vector<std::string> args;
    std::string out;                      // the whole of standard output
    int status = 1;
    std::vector<Prepared> prepared = {};  // in the run's directory beforehand
    std::vector<std::string> left = {};   // every name in it afterwards
    std::string copy_of = "";             // copy.bmp must equal this input
    long file_size_limit = -1;
};

// Runs each case in a directory of its own, which is also its working
// directory, so output names are relative and anything created shows.
// No display is usable, so a run that got past its checks by mistake would
// end with the adapter message instead of showing.
void check_cases(const Inputs& inputs, const std::vector<ExitCase>& cases) {
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = process::temp_dir();
        for (const Prepared& entry : c.prepared) prepare(dir, entry);
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(inputs.expand(a));

        const auto result = foundation::run({.args = args,
                                             .display = "unusable",
                                             .stdin_data = "",
                                             .cwd = dir,
                                             .file_size_limit = c.file_size_limit});
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.out, inputs.expand(c.out));
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, "");

        std::vector<std::string> expected_left = c.left;
        std::sort(expected_left.begin(), expected_left.end());
        EXPECT_EQ(foundation::listing(dir), expected_left);
        for (const Prepared& entry : c.prepared) expect_untouched(dir, entry);
        if (!c.copy_of.empty() && std::filesystem::exists(dir + "/copy.bmp")) {
            EXPECT_EQ(fixture::read_file(dir + "/copy.bmp"), inputs.bytes(c.copy_of));
        }
    }
    inputs.expect_unchanged();
}

const std::string WROTE = "Wrote file: copy.bmp\n";
const Prepared TAKEN = {"taken.bmp", Kind::File};

TEST(RunExits, EachEndOfATextModeRun) {
    const Inputs inputs;
    std::vector<ExitCase> cases = {
        {"no arguments", {}, foundation::USAGE_TEXT, 0},
        {"argument without a dash", {"x", "@p.bmp"}, "Illegal option: x\n"},
        {"file name followed by an option", {"@p.bmp", "-i"}, "Illegal option: @p.bmp\n"},
        {"unknown letter", {"-q", "@p.bmp"}, "Illegal option: -q\n"},
        {"letters are case-sensitive", {"-I", "@p.bmp"}, "Illegal option: -I\n"},
        {"dash alone", {"-", "@p.bmp"}, "Illegal option: -\n"},
        {"later arguments are not examined", {"-q", "-w", "copy.bmp", "@p.bmp"}, "Illegal option: -q\n"},
        {"-c above 255", {"-c", "256", "@p.bmp"}, "Illegal parameter for option -c\n"},
        {"-C above 255 after -d", {"-d", "-C", "256", "@p.bmp"}, "Illegal parameter for option -C\n"},
        {"-C without -d takes no parameter", {"-C", "5", "@p.bmp"}, "Illegal option: 5\n"},
        {"-C before -d takes no parameter", {"-C", "5", "-d", "@p.bmp"}, "Illegal option: 5\n"},
        {"-w of an existing file", {"-w", "taken.bmp", "@p.bmp"}, "File already exists: taken.bmp\n", 1,
         {TAKEN}, {"taken.bmp"}},
        {"-w of the picture itself", {"-w", "@p.bmp", "@p.bmp"}, "File already exists: @p.bmp\n"},
        {"-w that cannot be created", {"-w", "nowhere/copy.bmp", "@p.bmp"},
         "Cannot open file: nowhere/copy.bmp\n"},
        {"picture missing", {"@missing.bmp"}, "Tintwave: cannot open @missing.bmp\n"},
        {"one argument is always the file name", {"-i"}, "Tintwave: cannot open -i\n"},
        {"-c took the last argument", {"-c", "5"}, "Tintwave: cannot open (null)\n"},
        {"one byte too short", {"@short.bmp"}, "File too short\n"},
        {"too short wins over a wrong signature", {"@short_unsigned.bmp"}, "File too short\n"},
        {"one byte too long", {"@long.bmp"}, "File too long\n"},
        {"signature, width and height wrong", {"@faults.bmp"}, "Invalid input file\n"},
        {"top-down rows", {"@topdown.bmp"}, "Invalid input file\n"},
        {"smallest size accepted", {"-w", "copy.bmp", "@p.bmp"}, WROTE, 1, {}, {"copy.bmp"}, "p.bmp"},
        {"largest size accepted", {"-w", "copy.bmp", "@max.bmp"}, WROTE, 1, {}, {"copy.bmp"}, "max.bmp"},
        {"untested header fields ignored", {"-w", "copy.bmp", "@odd_header.bmp"}, WROTE, 1, {},
         {"copy.bmp"}, "odd_header.bmp"},
        {"writing run prints no report", {"-i", "-d", "-w", "copy.bmp", "@p.bmp"}, WROTE, 1, {},
         {"copy.bmp"}, "p.bmp"},
        {"no usable display", {"@p.bmp"}, "No VESA support found!\n"},
        {"no usable display, debug", {"-d", "-i", "@p.bmp"}, "No VESA support found!\n"},
    };
    for (const auto& [offset, value] : Inputs::single_faults()) {
        const std::string name = "@bad" + std::to_string(offset) + ".bmp";
        cases.push_back({"header byte " + std::to_string(offset) + " wrong", {name}, "Invalid input file\n"});
    }
    check_cases(inputs, cases);
}

// -w creates its file exclusively and never truncates anything; a run that
// ends in an error after creating it removes it again, so afterwards the
// name holds a complete copy or nothing this run made.
TEST(RunExits, OutputFileIsCompleteOrAbsent) {
    const Inputs inputs;
    const std::string full = "Write failed: copy.bmp, disk full?\n";
    check_cases(inputs, {
        {"dangling symbolic link", {"-w", "link.bmp", "@p.bmp"}, "File already exists: link.bmp\n", 1,
         {{"link.bmp", Kind::DanglingLink}}, {"link.bmp"}},
        {"unreadable file", {"-w", "locked.bmp", "@p.bmp"}, "File already exists: locked.bmp\n", 1,
         {{"locked.bmp", Kind::Unreadable}}, {"locked.bmp"}},
        {"picture missing", {"-w", "copy.bmp", "@missing.bmp"}, "Tintwave: cannot open @missing.bmp\n"},
        {"no picture name left", {"-w", "copy.bmp"}, "Tintwave: cannot open (null)\n"},
        {"picture too short", {"-w", "copy.bmp", "@short.bmp"}, "File too short\n"},
        {"picture too long", {"-w", "copy.bmp", "@long.bmp"}, "File too long\n"},
        {"picture invalid", {"-w", "copy.bmp", "@faults.bmp"}, "Invalid input file\n"},
        {"later illegal option", {"-w", "copy.bmp", "-q", "@p.bmp"}, "Illegal option: -q\n"},
        {"later illegal parameter", {"-w", "copy.bmp", "-c", "300", "@p.bmp"},
         "Illegal parameter for option -c\n"},
        {"later -w replaces it", {"-w", "first.bmp", "-w", "copy.bmp", "@p.bmp"}, WROTE, 1, {},
         {"copy.bmp"}, "p.bmp"},
        {"later -w of the same name", {"-w", "copy.bmp", "-w", "copy.bmp", "@p.bmp"},
         "File already exists: copy.bmp\n"},
        {"later -w of an existing file", {"-w", "first.bmp", "-w", "taken.bmp", "@p.bmp"},
         "File already exists: taken.bmp\n", 1, {TAKEN}, {"taken.bmp"}},
        {"later -w that cannot be created", {"-w", "first.bmp", "-w", "nowhere/copy.bmp", "@p.bmp"},
         "Cannot open file: nowhere/copy.bmp\n"},
        {"nothing can be written", {"-w", "copy.bmp", "@p.bmp"}, full, 1, {}, {}, "", 0},
        {"room for all but the last byte", {"-w", "copy.bmp", "@p.bmp"}, full, 1, {}, {}, "", 129077},
        {"no room for the trailing bytes", {"-w", "copy.bmp", "@max.bmp"}, full, 1, {}, {}, "", 129078},
        {"exactly enough room", {"-w", "copy.bmp", "@max.bmp"}, WROTE, 1, {}, {"copy.bmp"}, "max.bmp", 130078},
        {"size beyond 32 bits", {"@sparse.bmp"}, "File too long\n"},
        {"picture is a directory", {"folder"}, "Tintwave: cannot open folder\n", 1,
         {{"folder", Kind::Directory}}, {"folder"}},
        {"picture is a FIFO", {"pipe"}, "Tintwave: cannot open pipe\n", 1, {{"pipe", Kind::Fifo}}, {"pipe"}},
        {"picture is a FIFO, writing", {"-w", "copy.bmp", "pipe"}, "Tintwave: cannot open pipe\n", 1,
         {{"pipe", Kind::Fifo}}, {"pipe"}},
    });
}

}  // namespace
