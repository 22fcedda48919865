// SPDX-License-Identifier: MIT
// The Windows player is built without the PNG and GIF readers: they are
// built on libpng and giflib, of which Debian has no Windows builds. A PNG
// or GIF file gets this one line instead.
#include "formats/source_image.h"

namespace formats {

namespace {

constexpr const char* NOT_READ = "PNG and GIF files are not read by the Windows programs";

}  // namespace

SourceImage read_gif(const uint8_t*, size_t) { fail(NOT_READ); }

SourceImage read_png(const uint8_t*, size_t) { fail(NOT_READ); }

}  // namespace formats
