// SPDX-License-Identifier: MIT
// Canvas Cycle's scenes: one object with width, height, colors ([r, g, b]),
// cycles ({low, high, rate, reverse}) and pixels (row-major indices). The
// object may be strict JSON, a JavaScript object literal (bare keys, single
// quotes, trailing commas, comments), and either may stand inside a call
// NAME(...); as the scenes' own files are written. Unknown keys are skipped
// whatever their value. The parser reads the bytes once, front to back,
// keeping only the scene itself: pixels go straight into one byte each.
#include <algorithm>
#include <cstring>

#include "formats/scene_reader.h"

namespace formats {

namespace {

// Deeper nesting than this in a skipped value is refused rather than
// followed, so no file can exhaust the stack.
constexpr int MAX_DEPTH = 200;
// Whole numbers beyond this are refused: no size, colour or rate is near it,
// and every product of two of them still fits 64 bits.
constexpr int64_t MAX_WHOLE = int64_t{1} << 40;
// Keys longer than this are none of ours; only their first bytes are kept.
constexpr size_t MAX_KEY = 32;
// The fastest rate taken, in the CRNG unit: 61440 steps a second, far past
// any painter's and inside what the stepping keeps exact.
constexpr int64_t MAX_RATE = int64_t{1} << 24;

bool is_space(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }
bool starts_name(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$'; }
bool in_name(uint8_t c) { return starts_name(c) || is_digit(c); }

// Past spaces and comments from `at`; *unclosed tells of a /* comment that
// never ends (then the end is returned).
size_t skip_blank(const uint8_t* data, size_t size, size_t at, bool* unclosed) {
    *unclosed = false;
    while (at < size) {
        if (is_space(data[at])) {
            ++at;
        } else if (data[at] == '/' && at + 1 < size && data[at + 1] == '/') {
            while (at < size && data[at] != '\n') ++at;
        } else if (data[at] == '/' && at + 1 < size && data[at + 1] == '*') {
            size_t close = at + 2;
            while (close + 1 < size && !(data[close] == '*' && data[close + 1] == '/')) ++close;
            if (close + 1 >= size) {
                *unclosed = true;
                return size;
            }
            at = close + 2;
        } else {
            break;
        }
    }
    return at;
}

// Past a UTF-8 byte order mark.
size_t after_bom(const uint8_t* data, size_t size) {
    return size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
}

// The end of the callee NAME or NAME.NAME... that starts at `at`, or `at`
// when none starts there.
size_t end_of_callee(const uint8_t* data, size_t size, size_t at) {
    size_t p = at;
    for (;;) {
        if (p >= size || !starts_name(data[p])) {
            return at;
        }
        while (p < size && in_name(data[p])) {
            ++p;
        }
        if (p < size && data[p] == '.') {
            ++p;
            continue;
        }
        return p;
    }
}

struct Cycle {
    int64_t low = 0;
    int64_t high = 0;
    int64_t rate = 0;
    int64_t reverse = 0;
};

class Parser {
public:
    Parser(const uint8_t* data, size_t size) : begin_(data), p_(data + after_bom(data, size)), end_(data + size) {}

    scene::Scene read() {
        // NAME( ... ) around the object.
        skip_space();
        const size_t at = static_cast<size_t>(p_ - begin_);
        const size_t callee_end = end_of_callee(begin_, static_cast<size_t>(end_ - begin_), at);
        const bool call = callee_end > at;
        if (call) {
            p_ = begin_ + callee_end;
            skip_space();
            expect('(', "'(' after the name of the call");
            skip_space();
        }
        read_scene_object();
        skip_space();
        if (call) {
            expect(')', "')' closing the call");
            skip_space();
        }
        if (p_ < end_ && *p_ == ';') {
            ++p_;
            skip_space();
        }
        if (p_ != end_) {
            refuse("more after the scene's object");
        }
        return build();
    }

private:
    const uint8_t* begin_;
    const uint8_t* p_;
    const uint8_t* end_;

    bool have_width_ = false, have_height_ = false, have_colors_ = false, have_pixels_ = false;
    int64_t width_ = 0, height_ = 0;
    std::vector<Rgb> colours_;
    std::vector<Cycle> cycles_;
    std::vector<uint8_t> pixels_;

    [[noreturn]] void refuse(const std::string& what) const {
        fail("not a scene this program reads: " + what + " at byte " + std::to_string(p_ - begin_) +
             " of the JSON scene");
    }

    void skip_space() {
        bool unclosed = false;
        p_ = begin_ + skip_blank(begin_, static_cast<size_t>(end_ - begin_), static_cast<size_t>(p_ - begin_), &unclosed);
        if (unclosed) {
            refuse("a comment that never ends");
        }
    }

    bool at(char c) const { return p_ < end_ && *p_ == static_cast<uint8_t>(c); }

    void expect(char c, const char* what) {
        if (!at(c)) {
            refuse(std::string("expected ") + what);
        }
        ++p_;
    }

    // After a member of an object or array: true when another follows,
    // false at the closing bracket (a trailing comma is allowed).
    bool next_member(char close) {
        skip_space();
        if (at(',')) {
            ++p_;
            skip_space();
            if (at(close)) {
                ++p_;
                return false;
            }
            return true;
        }
        if (at(close)) {
            ++p_;
            return false;
        }
        refuse(std::string("expected ',' or '") + close + "'");
    }

    // Opens an object or array: false when it is empty (and already closed).
    bool open(char opening, char close, const char* what) {
        skip_space();
        expect(opening, what);
        skip_space();
        if (at(close)) {
            ++p_;
            return false;
        }
        return true;
    }

    // A quoted string, single or double; the first max_kept bytes of its
    // text (escapes kept as written) go to kept when given.
    void string_value(std::string* kept, size_t max_kept) {
        const uint8_t quote = *p_++;
        for (;;) {
            if (p_ >= end_) {
                refuse("a string that never ends");
            }
            const uint8_t c = *p_++;
            if (c == quote) {
                return;
            }
            if (c == '\\') {
                if (p_ >= end_) {
                    refuse("a string that never ends");
                }
                ++p_;
            }
            if (kept && kept->size() < max_kept) {
                kept->push_back(static_cast<char>(c));
            }
        }
    }

    // A key: a quoted string, a bare name or a number.
    std::string key() {
        std::string text;
        if (at('"') || at('\'')) {
            string_value(&text, MAX_KEY);
        } else if (p_ < end_ && (in_name(*p_))) {
            while (p_ < end_ && in_name(*p_)) {
                if (text.size() < MAX_KEY) text.push_back(static_cast<char>(*p_));
                ++p_;
            }
        } else {
            refuse("expected a key");
        }
        skip_space();
        expect(':', "':' after a key");
        skip_space();
        return text;
    }

    int64_t whole_number(const char* what) {
        skip_space();
        bool negative = false;
        if (at('-')) {
            negative = true;
            ++p_;
        }
        if (p_ >= end_ || !is_digit(*p_)) {
            refuse(std::string("expected a whole number for ") + what);
        }
        int64_t value = 0;
        while (p_ < end_ && is_digit(*p_)) {
            value = value * 10 + (*p_++ - '0');
            if (value > MAX_WHOLE) {
                refuse(std::string(what) + " is too large");
            }
        }
        if (at('.') || at('e') || at('E')) {
            refuse(std::string(what) + " is not a whole number");
        }
        return negative ? -value : value;
    }

    void skip_number() {
        if (at('-') || at('+')) ++p_;
        bool digits = false;
        while (p_ < end_ && is_digit(*p_)) { ++p_; digits = true; }
        if (at('.')) {
            ++p_;
            while (p_ < end_ && is_digit(*p_)) { ++p_; digits = true; }
        }
        if (!digits) {
            refuse("expected a value");
        }
        if (at('e') || at('E')) {
            ++p_;
            if (at('-') || at('+')) ++p_;
            if (p_ >= end_ || !is_digit(*p_)) {
                refuse("a number without its exponent");
            }
            while (p_ < end_ && is_digit(*p_)) ++p_;
        }
    }

    // Any value: object, array, string, number, or a bare word (true,
    // false, null).
    void skip_value(int depth) {
        skip_space();
        if (depth > MAX_DEPTH) {
            refuse("values nested more than " + std::to_string(MAX_DEPTH) + " deep");
        }
        if (p_ >= end_) {
            refuse("expected a value");
        }
        const uint8_t c = *p_;
        if (c == '{') {
            if (!open('{', '}', "'{'")) return;
            do {
                key();
                skip_value(depth + 1);
            } while (next_member('}'));
        } else if (c == '[') {
            if (!open('[', ']', "'['")) return;
            do {
                skip_value(depth + 1);
            } while (next_member(']'));
        } else if (c == '"' || c == '\'') {
            string_value(nullptr, 0);
        } else if (starts_name(c)) {
            while (p_ < end_ && in_name(*p_)) ++p_;
        } else {
            skip_number();
        }
    }

    void read_scene_object() {
        if (!open('{', '}', "'{' opening the scene")) {
            return;
        }
        do {
            const std::string name = key();
            if (name == "width") {
                width_ = whole_number("width");
                have_width_ = true;
            } else if (name == "height") {
                height_ = whole_number("height");
                have_height_ = true;
            } else if (name == "colors") {
                read_colours();
            } else if (name == "cycles") {
                read_cycles();
            } else if (name == "pixels") {
                read_pixels();
            } else {
                skip_value(1);
            }
        } while (next_member('}'));
    }

    uint8_t byte_value(const char* what) {
        const int64_t value = whole_number(what);
        if (value < 0 || value > 255) {
            refuse(std::string(what) + " " + std::to_string(value) + " is not in 0..255");
        }
        return static_cast<uint8_t>(value);
    }

    void read_colours() {
        colours_.clear();
        have_colors_ = true;
        if (!open('[', ']', "'[' opening colors")) return;
        do {
            if (colours_.size() == 256) {
                refuse("more than 256 colors");
            }
            if (!open('[', ']', "'[' opening a colour")) {
                refuse("a colour of no components");
            }
            Rgb colour;
            colour.r = byte_value("a colour's red");
            skip_space();
            expect(',', "',' in a colour");
            colour.g = byte_value("a colour's green");
            skip_space();
            expect(',', "',' in a colour");
            colour.b = byte_value("a colour's blue");
            if (next_member(']')) {
                refuse("a colour of more than three components");
            }
            colours_.push_back(colour);
        } while (next_member(']'));
    }

    void read_cycles() {
        cycles_.clear();
        if (!open('[', ']', "'[' opening cycles")) return;
        do {
            if (cycles_.size() == 256) {
                refuse("more than 256 cycles");
            }
            Cycle cycle;
            if (open('{', '}', "'{' opening a cycle")) {
                do {
                    const std::string name = key();
                    if (name == "low") {
                        cycle.low = whole_number("a cycle's low");
                    } else if (name == "high") {
                        cycle.high = whole_number("a cycle's high");
                    } else if (name == "rate") {
                        cycle.rate = whole_number("a cycle's rate");
                    } else if (name == "reverse") {
                        cycle.reverse = whole_number("a cycle's reverse");
                    } else {
                        skip_value(2);
                    }
                } while (next_member('}'));
            }
            cycles_.push_back(cycle);
        } while (next_member(']'));
    }

    void read_pixels() {
        pixels_.clear();
        have_pixels_ = true;
        if (!open('[', ']', "'[' opening pixels")) return;
        // Every pixel but the last takes two bytes at least ("0,"): room for
        // them all at once, so the list never grows past its limit by
        // doubling.
        pixels_.reserve(std::min<size_t>(static_cast<size_t>(end_ - p_) / 2 + 1, MAX_WORK_BYTES));
        do {
            if (pixels_.size() >= MAX_WORK_BYTES) {
                refuse("more than 64 MiB of pixels");
            }
            pixels_.push_back(byte_value("a pixel"));
        } while (next_member(']'));
    }

    scene::Scene build() {
        const char* missing = !have_width_    ? "width"
                              : !have_height_ ? "height"
                              : !have_colors_ ? "colors"
                              : !have_pixels_ ? "pixels"
                                              : nullptr;
        if (missing) {
            fail(std::string("the JSON scene has no ") + missing);
        }
        if (width_ <= 0 || height_ <= 0) {
            fail("the JSON scene is " + std::to_string(width_) + " x " + std::to_string(height_) +
                 " pixels; both must be above 0");
        }
        check_picture_size(static_cast<uint64_t>(width_), static_cast<uint64_t>(height_), 1);
        if (colours_.empty()) {
            fail("the JSON scene's colors list is empty");
        }
        const uint64_t expected = static_cast<uint64_t>(width_) * static_cast<uint64_t>(height_);
        if (pixels_.size() != expected) {
            fail("the JSON scene holds " + std::to_string(pixels_.size()) + " pixels, not " +
                 std::to_string(width_) + " x " + std::to_string(height_) + " = " + std::to_string(expected));
        }
        SourceImage image;
        image.width = static_cast<int>(width_);
        image.height = static_cast<int>(height_);
        image.pixels = std::move(pixels_);
        image.palette = std::move(colours_);
        for (size_t i = 0; i < cycles_.size(); ++i) {
            const Cycle& cycle = cycles_[i];
            // A cycle without a rate, or without two entries, never moves.
            if (cycle.rate <= 0 || cycle.low >= cycle.high) {
                continue;
            }
            if (cycle.rate > MAX_RATE) {
                fail("cycle " + std::to_string(i) + " of the JSON scene has rate " + std::to_string(cycle.rate) +
                     "; at most " + std::to_string(MAX_RATE) + " (61440 steps a second) is taken");
            }
            if (cycle.low < 0 || cycle.high > 255) {
                fail("cycle " + std::to_string(i) + " of the JSON scene runs " + std::to_string(cycle.low) + "-" +
                     std::to_string(cycle.high) + ", outside the palette's 0..255");
            }
            CycleRange range = scene::contiguous_range(static_cast<int>(cycle.low), static_cast<int>(cycle.high));
            range.rate = scene::rate_from_crng(cycle.rate);
            range.origin = "JSON";
            switch (cycle.reverse) {
            case 0:
            case 1: range.motion = scene::Motion::cycle; break;
            case 2: range.motion = scene::Motion::cycle; range.reverse = true; break;
            case 3: range.motion = scene::Motion::back_and_forth; break;
            case 4: range.motion = scene::Motion::sine_quarter; break;
            case 5: range.motion = scene::Motion::sine_half; break;
            default:
                fail("cycle " + std::to_string(i) + " of the JSON scene moves by reverse " +
                     std::to_string(cycle.reverse) + "; 0 to 5 are known");
            }
            image.ranges.push_back(range);
        }
        check_pixels_in_palette(image, "colors list");
        check_ranges_in_palette(image, "colors list");
        return scene_from_image(std::move(image));
    }
};

}  // namespace

bool looks_like_json_scene(const uint8_t* data, size_t size) {
    bool unclosed = false;
    size_t at = skip_blank(data, size, after_bom(data, size), &unclosed);
    if (at < size && data[at] == '{') {
        return true;
    }
    size_t end = end_of_callee(data, size, at);
    if (end == at) {
        return false;
    }
    end = skip_blank(data, size, end, &unclosed);
    return end < size && data[end] == '(';
}

scene::Scene read_json_scene(const uint8_t* data, size_t size) { return Parser(data, size).read(); }

}  // namespace formats
