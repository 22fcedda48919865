// SPDX-License-Identifier: MIT
#include "platform/windows/windows_wic.h"

namespace wic {

// The static's initializer runs once, so a failure is kept too: later calls return null without
// another try. Callers borrow the pointer and must not release it.
IWICImagingFactory* factory() {
    static IWICImagingFactory* made = [] {
        // The programs' one thread that reads and writes pictures; a thread
        // that has its own apartment already keeps it.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        IWICImagingFactory* f = nullptr;
        if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&f)))) {
            f = nullptr;
        }
        return f;
    }();
    return made;
}

// Reads width * height bytes from pixels, one palette index each, with no padding between rows.
// Every failure gives an empty vector, never a partial file.
std::vector<uint8_t> encode_indexed(const GUID& container, int width, int height,
                                    const std::vector<scene::Rgb>& palette, const uint8_t* pixels) {
    IWICImagingFactory* made = factory();
    if (!made || width <= 0 || height <= 0 || palette.empty() || palette.size() > 256) return {};
    Com<IStream> stream;
    // TRUE lets the stream free its memory on its last release, so the bytes are copied out before
    // this returns.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()))) return {};
    Com<IWICBitmapEncoder> encoder;
    Com<IWICBitmapFrameEncode> frame;
    Com<IPropertyBag2> options;
    Com<IWICPalette> colours;
    std::vector<WICColor> entries;
    for (const scene::Rgb& c : palette) {
        // WICColor keeps alpha in the top byte, opaque here: r 1, g 2, b 3 gives 0xFF010203.
        entries.push_back(0xFF000000u | static_cast<WICColor>(c.r) << 16 | static_cast<WICColor>(c.g) << 8 | c.b);
    }
    WICPixelFormatGUID format = GUID_WICPixelFormat8bppIndexed;
    const UINT stride = static_cast<UINT>(width);
    const UINT size = stride * static_cast<UINT>(height);
    // The chain stops at the first failure, and its order matters: the frame is initialized before
    // it is described and filled, and committed before the encoder. SetPixelFormat may put another
    // format in its argument, hence the comparison; the indices would be misread under any other
    // layout.
    const bool ok =
        SUCCEEDED(made->CreateEncoder(container, nullptr, encoder.put())) &&
        SUCCEEDED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)) &&
        SUCCEEDED(encoder->CreateNewFrame(frame.put(), options.put())) &&
        SUCCEEDED(frame->Initialize(options.get())) &&
        SUCCEEDED(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height))) &&
        SUCCEEDED(frame->SetPixelFormat(&format)) && IsEqualGUID(format, GUID_WICPixelFormat8bppIndexed) &&
        SUCCEEDED(made->CreatePalette(colours.put())) &&
        SUCCEEDED(colours->InitializeCustom(entries.data(), static_cast<UINT>(entries.size()))) &&
        SUCCEEDED(frame->SetPalette(colours.get())) &&
        SUCCEEDED(frame->WritePixels(static_cast<UINT>(height), stride, size, const_cast<BYTE*>(pixels))) &&
        SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
    if (!ok) return {};
    STATSTG status;
    // STATFLAG_NONAME spares a name that would have to be freed. The size limit keeps the later
    // cast to ULONG exact.
    if (FAILED(stream->Stat(&status, STATFLAG_NONAME)) || status.cbSize.QuadPart > 0x7FFFFFFF) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(status.cbSize.QuadPart));
    const LARGE_INTEGER start{};
    ULONG read = 0;
    // Encoding moved the stream's position, so it goes back to the start; a short read counts as
    // failure.
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) ||
        FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)) || read != bytes.size()) {
        return {};
    }
    return bytes;
}

}  // namespace wic
