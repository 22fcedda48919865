// SPDX-License-Identifier: MIT
// Running the Windows programs under Wine, in the one Wine prefix of the
// test run, on its one X server (both made by wine_prefix.sh before the
// tests, kept running between them).
#ifndef TINTWAVE_TESTS_WINDOWS_WINE_H
#define TINTWAVE_TESTS_WINDOWS_WINE_H

#include <span>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace wine {

// The cross-built programs.
std::string viewer_path();
std::string player_path();
std::string converter_path();
std::string exporter_path();

// Wine itself, and the test run's prefix.
std::string program();
std::string prefix();

// The test run's X server (":N"), where every Wine program's windows go.
std::string display();

// Runs command under Wine: argv[0] is the Windows program (a Linux path),
// the rest its arguments; the environment gets the test run's prefix and
// display (unless the command names its own) and quiet Wine. The result's text keeps the program's own line
// ends.
process::Result run(process::Command command);

// Text with every CR LF as LF.
std::string unix_text(const std::string& text);

// A line where the Windows build's text differs from the Linux build's:
// the Linux line, and the Windows line in its place (null: none).
struct LineChange {
    const char* linux_line;
    const char* windows_line;
};
// What the Windows build should print where the Linux build printed
// linux_text: each of its lines the table names changed as the table
// says. *unused gets the table's Linux lines that linux_text lacks, so a
// table that no longer matches the Linux text shows.
std::string windows_text(const std::string& linux_text, std::span<const LineChange> changes,
                         std::vector<std::string>* unused);

}  // namespace wine

#endif
