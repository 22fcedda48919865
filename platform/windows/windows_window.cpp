// SPDX-License-Identifier: MIT
// The window presenter of the Windows programs (GDI): the screen in a window
// of its own, or in a borderless window over the whole monitor, in the shape
// the screen asks for, with black bars beside it. The screen's pixels are
// kept in a 32-bit DIB section at the screen's own size, and scaled to the
// picture's place in the window (nearest neighbour, by each window pixel's
// centre) in a second one; a colour-table change rewrites only the pixels
// of the entries that changed (runs of each colour index, laid out when the
// pixels change), in the scaled copy alone while there is one (the first
// DIB takes them only when a copy of another size is made from it), and
// only the bands of rows they lie in are copied to the window, 1:1, the
// rest of the window staying as it is. The screen's line (what a key just
// changed) is drawn over the foot of the picture as on Linux: white text in
// Segoe UI (Tahoma where it is missing) on the picture darkened to a third,
// centred, a twentieth of the picture's height; a change of the line redraws
// only its box.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/host/host.h"
#include "platform/windows/windows_host.h"
#include "platform/windows/windows_presenters.h"

namespace {

// From the start of a window's opening to the end of its taking down.
std::atomic<bool> window_in_use{false};

constexpr int INITIAL_WIDTH = 960;
constexpr int INITIAL_HEIGHT = 720;
constexpr int64_t DEFAULT_REFRESH_NS = 16666667;
// Rows of the screen that share one rectangle of the window's update.
constexpr int BAND_ROWS = 16;
// The line's text height in pixels: a twentieth of the picture's height, at
// least 12 and at most 64, as the Linux window's.
constexpr int LINE_SIZE_DIVISOR = 20;
constexpr int LINE_SMALLEST = 12;
constexpr int LINE_LARGEST = 64;
const wchar_t CLASS_NAME[] = L"TintwaveScreen";
const DWORD WINDOW_STYLE = WS_OVERLAPPEDWINDOW;
const DWORD FULLSCREEN_STYLE = WS_POPUP;

// A 32-bit DIB of width x height with its top row first, as the picture,
// its scaled copy and the line's box are all kept; its pixels in bits.
HBITMAP make_top_down_dib(HDC dc, int width, int height, uint32_t** bits) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    const HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    *bits = static_cast<uint32_t*>(pixels);
    return dib;
}

// Deletes a DIB made by make_top_down_dib, first giving the DC it was
// selected into (if that still stands) back what it held before.
void delete_dib(HDC dc, HBITMAP old, HBITMAP* dib, uint32_t** bits) {
    if (!*dib) {
        return;
    }
    if (dc) {
        SelectObject(dc, old);
    }
    DeleteObject(*dib);
    *dib = nullptr;
    *bits = nullptr;
}

// Neighbouring pixels of one colour index on row y, from column x on. A run ends with its row, so
// one fill of length pixels recolours it.
struct Run {
    int32_t y;
    int32_t x;
    int32_t length;
};

class GdiPresenter : public Presenter {
public:
    explicit GdiPresenter(bool fullscreen) : fullscreen_(fullscreen) {}
    ~GdiPresenter() override { take_down(); }

