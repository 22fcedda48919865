// SPDX-License-Identifier: MIT
// The build without libwebp (Windows, for which Debian has no build of it):
// no animated WebP; the tool refuses .webp before it creates the file.
#include "export/encoders.h"

namespace exporter {

bool writes_webp() { return false; }

Written write_webp(const Animation&, FILE*, const Progress&) {
    Written result;
    result.error = "WebP is not written on this system";
    return result;
}

}  // namespace exporter
