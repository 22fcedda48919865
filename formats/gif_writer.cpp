// SPDX-License-Identifier: MIT
#include "formats/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>

namespace gif {

namespace {

// giflib's write callback: it appends to the vector given to EGifOpen as UserData. Returning the
// full size reports success, as giflib takes another count for a write error.
int append_bytes(GifFileType* file, const GifByteType* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(file->UserData);
    bytes->insert(bytes->end(), data, data + size);
    return size;
}

ColorMapObject* colour_map(const Table& colours) {
    GifColorType entries[256];
    for (size_t i = 0; i < colours.size() && i < 256; ++i) entries[i] = {colours[i].r, colours[i].g, colours[i].b};
    // giflib copies the entries, so the local array may go; the caller frees the map. A number of
    // colours that is not a power of two gives null.
    return GifMakeMapObject(static_cast<int>(colours.size()), entries);
}

// A GIF in memory with its screen and global table, as giflib writes it;
// blocks added after the screen are what the caller keeps.
class MemoryGif {
public:
    MemoryGif(int width, int height, const Table& global) {
        int error = 0;
        file_ = EGifOpen(&bytes_, append_bytes, &error);
        if (!file_) return;
        // The version has to be set before the screen is written, because the signature at the
        // head of the file goes out with it.
        EGifSetGifVersion(file_, true);
        ColorMapObject* map = colour_map(global);
        ok_ = map && EGifPutScreenDesc(file_, width, height, 8, 0, map) == GIF_OK;
        GifFreeMapObject(map);
        // Marks where the image blocks will begin. With a global table of two colours that is 6 +
        // 7 + 6 = 19 bytes in.
        screen_ = bytes_.size();
    }
    MemoryGif(const MemoryGif&) = delete;
    MemoryGif& operator=(const MemoryGif&) = delete;
    ~MemoryGif() {
        // close() clears file_, so a file it has handled is not closed again here. The trailer
        // written on this path goes to bytes_, which still exists while the destructor's body
        // runs.
        if (file_) EGifCloseFile(file_, nullptr);
    }

    GifFileType* file() { return ok_ ? file_ : nullptr; }

    // Closed: from the start (or from the end of the screen) to the end,
    // without the trailer giflib writes on closing; empty when giflib
    // failed.
    std::vector<uint8_t> close(bool with_screen, bool ok) {
        int error = 0;
        ok = ok && ok_ && EGifCloseFile(file_, &error) == GIF_OK;
        file_ = nullptr;
        const size_t from = with_screen ? 0 : screen_;
        // The size is tested after closing, when the trailer should be there; the extra 1 ensures
        // there is a last byte to cut off.
        if (!ok || bytes_.size() < from + 1) return {};
        return std::vector<uint8_t>(bytes_.begin() + static_cast<std::ptrdiff_t>(from), bytes_.end() - 1);
    }

private:
    std::vector<uint8_t> bytes_;
    GifFileType* file_ = nullptr;
    bool ok_ = false;
    size_t screen_ = 0;
};

}  // namespace

std::vector<uint8_t> file_start(int width, int height, const Table& global, bool loops) {
    MemoryGif memory(width, height, global);
    GifFileType* file = memory.file();
    bool ok = file != nullptr;
    if (ok && loops) {
        const GifByteType loop[3] = {1, 0, 0};  // for ever
        // The extension goes out in a fixed order: leader, the 11-byte name, the loop data,
        // trailer. The chain of && stops at the first call that fails, and close() then returns
        // nothing.
        ok = EGifPutExtensionLeader(file, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(file, 11, "NETSCAPE2.0") == GIF_OK &&
             EGifPutExtensionBlock(file, 3, loop) == GIF_OK && EGifPutExtensionTrailer(file) == GIF_OK;
    }
    return memory.close(true, ok);
}

std::vector<uint8_t> image_blocks(const StoredImage& image, int width, int height, const Table& global) {
    // giflib writes an image only after a screen, so one is made here and cut off again by
    // close(false, ok). Pass the same global table as to file_start: an image without its own
    // table is packed with a code size taken from it.
    MemoryGif memory(width, height, global);
    GifFileType* file = memory.file();
    if (!file) return {};
    GraphicsControlBlock control = {};
    control.DisposalMode = image.dispose_previous ? DISPOSE_PREVIOUS : DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    // The file stores the delay in 16 bits, so 70000 becomes 65535 and a negative delay becomes 0.
    control.DelayTime = std::clamp(image.delay, 0, 65535);
    control.TransparentColor = image.transparent;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    // The control block applies to the image that follows it, so it must be written before the
    // image's descriptor.
    bool ok = EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK;
    ColorMapObject* map = ok && image.table ? colour_map(*image.table) : nullptr;
    ok = ok && EGifPutImageDesc(file, image.left, image.top, image.width, image.height, false, map) == GIF_OK;
    // giflib has made its own copy of the table by now, so this one can be freed before the rows
    // are written.
    if (map) GifFreeMapObject(map);
    for (int y = 0; ok && y < image.height; ++y) {
        // Rows lie image.width bytes apart with no padding, and exactly image.height of them are
        // written.
        GifPixelType* row = const_cast<GifPixelType*>(image.pixels + static_cast<size_t>(y) * image.width);
        ok = EGifPutLine(file, row, image.width) == GIF_OK;
    }
    return memory.close(false, ok);
}

}  // namespace gif