    // Registers the window class once and checks that a screen DC can be had. Success is
    // remembered in registered_, a failure is not, so a later call tries again.
    bool available() override {
        if (registered_) {
            return true;
        }
        WNDCLASSEXW window_class = {};
        window_class.cbSize = sizeof window_class;
        window_class.style = CS_OWNDC;
        window_class.lpfnWndProc = window_procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        window_class.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
        window_class.lpszClassName = CLASS_NAME;
        // A class that already exists will do: the window procedure finds its object through the
        // window, not through the class, so several presenters can share it.
        if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            return false;
        }
        // A desktop to show a window on.
        const HDC screen = GetDC(nullptr);
        if (!screen) {
            return false;
        }
        ReleaseDC(nullptr, screen);
        registered_ = true;
        return true;
    }

    bool begin(const IndexedScreen& screen) override {
        if (!available()) {
            return false;
        }
        window_in_use.store(true);
        if (!window_ && !open_window(screen.aspect)) {
            take_down();
            return false;
        }
        aspect_ = screen.aspect;
        whole_needed_ = true;
        laid_out_ = false;
        return true;
    }

    void present(const IndexedScreen& screen) override {
        if (!window_) {
            return;
        }
        aspect_ = screen.aspect;
        const std::wstring line = screen.line ? windows_wide(screen.line) : std::wstring();
        if (!laid_out_ || screen.width != width_ || screen.height != height_ ||
            screen.pixels_serial != laid_out_pixels_) {
            if (!lay_out(screen)) {
                return;
            }
            whole_needed_ = true;
        } else {
            // A copy for another place (the window resized) is made anew,
            // whole.
            if (!scaled_for(place())) {
                whole_needed_ = true;
            }
            update_colours(screen);
        }
        const HDC dc = GetDC(window_);
        if (whole_needed_) {
            whole_needed_ = false;
            line_text_ = line;
            draw_whole(dc);
        } else if (draw_bands(dc) || line != line_text_) {
            // A band under the line's box, or a new line: the box alone.
            update_line(dc, line);
        }
        GdiFlush();
        ReleaseDC(window_, dc);
    }

    // Takes the messages of the whole thread, not just this window's. TranslateMessage is what
    // queues the WM_CHAR messages from which handle gets its characters.
    void poll_events() override {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    int64_t refresh_ns() override { return refresh_ns_; }

    // Over the foot of the picture.
    bool shows_line() const override { return true; }

    void set_title(const std::string& title) override {
        title_ = windows_wide(title.c_str());
        if (window_) {
            SetWindowTextW(window_, title_.c_str());
        }
    }

    // Returns whether there is a window, not whether the mode changed; without a window the mode
    // stays as it was. fullscreen_ is set first because style() and the WM_SIZE sent by
    // SetWindowPos read it.
    bool set_fullscreen(bool fullscreen) override {
        if (!window_ || fullscreen == fullscreen_) {
            return window_ != nullptr;
        }
        fullscreen_ = fullscreen;
        RECT frame = fullscreen ? monitor_rect() : window_frame(client_width_, client_height_);
        // This replaces the whole style, so WS_VISIBLE has to be given again; the new frame takes
        // effect only with SWP_FRAMECHANGED below.
        SetWindowLongPtrW(window_, GWL_STYLE, static_cast<LONG_PTR>(style() | WS_VISIBLE));
        SetWindowPos(window_, HWND_TOP, frame.left, frame.top, frame.right - frame.left,
                     frame.bottom - frame.top, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
        whole_needed_ = true;
        presenter_damaged();
        return true;
    }

    bool fullscreen() const override { return fullscreen_; }

    void end() override { take_down(); }

private:
    DWORD style() const { return fullscreen_ ? FULLSCREEN_STYLE : WINDOW_STYLE; }

    // The monitor holding the desktop's origin, which is the primary one; the system metrics stand
    // in if its details cannot be had.
    static RECT monitor_rect() {
        const HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        MONITORINFO info = {};
        info.cbSize = sizeof info;
        if (monitor && GetMonitorInfoW(monitor, &info)) {
            return info.rcMonitor;
        }
        return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }

    // A framed window with a client area of width x height, centred on the
    // primary monitor's work area.
    static RECT window_frame(int width, int height) {
        RECT frame = {0, 0, width, height};
        AdjustWindowRectEx(&frame, WINDOW_STYLE, FALSE, 0);
        // The full screen size is the fallback, left in place if the work area cannot be read.
        RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        const int frame_width = frame.right - frame.left;
        const int frame_height = frame.bottom - frame.top;
        // A frame 976 wide in a work area of 1920 starts at (1920 - 976) / 2 = 472. For a frame
        // larger than the work area the offset is held at 0, so the title bar stays reachable.
        const int x = work.left + std::max<int>(0, (work.right - work.left - frame_width) / 2);
        const int y = work.top + std::max<int>(0, (work.bottom - work.top - frame_height) / 2);
        return RECT{x, y, x + frame_width, y + frame_height};
    }

    // Makes the window and the memory DC. On false either may be left behind, and begin calls
    // take_down for that. The client size is stored in fullscreen too, since set_fullscreen needs
    // it to build the frame on the way back.
    bool open_window(ScreenAspect aspect) {
        // As large as the picture's shape allows in the initial size.
        const ScreenPlace initial = fit_picture(INITIAL_WIDTH, INITIAL_HEIGHT, aspect);
        client_width_ = initial.width;
        client_height_ = initial.height;
        const RECT frame = fullscreen_ ? monitor_rect() : window_frame(client_width_, client_height_);
        window_ = CreateWindowExW(0, CLASS_NAME, title_.c_str(), style(), frame.left, frame.top,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), this);
        if (!window_) {
            return false;
        }
        memory_dc_ = CreateCompatibleDC(nullptr);
        const HDC dc = GetDC(window_);
        const int refresh = GetDeviceCaps(dc, VREFRESH);
        // GetDeviceCaps reports 0 or 1 for the hardware's default rate, which is no usable number.
        // A rate of 144 gives 6944444 ns.
        refresh_ns_ = refresh > 1 ? 1000000000LL / refresh : DEFAULT_REFRESH_NS;
        SetStretchBltMode(dc, COLORONCOLOR);
        ReleaseDC(window_, dc);
        ShowWindow(window_, SW_SHOW);
        SetForegroundWindow(window_);
        SetFocus(window_);
        return memory_dc_ != nullptr;
    }

    void take_down() {
        if (window_) {
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            DestroyWindow(window_);
            window_ = nullptr;
            poll_events();
        }
        delete_dib(memory_dc_, old_bitmap_, &dib_, &bits_);
        if (memory_dc_) {
            DeleteDC(memory_dc_);
            memory_dc_ = nullptr;
        }
        delete_dib(scaled_dc_, scaled_old_bitmap_, &scaled_dib_, &scaled_bits_);
        if (scaled_dc_) {
            DeleteDC(scaled_dc_);
            scaled_dc_ = nullptr;
        }
        scaled_at_ = ScreenPlace{};
        scaled_valid_ = false;
        delete_dib(line_dc_, line_old_bitmap_, &line_dib_, &line_bits_);
        line_width_ = 0;
        line_height_ = 0;
        if (line_dc_) {
            DeleteDC(line_dc_);
            line_dc_ = nullptr;
        }
        if (font_) {
            DeleteObject(font_);
            font_ = nullptr;
            font_size_ = 0;
        }
        line_box_ = RECT{};
        line_text_.clear();
        laid_out_ = false;
        window_in_use.store(false);
    }

    // The DIB section of the screen's size, every pixel coloured, and the
    // runs of each colour index.
    bool lay_out(const IndexedScreen& screen) {
        if (screen.width <= 0 || screen.height <= 0) {
            return false;
        }
        if (!dib_ || screen.width != width_ || screen.height != height_) {
            delete_dib(memory_dc_, old_bitmap_, &dib_, &bits_);
            dib_ = make_top_down_dib(memory_dc_, screen.width, screen.height, &bits_);
            if (!dib_) {
                return false;
            }
            old_bitmap_ = static_cast<HBITMAP>(SelectObject(memory_dc_, dib_));
            width_ = screen.width;
            height_ = screen.height;
        }
        GdiFlush();
        for (int i = 0; i < 256; ++i) {
            colours_[i] = screen.rgb(i);
        }
        // Runs of equal indices on each row, grouped by index.
        std::vector<uint32_t> counts(257, 0);
        for (int y = 0; y < height_; ++y) {
            const uint8_t* row = screen.row(y);
            for (int x = 0; x < width_;) {
                int end = x + 1;
                while (end < width_ && row[end] == row[x]) ++end;
                ++counts[row[x]];
                x = end;
            }
        }
        run_start_.assign(257, 0);
        for (int i = 0; i < 256; ++i) {
            run_start_[i + 1] = run_start_[i] + counts[i];
        }
        runs_.resize(run_start_[256]);
        std::vector<uint32_t> fill(run_start_.begin(), run_start_.end() - 1);
        for (int y = 0; y < height_; ++y) {
            const uint8_t* row = screen.row(y);
            uint32_t* out = bits_ + static_cast<size_t>(y) * width_;
            for (int x = 0; x < width_;) {
                int end = x + 1;
                while (end < width_ && row[end] == row[x]) ++end;
                runs_[fill[row[x]]++] = Run{y, x, end - x};
                std::fill(out + x, out + end, colours_[row[x]]);
                x = end;
            }
        }
        bands_.assign(static_cast<size_t>((height_ + BAND_ROWS - 1) / BAND_ROWS), Band{});
        laid_out_pixels_ = screen.pixels_serial;
        laid_out_ = true;
        bits_stale_ = false;
        // New pixels: the scaled copy is made again before it is shown.
        scaled_valid_ = false;
        return true;
    }

    // The pixels of every entry whose colour changed, and the columns each
    // band of rows then needs sent.
    void update_colours(const IndexedScreen& screen) {
        size_t changed_pixels = 0;
        bool any = false;
        GdiFlush();
        for (int i = 0; i < 256; ++i) {
            const uint32_t colour = screen.rgb(i);
            if (colour == colours_[i]) {
                continue;
            }
            colours_[i] = colour;
            const bool scaled = scaled_valid_ && scaled_bits_;
            bits_stale_ = bits_stale_ || scaled;
            for (uint32_t k = run_start_[i]; k < run_start_[i + 1]; ++k) {
                const Run& run = runs_[k];
                if (!scaled) {
                    fill_run(run, colour);
                } else {
                    const int x0 = col_first_[run.x], x1 = col_first_[run.x + run.length];
                    for (int y = row_first_[run.y]; y < row_first_[run.y + 1]; ++y) {
                        uint32_t* row = scaled_bits_ + static_cast<size_t>(y) * scaled_at_.width;
                        std::fill(row + x0, row + x1, colour);
                    }
                }
                Band& band = bands_[static_cast<size_t>(run.y / BAND_ROWS)];
                band.left = std::min(band.left, run.x);
                band.right = std::max(band.right, run.x + run.length);
                changed_pixels += static_cast<size_t>(run.length);
                any = true;
            }
        }
        // Above a third of the picture, one copy of the whole is cheaper.
        if (any && changed_pixels * 3 > static_cast<size_t>(width_) * height_) {
            whole_needed_ = true;
        }
    }

    ScreenPlace place() const {
        RECT client;
        GetClientRect(window_, &client);
        return fit_picture(client.right - client.left, client.bottom - client.top, aspect_);
    }

    // Whether the scaled copy is the picture at this place's size.
    bool scaled_for(const ScreenPlace& at) const {
        return scaled_valid_ && scaled_bits_ && at.width == scaled_at_.width && at.height == scaled_at_.height &&
               static_cast<int>(col_first_.size()) == width_ + 1 && static_cast<int>(row_first_.size()) == height_ + 1;
    }

    // The first window column (row) of each picture column (row) at a size,
    // nearest neighbour by the centre of each window pixel: window pixel X
    // shows picture column floor((X + 0.5) * width / size).
    static void first_of_each(int picture, int size, std::vector<int>& first) {
        first.resize(static_cast<size_t>(picture) + 1);
        for (int x = 0; x <= picture; ++x) {
            // The smallest X with (2X + 1) * picture >= 2 x size.
            const int64_t a = 2 * static_cast<int64_t>(x) * size - picture;
            const int64_t b = 2 * static_cast<int64_t>(picture);
            first[static_cast<size_t>(x)] = static_cast<int>(std::clamp<int64_t>(a <= 0 ? 0 : (a + b - 1) / b, 0, size));
        }
    }

    // One run of the picture's DIB in a colour.
    void fill_run(const Run& run, uint32_t colour) {
        uint32_t* out = bits_ + static_cast<size_t>(run.y) * width_ + run.x;
        std::fill(out, out + run.length, colour);
    }

    // The picture's DIB brought to the colours now shown, where only the
    // scaled copy took their changes.
    void recolour_bits() {
        if (!bits_stale_) {
            return;
        }
        bits_stale_ = false;
        GdiFlush();
        for (int i = 0; i < 256; ++i) {
            for (uint32_t k = run_start_[i]; k < run_start_[i + 1]; ++k) {
                fill_run(runs_[k], colours_[i]);
            }
        }
    }

    // The picture scaled to the place's size, whole, from the picture's DIB.
    bool make_scaled(const ScreenPlace& at) {
        if (at.width <= 0 || at.height <= 0 || !laid_out_) {
            return false;
        }
        if (!scaled_dc_ && !(scaled_dc_ = CreateCompatibleDC(nullptr))) {
            return false;
        }
        if (!scaled_bits_ || at.width != scaled_at_.width || at.height != scaled_at_.height) {
            delete_dib(scaled_dc_, scaled_old_bitmap_, &scaled_dib_, &scaled_bits_);
            scaled_dib_ = make_top_down_dib(scaled_dc_, at.width, at.height, &scaled_bits_);
            if (!scaled_dib_) {
                return false;
            }
            scaled_old_bitmap_ = static_cast<HBITMAP>(SelectObject(scaled_dc_, scaled_dib_));
        }
        recolour_bits();
        scaled_at_ = at;
        scaled_valid_ = true;
        first_of_each(width_, at.width, col_first_);
        first_of_each(height_, at.height, row_first_);
        GdiFlush();
        std::vector<uint32_t> row(static_cast<size_t>(at.width));
        for (int y = 0; y < height_; ++y) {
            const uint32_t* from = bits_ + static_cast<size_t>(y) * width_;
            for (int x = 0; x < width_; ++x) {
                std::fill(row.begin() + col_first_[x], row.begin() + col_first_[x + 1], from[x]);
            }
            for (int out = row_first_[y]; out < row_first_[y + 1]; ++out) {
                std::copy(row.begin(), row.end(), scaled_bits_ + static_cast<size_t>(out) * at.width);
            }
        }
        return true;
    }

    // The picture at its place: the scaled copy (made first where it is not
    // for this size), copied 1:1.
    void copy_picture(HDC dc, const ScreenPlace& at) {
        if (!scaled_for(at) && !make_scaled(at)) {
            return;
        }
        GdiFlush();
        BitBlt(dc, at.x, at.y, at.width, at.height, scaled_dc_, 0, 0, SRCCOPY);
    }

    // The bars and the whole picture.
    void draw_whole(HDC dc) {
        RECT client;
        GetClientRect(window_, &client);
        const ScreenPlace at = fit_picture(client.right, client.bottom, aspect_);
        const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        const RECT bars[4] = {{0, 0, client.right, at.y},
                              {0, at.y + at.height, client.right, client.bottom},
                              {0, at.y, at.x, at.y + at.height},
                              {at.x + at.width, at.y, client.right, at.y + at.height}};
        for (const RECT& bar : bars) {
            if (bar.right > bar.left && bar.bottom > bar.top) {
                FillRect(dc, &bar, black);
            }
        }
        if (laid_out_ && at.width > 0 && at.height > 0) {
            copy_picture(dc, at);
        }
        for (Band& band : bands_) {
            band = Band{};
        }
        line_box_ = RECT{};
        if (laid_out_ && !line_text_.empty()) {
            line_box_ = draw_line_box(dc, at);
        }
    }

    // The font of the line at this text height: Segoe UI, or Tahoma on a
    // system without it (as Wine is).
    HFONT line_font(int size) {
        if (font_ && font_size_ == size) {
            return font_;
        }
        if (font_) {
            DeleteObject(font_);
        }
        static const wchar_t* const face = [] {
            LOGFONTW wanted = {};
            wanted.lfCharSet = DEFAULT_CHARSET;
            wcscpy(wanted.lfFaceName, L"Segoe UI");
            bool found = false;
            const HDC screen = GetDC(nullptr);
            EnumFontFamiliesExW(
                screen, &wanted,
                [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found_flag) -> int {
                    *reinterpret_cast<bool*>(found_flag) = true;
                    return 0;
                },
                reinterpret_cast<LPARAM>(&found), 0);
            ReleaseDC(nullptr, screen);
            return found ? L"Segoe UI" : L"Tahoma";
        }();
        font_ = CreateFontW(-size, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                            CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, face);
        font_size_ = font_ ? size : 0;
        return font_;
    }

    // The line's box over the picture at `at`, drawn: the picture under it
    // (the same scaled copy as the window's) darkened to a third, the text in
    // white over it, centred at the foot of the picture, a half text height
    // above its lower edge, and cut at the picture's sides. Its place in
    // the window, or an empty box where it cannot be drawn.
    RECT draw_line_box(HDC dc, const ScreenPlace& at) {
        if (at.width <= 0 || at.height <= 0 || line_text_.empty()) {
            return RECT{};
        }
        const int size = std::clamp(at.height / LINE_SIZE_DIVISOR, LINE_SMALLEST, LINE_LARGEST);
        const HFONT font = line_font(size);
        if (!font || (!line_dc_ && !(line_dc_ = CreateCompatibleDC(nullptr)))) {
            return RECT{};
        }
        const HGDIOBJ old_font = SelectObject(line_dc_, font);
        RECT text = {0, 0, 0, 0};
        DrawTextW(line_dc_, line_text_.c_str(), -1, &text, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        const int pad_x = size / 2;
        const int pad_y = size / 6;
        const int margin = size / 2;
        const int box_width = std::min<int>(text.right - text.left + 2 * pad_x, at.width);
        const int box_height = std::min<int>(text.bottom - text.top + 2 * pad_y, at.height);
        const int box_x = at.x + (at.width - box_width) / 2;
        const int box_y = std::max(at.y, at.y + at.height - margin - box_height);
        if (box_width <= 0 || box_height <= 0) {
            SelectObject(line_dc_, old_font);
            return RECT{};
        }
        if (!line_dib_ || box_width > line_width_ || box_height > line_height_) {
            delete_dib(line_dc_, line_old_bitmap_, &line_dib_, &line_bits_);
            const int width = std::max(box_width, line_width_);
            const int height = std::max(box_height, line_height_);
            line_dib_ = make_top_down_dib(line_dc_, width, height, &line_bits_);
            if (!line_dib_) {
                SelectObject(line_dc_, old_font);
                return RECT{};
            }
            line_width_ = width;
            line_height_ = height;
            line_old_bitmap_ = static_cast<HBITMAP>(SelectObject(line_dc_, line_dib_));
        }
        // The picture under the box, as the window shows it.
        if (!scaled_for(at) && !make_scaled(at)) {
            SelectObject(line_dc_, old_font);
            return RECT{};
        }
        GdiFlush();
        BitBlt(line_dc_, 0, 0, box_width, box_height, scaled_dc_, box_x - at.x, box_y - at.y, SRCCOPY);
        GdiFlush();
        for (int y = 0; y < box_height; ++y) {
            uint32_t* row = line_bits_ + static_cast<size_t>(y) * line_width_;
            for (int x = 0; x < box_width; ++x) {
                const uint32_t p = row[x];
                row[x] = ((p >> 16 & 0xFF) * 85 / 255) << 16 | ((p >> 8 & 0xFF) * 85 / 255) << 8 | (p & 0xFF) * 85 / 255;
            }
        }
        SetBkMode(line_dc_, TRANSPARENT);
        SetTextColor(line_dc_, RGB(255, 255, 255));
        RECT inside = {0, pad_y, box_width, box_height - pad_y};
        DrawTextW(line_dc_, line_text_.c_str(), -1, &inside, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        SelectObject(line_dc_, old_font);
        BitBlt(dc, box_x, box_y, box_width, box_height, line_dc_, 0, 0, SRCCOPY);
        return RECT{box_x, box_y, box_x + box_width, box_y + box_height};
    }

    // The line as text now wants it: its new box drawn, and the picture put
    // back where the old box showed and the new one does not.
    void update_line(HDC dc, const std::wstring& text) {
        const ScreenPlace at = place();
        const RECT old = line_box_;
        line_text_ = text;
        line_box_ = laid_out_ ? draw_line_box(dc, at) : RECT{};
        if (old.right > old.left && old.bottom > old.top && at.width > 0 && at.height > 0) {
            const HRGN uncovered = CreateRectRgnIndirect(&old);
            if (line_box_.right > line_box_.left) {
                const HRGN covered = CreateRectRgnIndirect(&line_box_);
                CombineRgn(uncovered, uncovered, covered, RGN_DIFF);
                DeleteObject(covered);
            }
            SelectClipRgn(dc, uncovered);
            copy_picture(dc, at);
            SelectClipRgn(dc, nullptr);
            DeleteObject(uncovered);
        }
    }

    // The whole scaled copy copied again with the window clipped to the
    // bands that changed (a pixel more on every side), so each window pixel
    // gets the colour the whole copy gives it; the line's box is left
    // out. Whether a band lay under the box, which then needs drawing anew.
    bool draw_bands(HDC dc) {
        const ScreenPlace at = place();
        if (at.width <= 0 || at.height <= 0) {
            return false;
        }
        HRGN region = nullptr;
        for (size_t b = 0; b < bands_.size(); ++b) {
            Band& band = bands_[b];
            if (band.left >= band.right) {
                continue;
            }
            const int64_t top = static_cast<int64_t>(b) * BAND_ROWS;
            const int64_t bottom = std::min<int64_t>(top + BAND_ROWS, height_);
            const int x0 = at.x + static_cast<int>(band.left * static_cast<int64_t>(at.width) / width_) - 1;
            const int x1 = at.x + static_cast<int>((band.right * static_cast<int64_t>(at.width) + width_ - 1) / width_) + 1;
            const int y0 = at.y + static_cast<int>(top * at.height / height_) - 1;
            const int y1 = at.y + static_cast<int>((bottom * at.height + height_ - 1) / height_) + 1;
            const HRGN piece = CreateRectRgn(std::max(x0, at.x), std::max(y0, at.y),
                                             std::min(x1, at.x + at.width), std::min(y1, at.y + at.height));
            if (!region) {
                region = piece;
            } else {
                CombineRgn(region, region, piece, RGN_OR);
                DeleteObject(piece);
            }
            band = Band{};
        }
        if (!region) {
            return false;
        }
        bool under_line = false;
        if (line_box_.right > line_box_.left && RectInRegion(region, &line_box_)) {
            under_line = true;
            const HRGN box = CreateRectRgnIndirect(&line_box_);
            CombineRgn(region, region, box, RGN_DIFF);
            DeleteObject(box);
        }
        SelectClipRgn(dc, region);
        copy_picture(dc, at);
        SelectClipRgn(dc, nullptr);
        DeleteObject(region);
        return under_line;
    }

    // Stores the object's pointer on WM_NCCREATE, where CreateWindowExW passes it along, and reads
    // it back for later messages. What handle does not take goes to DefWindowProcW.
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<GdiPresenter*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // window_ is set only when CreateWindowExW returns, so messages sent during creation get
        // the default handling and never meet a half-made presenter.
        if (self && self->window_ == window) {
            LRESULT result = 0;
            if (self->handle(message, wparam, lparam, &result)) {
                return result;
            }
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }

    // True means the message is dealt with and *result, 0 unless set here, is the answer; false
    // passes it on to the system's default.
    bool handle(UINT message, WPARAM wparam, LPARAM, LRESULT* result) {
        switch (message) {
            case WM_CLOSE:
                // The default handling would destroy the window at once; here the host is told and
                // the window stays until take_down.
                presenter_closed();
                return true;
            case WM_QUERYENDSESSION:
                *result = TRUE;
                return true;
            case WM_ENDSESSION:
                // Logging off: the window goes now, and the showing ends.
                if (wparam) {
                    ShowWindow(window_, SW_HIDE);
                    // The same numbering as the console events: one is added because 0 means no
                    // signal, so logging off (5) gives 6.
                    host_request_stop(static_cast<int>(CTRL_LOGOFF_EVENT) + 1);
                }
                return true;
            // Claims the background is erased, which avoids a flash before the bars and picture
            // cover the client area.
            case WM_ERASEBKGND:
                *result = 1;
                return true;
            case WM_PAINT: {
                PAINTSTRUCT paint;
                const HDC dc = BeginPaint(window_, &paint);
                draw_whole(dc);
                EndPaint(window_, &paint);
                return true;
            }
            case WM_SIZE:
                // In fullscreen the switch has already asked for a whole draw, and a minimized
                // window has nothing to show. The invalidation below brings a WM_PAINT, which
                // redraws the last picture without waiting for present.
                if (!fullscreen_ && wparam != SIZE_MINIMIZED) {
                    whole_needed_ = true;
                    presenter_damaged();
                }
                InvalidateRect(window_, nullptr, FALSE);
                return false;
            case WM_SETCURSOR:
                if (fullscreen_) {
                    SetCursor(nullptr);
                    *result = TRUE;
                    return true;
                }
                return false;
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN: {
                const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
                if (const uint8_t scan = windows_scan_code(static_cast<unsigned>(wparam), shift)) {
                    // Keys with a scan code are reported here; the rest wait for their WM_CHAR, so
                    // no key is reported twice.
                    presenter_extended_key(scan);
                    // Shift-Tab brings a tab character too, which is not a key of its own.
                    skip_char_ = wparam == VK_TAB;
                    return true;
                }
                // Unhandled Alt combinations go on to the system, which keeps Alt-F4 and the
                // window menu working.
                return message == WM_KEYDOWN;
            }
            case WM_CHAR: {
                const wchar_t character = static_cast<wchar_t>(wparam);
                if (skip_char_) {
                    skip_char_ = false;
                    return true;
                }
                // One code per character: Latin-1 as itself, anything beyond
                // (the two halves of a surrogate pair give one) as "?".
                if (character >= 0xD800 && character < 0xDC00) {
                    // The first half of a pair is dropped without a key; the second half is above
                    // 0xFF and gives the single "?".
                    return true;
                }
                presenter_key(character < 0x100 ? static_cast<uint8_t>(character) : static_cast<uint8_t>('?'));
                return true;
            }
            default:
                return false;
        }
    }

    // The columns of a band of rows still to be sent, right being exclusive. The starting values
    // make left greater than right, which marks the band as empty and lets the first min and max
    // set both ends.
    struct Band {
        int32_t left = INT32_MAX;
        int32_t right = INT32_MIN;
    };

    bool fullscreen_;
    bool registered_ = false;
    std::wstring title_ = L"Tintwave";
    HWND window_ = nullptr;
    HDC memory_dc_ = nullptr;
    HBITMAP dib_ = nullptr;
    HBITMAP old_bitmap_ = nullptr;
    uint32_t* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int client_width_ = INITIAL_WIDTH;
    int client_height_ = INITIAL_HEIGHT;
    ScreenAspect aspect_;
    bool laid_out_ = false;
    // Whether colour changes went to the scaled copy alone.
    bool bits_stale_ = false;
    uint64_t laid_out_pixels_ = 0;
    bool whole_needed_ = true;
    bool skip_char_ = false;
    int64_t refresh_ns_ = DEFAULT_REFRESH_NS;
    uint32_t colours_[256] = {};
    std::vector<uint32_t> run_start_;
    std::vector<Run> runs_;
    std::vector<Band> bands_;
    // The picture scaled to its place in the window, changed where its
    // colours change, so that a frame copies its changed bands 1:1 instead
    // of stretching the picture again; the first window column and row of
    // each picture column and row.
    HDC scaled_dc_ = nullptr;
    HBITMAP scaled_dib_ = nullptr;
    HBITMAP scaled_old_bitmap_ = nullptr;
    uint32_t* scaled_bits_ = nullptr;
    ScreenPlace scaled_at_ = {};
    bool scaled_valid_ = false;
    std::vector<int> col_first_;
    std::vector<int> row_first_;
    // The line: its text as drawn (empty for none), its box in the window,
    // its font, and the box's picture.
    std::wstring line_text_;
    RECT line_box_ = {};
    HFONT font_ = nullptr;
    int font_size_ = 0;
    HDC line_dc_ = nullptr;
    HBITMAP line_dib_ = nullptr;
    HBITMAP line_old_bitmap_ = nullptr;
    uint32_t* line_bits_ = nullptr;
    int line_width_ = 0;
    int line_height_ = 0;
};

}  // namespace

std::unique_ptr<Presenter> make_gdi_presenter(bool fullscreen) { return std::make_unique<GdiPresenter>(fullscreen); }

bool windows_window_in_use() { return window_in_use.load(); }
