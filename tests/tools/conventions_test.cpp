// SPDX-License-Identifier: MIT
// The three tools beside the viewer (tintwave-play, tintwave-convert,
// tintwave-export) say the same things the same way: --version prints the
// name and the project's one version, an unknown option gets one line on
// standard error; and every bound an option has is in the option's
// paragraph of the manual page and in the line that refuses a value past it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/run.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

const char* const TOOLS[] = {"tintwave-play", "tintwave-convert", "tintwave-export"};

// The tools are built beside the viewer.
std::string tool_path(const std::string& name) {
    return (fs::path(process::tintwave_path()).parent_path() / name).string();
}

process::Result run_tool(const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {tool_path(name)};
    argv.insert(argv.end(), args.begin(), args.end());
    return process::run({.argv = argv, .env = {{"TINTWAVE_DISPLAY", "none"}}, .unset_env = {"TINTWAVE_MESSAGES"},
                         .timeout_s = 20});
}

TEST(ToolConventions, VersionIsTheNameAndTheProjectsVersion) {
    for (const char* tool : TOOLS) {
        SCOPED_TRACE(tool);
        const process::Result result = run_tool(tool, {"--version"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, std::string(tool) + " " + PROGRAM_VERSION + "\n");
        EXPECT_EQ(result.err, "");
    }
}

TEST(ToolConventions, AnUnknownOptionGetsOneLineOnStandardError) {
    for (const char* tool : TOOLS) {
        for (const char* option : {"--frobnicate", "-k", "--versions"}) {
            SCOPED_TRACE(std::string(tool) + " " + option);
            const process::Result result = run_tool(tool, {option, "a.lbm", "b.gif"});
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, std::string(tool) + ": unknown option " + option + " (see --help)\n");
        }
    }
}

// The text of a manual page's paragraph for an option (from its .TP line to
// the next paragraph macro), with the roff escapes the pages use turned
// into their characters.
std::string option_paragraph(const std::string& page, const std::string& option) {
    std::ifstream in(page);
    std::string line, text;
    bool inside = false, tagged = false;
    std::string roff_option;
    for (char c : option) roff_option += c == '-' ? std::string("\\-") : std::string(1, c);
    while (std::getline(in, line)) {
        if (inside && (line.rfind(".TP", 0) == 0 || line.rfind(".SH", 0) == 0 || line.rfind(".PP", 0) == 0 ||
                       line.rfind(".SS", 0) == 0)) {
            break;
        }
        if (tagged && (line.rfind(".B " + roff_option, 0) == 0 || line.rfind(".BI " + roff_option, 0) == 0 ||
                       line.rfind(".BR " + roff_option, 0) == 0)) {
            inside = true;
        }
        tagged = line.rfind(".TP", 0) == 0;
        if (inside) text += line + "\n";
    }
    std::string plain;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text.compare(k, 2, "\\-") == 0) {
            plain += '-';
            ++k;
        } else if (text.compare(k, 4, "\\(mu") == 0) {
            plain += 'x';
            k += 3;
        } else if (text.compare(k, 3, "\\fR") == 0 || text.compare(k, 3, "\\fP") == 0 ||
                   text.compare(k, 3, "\\fI") == 0 || text.compare(k, 3, "\\fB") == 0) {
            k += 2;
        } else {
            plain += text[k];
        }
    }
    return plain;
}

// Whether text names number as a number of its own, not as a part of a
// longer one ("0" is not named by "1000000" or by "0.125").
bool names_number(const std::string& text, const std::string& number) {
    const auto digit = [&](size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
    for (size_t at = text.find(number); at != std::string::npos; at = text.find(number, at + 1)) {
        const size_t end = at + number.size();
        const bool alone_before = at == 0 || (!digit(at - 1) && text[at - 1] != '.');
        const bool alone_after = !digit(end) && !(end < text.size() && text[end] == '.' && digit(end + 1));
        if (alone_before && alone_after) return true;
    }
    return false;
}

// Every bound, with a value past it: the refusal names the option and each
// bound, and so does the option's paragraph of the manual page.
TEST(ToolConventions, EveryBoundIsInTheManualAndInTheMessage) {
    const std::string source = TINTWAVE_SOURCE_DIR;
    struct Case {
        const char* tool;
        const char* page;
        const char* option;
        std::vector<std::string> values;  // each past a bound
        std::vector<std::string> bounds;
    };
    const std::string seed_max = "18446744073709551615";
    const Case cases[] = {
        {"tintwave-play", "player/tintwave-play.1", "--speed", {"0.1", "9"}, {"0.125", "8"}},
        {"tintwave-play", "player/tintwave-play.1", "--seconds", {"0", "1000001", "99999999999999"}, {"0", "1000000"}},
        {"tintwave-play", "player/tintwave-play.1", "--next-after", {"0", "1000001"}, {"0", "1000000"}},
        {"tintwave-play", "player/tintwave-play.1", "--day-length", {"0", "86401"}, {"1", "86400"}},
        {"tintwave-play", "player/tintwave-play.1", "--seed", {"18446744073709551616"}, {"0", seed_max}},
        {"tintwave-export", "export/tintwave-export.1", "--scale", {"0", "9"}, {"1", "8"}},
        {"tintwave-export", "export/tintwave-export.1", "--speed", {"0.1", "9"}, {"0.125", "8"}},
        {"tintwave-export", "export/tintwave-export.1", "--max-loop", {"0", "601", "100000"}, {"0", "600"}},
        {"tintwave-export", "export/tintwave-export.1", "--seconds", {"0", "601"}, {"0", "600"}},
        {"tintwave-export", "export/tintwave-export.1", "--fps", {"0", "121"}, {"1", "120"}},
        {"tintwave-export", "export/tintwave-export.1", "--at", {"1000000001"}, {"0", "1000000000"}},
        {"tintwave-export", "export/tintwave-export.1", "--frame", {"1000000001"}, {"0", "1000000000"}},
        {"tintwave-export", "export/tintwave-export.1", "--day-length", {"0", "86401"}, {"1", "86400"}},
        {"tintwave-export", "export/tintwave-export.1", "--seed", {"18446744073709551616"}, {"0", seed_max}},
        {"tintwave-convert", "convert/tintwave-convert.1", "--range", {"0-256", "300-310"}, {"0", "255"}},
    };
    for (const Case& c : cases) {
        const std::string manual = option_paragraph(source + "/" + c.page, c.option);
        SCOPED_TRACE(std::string(c.tool) + " " + c.option + "; manual: " + manual);
        ASSERT_FALSE(manual.empty()) << "no paragraph for the option in " << c.page;
        for (const std::string& bound : c.bounds) {
            EXPECT_TRUE(names_number(manual, bound)) << "the manual does not name " << bound;
        }
        for (const std::string& value : c.values) {
            SCOPED_TRACE(value);
            const process::Result result = run_tool(c.tool, {c.option, value, "a.lbm", "b.gif"});
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, "");
            ASSERT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
            EXPECT_NE(result.err.find(c.option), std::string::npos) << result.err;
            for (const std::string& bound : c.bounds) {
                EXPECT_TRUE(names_number(result.err, bound))
                    << "the message does not name " << bound << ": " << result.err;
            }
        }
    }
}

}  // namespace
