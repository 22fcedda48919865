// SPDX-License-Identifier: MIT
// PNG and GIF pictures on Windows, decoded by the Windows Imaging Component
// (the system's own codecs; Debian has no Windows builds of libpng and
// giflib) into what libpng and giflib give the Linux readers, and made
// pictures by the same rules (formats/decoded_picture.h). Windows has no
// counterpart of the Linux build's colour reducer, so a picture of more
// than 256 colours is refused.
#include <algorithm>
#include <utility>

#include "formats/decoded_picture.h"
#include "formats/source_image.h"
#include "platform/windows/windows_wic.h"

namespace formats {

namespace {

[[noreturn]] void wic_fail(const char* kind, const char* what) { fail(std::string(kind) + ": " + what); }

using wic::Com;
using wic::factory;

// An unsigned number of a frame's or a file's metadata; fallback where it
// has none.
unsigned metadata_number(IWICMetadataQueryReader* reader, const wchar_t* name, unsigned fallback) {
    if (!reader) return fallback;
    PROPVARIANT value;
    PropVariantInit(&value);
    unsigned number = fallback;
    if (SUCCEEDED(reader->GetMetadataByName(name, &value))) {
        switch (value.vt) {
            case VT_UI1: number = value.bVal; break;
            case VT_UI2: number = value.uiVal; break;
            case VT_UI4: number = value.ulVal; break;
            case VT_BOOL: number = value.boolVal ? 1 : 0; break;
            default: break;
        }
    }
    PropVariantClear(&value);
    return number;
}

struct Decoded {
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    UINT width = 0;
    UINT height = 0;
    WICPixelFormatGUID format = {};
};

void decode(const char* kind, const GUID& container, const uint8_t* data, size_t size, Decoded& out) {
    IWICImagingFactory* f = factory();
    if (!f) wic_fail(kind, "the system's imaging component is missing");
    Com<IWICStream> stream;
    if (size > 0xFFFFFFFFu || FAILED(f->CreateStream(stream.put())) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))) ||
        FAILED(f->CreateDecoder(container, nullptr, out.decoder.put())) ||
        FAILED(out.decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnLoad))) {
        wic_fail(kind, "the file could not be read");
    }
    UINT frames = 0;
    if (FAILED(out.decoder->GetFrameCount(&frames)) || frames == 0) {
        fail(std::string("the ") + kind + " file holds no image");
    }
    if (FAILED(out.decoder->GetFrame(0, out.frame.put())) || FAILED(out.frame->GetSize(&out.width, &out.height)) ||
        FAILED(out.frame->GetPixelFormat(&out.format))) {
        wic_fail(kind, "the file could not be read");
    }
}

// The frame's palette as the codec gives it (alpha in the top byte).
std::vector<WICColor> palette_of(const char* kind, IWICBitmapFrameDecode* frame) {
    Com<IWICPalette> palette;
    UINT count = 0;
    if (FAILED(factory()->CreatePalette(palette.put())) || FAILED(frame->CopyPalette(palette.get())) ||
        FAILED(palette->GetColorCount(&count)) || count == 0) {
        wic_fail(kind, "the palette picture has no palette");
    }
    std::vector<WICColor> colours(count);
    if (FAILED(palette->GetColors(count, colours.data(), &count))) {
        wic_fail(kind, "the palette could not be read");
    }
    colours.resize(std::min<UINT>(count, 256));
    return colours;
}

// The frame's pixels as indices, one byte each, at 1, 2, 4 or 8 bits a pixel.
std::vector<uint8_t> indices_of(const char* kind, IWICBitmapSource* frame, UINT width, UINT height, UINT bits) {
    const UINT stride = (width * bits + 31) / 32 * 4;
    std::vector<uint8_t> packed(static_cast<size_t>(stride) * height);
    if (FAILED(frame->CopyPixels(nullptr, stride, static_cast<UINT>(packed.size()), packed.data()))) {
        wic_fail(kind, "the pixels could not be read");
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    const UINT per_byte = 8 / bits;
    const unsigned mask = (1u << bits) - 1;
    for (UINT y = 0; y < height; ++y) {
        const uint8_t* row = &packed[static_cast<size_t>(y) * stride];
        for (UINT x = 0; x < width; ++x) {
            const unsigned shift = 8 - bits * (x % per_byte + 1);
            pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(row[x / per_byte] >> shift & mask);
        }
    }
    return pixels;
}

// Keeps a picture's colours exactly; refuses one of more than 256.
void exact_or_refused(const std::vector<uint8_t>& rgb, int width, int height, std::vector<Rgb>& palette,
                      std::vector<uint8_t>& indices) {
    if (!exact_palette(rgb, static_cast<size_t>(width) * height, palette, indices)) {
        fail("the picture has more than 256 colours, and the Windows programs do not reduce colours");
    }
}

}  // namespace

