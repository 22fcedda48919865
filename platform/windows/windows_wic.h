// SPDX-License-Identifier: MIT
// What the Windows programs' uses of the Windows Imaging Component share:
// its COM objects released at the end of their scope, the one factory, and
// one 8-bit indexed picture encoded whole into memory (the GIF and PNG
// writers of the export tool). The readers are windows_wic_reader.cpp.
#ifndef TINTWAVE_WINDOWS_WINDOWS_WIC_H
#define TINTWAVE_WINDOWS_WINDOWS_WIC_H

#include <windows.h>

#include <wincodec.h>

#include <cstdint>
#include <vector>

#include "scene/scene.h"

namespace wic {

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

// The imaging factory, made on first use; null when the system has none.
IWICImagingFactory* factory();

// A file of the container format (GUID_ContainerFormatGif or ...Png)
// holding one picture of width x height stored values, row by row from the
// top, into the palette (1 to 256 colours), as the system's encoder writes
// it; empty when the encoder refuses it.
std::vector<uint8_t> encode_indexed(const GUID& container, int width, int height,
                                    const std::vector<scene::Rgb>& palette, const uint8_t* pixels);

}  // namespace wic

#endif
