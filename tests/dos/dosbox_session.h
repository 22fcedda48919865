// SPDX-License-Identifier: MIT
// Runs DOS programs in DOSBox from a test: a directory mounted as drive C:,
// a batch file of cases, each with its keys on standard input, its standard
// output in a file and its exit status recorded by the batch file.
#ifndef TINTWAVE_TESTS_DOS_DOSBOX_SESSION_H
#define TINTWAVE_TESTS_DOS_DOSBOX_SESSION_H

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace dosbox {

class Session {
public:
    // A fresh directory for drive C: holding TINTWAVE.COM.
    Session();

    const std::string& dir() const { return dir_; }
    // Puts a file into drive C: (name relative to C:\, with "/" for "\").
    void put(const std::string& name, const std::vector<unsigned char>& bytes) const;
    void put(const std::string& name, const std::string& text) const;

    // Adds a case: a DOS command line, its keys on standard input (none:
    // the keyboard). Returns the case number.
    int add(const std::string& command, const std::string& keys = "");
    // Adds a batch line of its own (a pause, a helper program).
    void add_line(const std::string& line) { batch_ += line + "\r\n"; }

    // Starts DOSBox once for the whole batch, emulating machine. With a
    // display, DOSBox opens its window there and saves screenshots in
    // captures().
    process::Result run(double timeout_s, const std::string& display = "",
                        const std::string& machine = "svga_s3") const;
    std::string captures() const { return dir_ + "/CAPTURE"; }

    // What case n printed (CR LF as DOS wrote it), and its exit status
    // (0..3, or 4 for anything higher, or -1 when it never ended).
    std::string output(int n) const;
    int status(int n) const;

private:
    std::string dir_;
    std::string home_;  // DOSBox's own settings and the configuration
    std::string batch_;
    int cases_ = 0;
};

// DOS text with every CR LF as a plain LF.
std::string unix_text(const std::string& dos_text);

}  // namespace dosbox

#endif