SourceImage read_png(const uint8_t* data, size_t size) {
    Decoded decoded;
    decode("PNG", GUID_ContainerFormatPng, data, size, decoded);
    DecodedPng png;
    png.width = static_cast<int>(decoded.width);
    png.height = static_cast<int>(decoded.height);
    const struct {
        const GUID* format;
        UINT bits;
    } indexed[] = {{&GUID_WICPixelFormat1bppIndexed, 1},
                   {&GUID_WICPixelFormat2bppIndexed, 2},
                   {&GUID_WICPixelFormat4bppIndexed, 4},
                   {&GUID_WICPixelFormat8bppIndexed, 8}};
    for (const auto& kind : indexed) {
        if (!IsEqualGUID(decoded.format, *kind.format)) continue;
        check_picture_size(decoded.width, decoded.height, 1);
        png.indexed = true;
        // The palette's alpha as tRNS gives it: up to the last entry that
        // is not opaque.
        const std::vector<WICColor> colours = palette_of("PNG", decoded.frame.get());
        size_t alpha_count = 0;
        for (size_t i = 0; i < colours.size(); ++i) {
            png.palette.push_back({static_cast<uint8_t>(colours[i] >> 16), static_cast<uint8_t>(colours[i] >> 8),
                                   static_cast<uint8_t>(colours[i])});
            if (colours[i] >> 24 != 0xFF) alpha_count = i + 1;
        }
        for (size_t i = 0; i < alpha_count; ++i) {
            png.alpha.push_back(static_cast<uint8_t>(colours[i] >> 24));
        }
        png.pixels = indices_of("PNG", decoded.frame.get(), decoded.width, decoded.height, kind.bits);
        return png_picture(std::move(png), exact_or_refused);
    }
    // Any other kind of pixel: red, green, blue and alpha at 8 bits.
    check_picture_size(decoded.width, decoded.height, 4);
    Com<IWICFormatConverter> converter;
    if (FAILED(factory()->CreateFormatConverter(converter.put())) ||
        FAILED(converter->Initialize(decoded.frame.get(), GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone,
                                     nullptr, 0.0, WICBitmapPaletteTypeCustom))) {
        wic_fail("PNG", "the pixels could not be read");
    }
    png.pixels.resize(static_cast<size_t>(decoded.width) * decoded.height * 4);
    if (FAILED(converter->CopyPixels(nullptr, decoded.width * 4, static_cast<UINT>(png.pixels.size()),
                                     png.pixels.data()))) {
        wic_fail("PNG", "the pixels could not be read");
    }
    return png_picture(std::move(png), exact_or_refused);
}

SourceImage read_gif(const uint8_t* data, size_t size) {
    Decoded decoded;
    decode("GIF", GUID_ContainerFormatGif, data, size, decoded);
    if (!IsEqualGUID(decoded.format, GUID_WICPixelFormat8bppIndexed)) {
        wic_fail("GIF", "the image is not a palette image");
    }
    // The logical screen and the image's place on it; without metadata (a
    // codec that gives none), the image stands alone.
    Com<IWICMetadataQueryReader> file_data;
    Com<IWICMetadataQueryReader> frame_data;
    decoded.decoder->GetMetadataQueryReader(file_data.put());
    decoded.frame->GetMetadataQueryReader(frame_data.put());
    DecodedGif gif;
    gif.screen_width = static_cast<int>(metadata_number(file_data.get(), L"/logscrdesc/Width", 0));
    gif.screen_height = static_cast<int>(metadata_number(file_data.get(), L"/logscrdesc/Height", 0));
    gif.background = static_cast<int>(metadata_number(file_data.get(), L"/logscrdesc/BackgroundColorIndex", 0));
    gif.left = static_cast<int>(metadata_number(frame_data.get(), L"/imgdesc/Left", 0));
    gif.top = static_cast<int>(metadata_number(frame_data.get(), L"/imgdesc/Top", 0));
    gif.width = static_cast<int>(decoded.width);
    gif.height = static_cast<int>(decoded.height);
    // The transparent entry keeps its colour, as giflib gives it.
    for (const WICColor colour : palette_of("GIF", decoded.frame.get())) {
        gif.colours.push_back({static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                               static_cast<uint8_t>(colour)});
    }
    check_gif_image(gif);
    gif.pixels = indices_of("GIF", decoded.frame.get(), decoded.width, decoded.height, 8);
    return gif_picture(gif);
}

}  // namespace formats
