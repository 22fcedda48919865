// SPDX-License-Identifier: MIT
// The page's scene player is compiled without the PNG and GIF readers: they
// are built on libpng and giflib, which the page's compiler has no copy of
// here. A PNG or GIF file gets this one line instead.
#include "formats/source_image.h"

namespace formats {

namespace {

constexpr const char* NOT_READ = "PNG/GIF scenes are not read in the page";

}  // namespace

SourceImage read_gif(const uint8_t*, size_t) { fail(NOT_READ); }

SourceImage read_png(const uint8_t*, size_t) { fail(NOT_READ); }

}  // namespace formats
