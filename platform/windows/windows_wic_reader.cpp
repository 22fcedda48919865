// SPDX-License-Identifier: MIT
// PNG and GIF pictures on Windows, through the Windows Imaging Component
// (the system's own codecs; Debian has no Windows builds of libpng and
// giflib). They come out as the Linux readers give them: a palette picture
// keeps its palette and indices (a PNG's transparent entries over black, a
// GIF's first image on its logical screen, filled with the background
// entry); any other PNG is put over black where it is transparent and keeps
// its colours exactly, in the order they first appear. Windows has no
// colour reducer of the Linux build's, so a picture of more than 256
// colours is refused.
#include <windows.h>

#include <wincodec.h>

#include <algorithm>
#include <cstring>

#include "formats/source_image.h"

namespace formats {

namespace {

// One COM object, released at the end of its scope.
template <typename T>
class Com {
public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() {
        if (p_) p_->Release();
    }
    T** put() { return &p_; }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

[[noreturn]] void wic_fail(const char* kind, const char* what) { fail(std::string(kind) + ": " + what); }

IWICImagingFactory* factory() {
    static IWICImagingFactory* made = [] {
        // The programs' one thread that reads pictures; a thread that has
        // its own apartment already keeps it.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        IWICImagingFactory* f = nullptr;
        if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&f)))) {
            f = nullptr;
        }
        return f;
    }();
    return made;
}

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

uint8_t over_black(unsigned value, unsigned alpha) { return static_cast<uint8_t>((value * alpha + 127) / 255); }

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
    SourceImage image;
    image.width = static_cast<int>(decoded.width);
    image.height = static_cast<int>(decoded.height);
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
        for (const WICColor colour : palette_of("PNG", decoded.frame.get())) {
            const unsigned a = colour >> 24;
            image.palette.push_back({over_black(colour >> 16 & 0xFF, a), over_black(colour >> 8 & 0xFF, a),
                                     over_black(colour & 0xFF, a)});
        }
        image.pixels = indices_of("PNG", decoded.frame.get(), decoded.width, decoded.height, kind.bits);
        check_pixels_in_palette(image, "PNG palette");
        return image;
    }
    // Any other kind of pixel: red, green, blue and alpha, over black.
    check_picture_size(decoded.width, decoded.height, 4);
    Com<IWICFormatConverter> converter;
    if (FAILED(factory()->CreateFormatConverter(converter.put())) ||
        FAILED(converter->Initialize(decoded.frame.get(), GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone,
                                     nullptr, 0.0, WICBitmapPaletteTypeCustom))) {
        wic_fail("PNG", "the pixels could not be read");
    }
    const size_t count = static_cast<size_t>(decoded.width) * decoded.height;
    std::vector<uint8_t> rgba(count * 4);
    if (FAILED(converter->CopyPixels(nullptr, decoded.width * 4, static_cast<UINT>(rgba.size()), rgba.data()))) {
        wic_fail("PNG", "the pixels could not be read");
    }
    image.rgb.resize(count * 3);
    for (size_t i = 0; i < count; ++i) {
        const unsigned a = rgba[4 * i + 3];
        for (int c = 0; c < 3; ++c) {
            image.rgb[3 * i + c] = over_black(rgba[4 * i + c], a);
        }
    }
    image.reduce = exact_or_refused;
    return image;
}

SourceImage read_gif(const uint8_t* data, size_t size) {
    Decoded decoded;
    decode("GIF", GUID_ContainerFormatGif, data, size, decoded);
    if (!IsEqualGUID(decoded.format, GUID_WICPixelFormat8bppIndexed)) {
        wic_fail("GIF", "the image is not a palette image");
    }
    // The image's place on its logical screen; a screen too small for it
    // (some writers leave it 0) gives way to the image's own size.
    Com<IWICMetadataQueryReader> file_data;
    Com<IWICMetadataQueryReader> frame_data;
    // Without metadata (a codec that gives none), the image stands alone.
    decoded.decoder->GetMetadataQueryReader(file_data.put());
    decoded.frame->GetMetadataQueryReader(frame_data.put());
    const unsigned screen_width = metadata_number(file_data.get(), L"/logscrdesc/Width", 0);
    const unsigned screen_height = metadata_number(file_data.get(), L"/logscrdesc/Height", 0);
    const unsigned background_entry = metadata_number(file_data.get(), L"/logscrdesc/BackgroundColorIndex", 0);
    const unsigned frame_left = metadata_number(frame_data.get(), L"/imgdesc/Left", 0);
    const unsigned frame_top = metadata_number(frame_data.get(), L"/imgdesc/Top", 0);
    const bool on_screen = screen_width > 0 && screen_height > 0 && frame_left + decoded.width <= screen_width &&
                           frame_top + decoded.height <= screen_height;
    SourceImage image;
    image.width = static_cast<int>(on_screen ? screen_width : decoded.width);
    image.height = static_cast<int>(on_screen ? screen_height : decoded.height);
    check_picture_size(static_cast<uint64_t>(image.width), static_cast<uint64_t>(image.height), 1);
    check_picture_size(decoded.width, decoded.height, 1);
    // The transparent entry keeps its colour, as the Linux build's does.
    for (const WICColor colour : palette_of("GIF", decoded.frame.get())) {
        image.palette.push_back({static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                                 static_cast<uint8_t>(colour)});
    }
    const uint8_t background =
        background_entry < image.palette.size() ? static_cast<uint8_t>(background_entry) : 0;
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, background);
    const std::vector<uint8_t> frame = indices_of("GIF", decoded.frame.get(), decoded.width, decoded.height, 8);
    const unsigned left = on_screen ? frame_left : 0;
    const unsigned top = on_screen ? frame_top : 0;
    for (UINT y = 0; y < decoded.height; ++y) {
        std::memcpy(&image.pixels[static_cast<size_t>(top + y) * image.width + left],
                    &frame[static_cast<size_t>(y) * decoded.width], decoded.width);
    }
    check_pixels_in_palette(image, "GIF colour table");
    return image;
}

}  // namespace formats
