// SPDX-License-Identifier: MIT
// Whether a GIF frame of changed pixels would be smaller as several
// rectangles than as the one that bounds them all.
//
//   bench_gif_split FILE.gif ...
//
// Every frame after the first is read back (giflib) with its indices and
// its transparent entry, and cut the way an encoder would cut it: into bands
// at runs of at least `gap` rows that carry no pixel, each band into pieces
// at such runs of columns, each piece trimmed to its pixels. Each piece is
// coded by giflib as an image of its own, with the 8 bytes of the control
// block every image needs. Each frame keeps the smallest of the whole and
// the cuts at gaps of 2, 8, 32 and 128; the sum is set against the frames
// coded whole the same way. Printed per file: frames, the bytes of the
// whole frames, of the smallest ways, the frames cut, and the pieces of a
// cut frame.
#include <gif_lib.h>

#include <cstdio>
#include <cstdint>
#include <vector>

namespace {

struct Piece {
    int left, top, right, bottom;  // right and bottom exclusive
};

int count_bytes(GifFileType* gif, const GifByteType*, int size) {
    *static_cast<size_t*>(gif->UserData) += static_cast<size_t>(size);
    return size;
}

// Bytes of one image: its descriptor, local table and LZW data, plus the
// graphic control block that carries its delay and transparent entry.
size_t coded_size(const std::vector<uint8_t>& raster, int stride, const Piece& piece, int colours) {
    size_t bytes = 0;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, count_bytes, &error);
    if (!gif) return 0;
    std::vector<GifColorType> entries(static_cast<size_t>(colours));
    ColorMapObject* map = GifMakeMapObject(colours, entries.data());
    EGifPutScreenDesc(gif, piece.right, piece.bottom, 8, 0, map);
    const size_t header = bytes;
    EGifPutImageDesc(gif, 0, 0, piece.right - piece.left, piece.bottom - piece.top, false, nullptr);
    for (int y = piece.top; y < piece.bottom; ++y) {
        std::vector<GifPixelType> line(raster.begin() + y * stride + piece.left,
                                       raster.begin() + y * stride + piece.right);
        EGifPutLine(gif, line.data(), static_cast<int>(line.size()));
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return bytes - header - 1 + 8;  // without the header and the trailer, with the control block
}

// Cuts a rectangle at rows (across) or columns (down) that carry no pixel.
std::vector<Piece> cut(const std::vector<uint8_t>& raster, int stride, const Piece& whole, int transparent,
                       bool rows, int gap) {
    std::vector<Piece> pieces;
    const int from = rows ? whole.top : whole.left;
    const int to = rows ? whole.bottom : whole.right;
    int start = -1, last = -1;  // the piece's first and last line with a pixel
    for (int at = from; at <= to; ++at) {
        bool empty = at == to;
        if (!empty) {
            empty = true;
            const int other_from = rows ? whole.left : whole.top;
            const int other_to = rows ? whole.right : whole.bottom;
            for (int o = other_from; o < other_to && empty; ++o) {
                const int x = rows ? o : at, y = rows ? at : o;
                empty = raster[y * stride + x] == transparent;
            }
        }
        if (!empty) {
            if (start < 0) start = at;
            last = at;
        }
        if (start >= 0 && (at == to || at - last >= gap)) {
            const int end = last + 1;
            pieces.push_back(rows ? Piece{whole.left, start, whole.right, end} : Piece{start, whole.top, end, whole.bottom});
            start = -1;
        }
    }
    return pieces;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_gif_split FILE.gif ...\n");
        return 2;
    }
    std::printf("%-28s %7s %14s %14s %8s %11s %16s\n", "file", "frames", "whole bytes", "smallest", "change",
                "frames cut", "pieces a cut");
    for (int i = 1; i < argc; ++i) {
        int error = 0;
        GifFileType* gif = DGifOpenFileName(argv[i], &error);
        if (!gif || DGifSlurp(gif) != GIF_OK) {
            std::fprintf(stderr, "%s: cannot read\n", argv[i]);
            return 1;
        }
        size_t whole_bytes = 0, split_bytes = 0, pieces_total = 0;
        int frames = 0, frames_cut = 0;
        for (int f = 1; f < gif->ImageCount; ++f) {
            const SavedImage& image = gif->SavedImages[f];
            GraphicsControlBlock control;
            DGifSavedExtensionToGCB(gif, f, &control);
            const int width = image.ImageDesc.Width, height = image.ImageDesc.Height;
            const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
            const std::vector<uint8_t> raster(image.RasterBits, image.RasterBits + width * height);
            const Piece all{0, 0, width, height};
            const size_t whole = coded_size(raster, width, all, map->ColorCount);
            whole_bytes += whole;
            ++frames;
            size_t best = whole, best_pieces = 1;
            for (int gap : {2, 8, 32, 128}) {
                if (control.TransparentColor == NO_TRANSPARENT_COLOR) break;
                size_t bytes = 0, pieces = 0;
                for (const Piece& band : cut(raster, width, all, control.TransparentColor, true, gap)) {
                    for (const Piece& column : cut(raster, width, band, control.TransparentColor, false, gap)) {
                        for (const Piece& piece : cut(raster, width, column, control.TransparentColor, true, gap)) {
                            bytes += coded_size(raster, width, piece, map->ColorCount);
                            ++pieces;
                        }
                    }
                }
                if (bytes < best) {
                    best = bytes;
                    best_pieces = pieces;
                }
            }
            split_bytes += best;
            if (best_pieces > 1) {
                ++frames_cut;
                pieces_total += best_pieces;
            }
        }
        std::printf("%-28s %7d %14zu %14zu %7.1f%% %11d %16.1f\n", argv[i], frames, whole_bytes, split_bytes,
                    whole_bytes ? 100.0 * (static_cast<double>(split_bytes) / whole_bytes - 1) : 0.0, frames_cut,
                    frames_cut ? static_cast<double>(pieces_total) / frames_cut : 0.0);
        DGifCloseFile(gif, &error);
    }
    return 0;
}
