// SPDX-License-Identifier: MIT
// Bitmaps from elsewhere: none is a picture the program shows, and each must
// be refused with one of the loader's messages, without a crash or a hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/foundation/support.h"

namespace {

TEST(Corpus, EveryExternalBitmapIsRefusedCleanly) {
    namespace fs = std::filesystem;
    const fs::path corpus = BMP_CORPUS_DIR;
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;

    std::vector<fs::path> files;
    for (const char* group : {"b", "g", "q", "x"}) {
        if (!fs::is_directory(corpus / group)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(corpus / group)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "corpus at " << corpus << " holds no files";

    const std::vector<std::string> refusals = {"File too short\n", "File too long\n", "Invalid input file\n"};
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        // Should one be accepted, the showing ends on the first key.
        const auto result = foundation::run({.args = {file.string()}, .display = "none", .stdin_data = "xx"});
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(std::find(refusals.begin(), refusals.end(), result.out), refusals.end()) << result.out;
        EXPECT_EQ(result.err, "");
    }
}

}  // namespace
