// SPDX-License-Identifier: MIT
#include "formats/json_reader.h"

#include <algorithm>

#include "formats/source_image.h"

namespace formats {

namespace {

// Deeper nesting than this in a skipped value is refused rather than
// followed, so no file can exhaust the stack.
constexpr int MAX_DEPTH = 200;
// Whole numbers beyond this are refused: no size, colour or rate is near it,
// and every product of two of them still fits 64 bits.
constexpr int64_t MAX_WHOLE = int64_t{1} << 40;

// Spaces, digits and names are told by plain ASCII comparison, so the locale has no say; a byte of
// 0x80 or more is none of them, and outside a string or comment it ends up refused.
bool is_space(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }
// A digit can continue a name but not start one, which lets skip_value() tell a bare word from a
// number by its first byte.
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
            // The loop stops here either on a closing pair, where close + 1 still lies inside the
            // data, or because no room for a pair is left.
            if (close + 1 >= size) {
                *unclosed = true;
                return size;
            }
            at = close + 2;
        } else {
            // A single '/' that opens no comment stops here too and is left for the caller to
            // refuse.
            break;
        }
    }
    return at;
}

// Past a UTF-8 byte order mark.
size_t after_bom(const uint8_t* data, size_t size) {
    // The size is tested first, so an input shorter than three bytes is not read past its end.
    return size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
}

// The end of the callee NAME or NAME.NAME... that starts at `at`, or `at`
// when none starts there.
size_t end_of_callee(const uint8_t* data, size_t size, size_t at) {
    // Nothing is accepted until a whole name has ended without a dot: "a.b(" gives the offset of
    // '(', while "a." and "a..b" give `at` back, as if no name stood there.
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

// Writes one to four bytes by the size of the code: 0xE9 becomes 0xC3 0xA9 (0xC0 | 3, then 0x80 |
// 0x29). The largest code string_value() can make from a surrogate pair is 0x10FFFF, which fits
// the four-byte form.
void put_utf8(uint32_t code, std::string* out) {
    if (code < 0x80) {
        out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (code >> 6)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (code >> 12)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (code >> 18)));
        out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace

// Only the opening is examined, so a true answer does not promise that the document can be read.
// After a comment that never ends the offset is at the end of the data, and both tests then come
// out false.
bool looks_like_json(const uint8_t* data, size_t size) {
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

// The bytes are not copied, so they must outlive the reader. p_ starts past a byte order mark but
// begin_ does not, so the offsets in messages count from the first byte of the data.
JsonReader::JsonReader(const uint8_t* data, size_t size)
    : begin_(data), p_(data + after_bom(data, size)), end_(data + size) {}

bool JsonReader::open_document() {
    skip_space();
    const size_t at = static_cast<size_t>(p_ - begin_);
    const size_t callee_end = end_of_callee(begin_, static_cast<size_t>(end_ - begin_), at);
    // A name seen here commits the document to the call form: a '(' must follow, and
    // close_document() is given the same flag so that it demands the matching ')'.
    const bool call = callee_end > at;
    if (call) {
        p_ = begin_ + callee_end;
        skip_space();
        expect('(', "'(' after the name of the call");
        skip_space();
    }
    return call;
}

void JsonReader::close_document(bool call) {
    skip_space();
    if (call) {
        expect(')', "')' closing the call");
        skip_space();
    }
    // One ';' is taken with or without a call around the object.
    if (p_ < end_ && *p_ == ';') {
        ++p_;
        skip_space();
    }
    if (p_ != end_) {
        refuse("more after the scene's object");
    }
}

// The position is wherever p_ stands at that moment, so a method that has already stepped past a
// character or a number names the byte after it.
void JsonReader::refuse(const std::string& what) const {
    fail("not a scene this program reads: " + what + " at byte " + std::to_string(p_ - begin_) +
         " of the JSON scene");
}

void JsonReader::use(uint64_t bytes) {
    work_ += bytes;
    if (work_ > MAX_WORK_BYTES) {
        // The message spells the limit out, so it must be changed together with MAX_WORK_BYTES.
        refuse("pixels, overlays and palettes of more than 64 MiB");
    }
}

void JsonReader::skip_space() {
    bool unclosed = false;
    // With an unclosed comment p_ lands at the end of the data, and that is the byte the refusal
    // names.
    p_ = begin_ + skip_blank(begin_, static_cast<size_t>(end_ - begin_), static_cast<size_t>(p_ - begin_), &unclosed);
    if (unclosed) {
        refuse("a comment that never ends");
    }
}

bool JsonReader::at_object() {
    skip_space();
    return at('{');
}

// No spaces are skipped here; callers do that first where they are allowed.
void JsonReader::expect(char c, const char* what) {
    if (!at(c)) {
        refuse(std::string("expected ") + what);
    }
    ++p_;
}

bool JsonReader::next_member(char close) {
    skip_space();
    // A closing bracket straight after the comma ends the list, so [1,2,] holds two values. A
    // second comma is not caught here but by whatever reads the next value.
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

// Callers pair this with a do-while loop on next_member(): the empty case is settled here, so the
// loop body can count on a first member being there.
bool JsonReader::open(char opening, char close, const char* what) {
    skip_space();
    expect(opening, what);
    skip_space();
    if (at(close)) {
        ++p_;
        return false;
    }
    return true;
}

// Four hex digits after \u; false (nothing read) for anything else.
bool JsonReader::hex4(uint32_t* code) {
    // Both p_ and *code change only once all four digits have proved good, so the caller can go on
    // from the same place after a false.
    if (end_ - p_ < 4) return false;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t c = p_[i];
        const int digit = is_digit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (digit < 0) return false;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    p_ += 4;
    *code = value;
    return true;
}

void JsonReader::string_value(std::string* kept, size_t max_kept) {
    // p_ must stand on the opening quote, which is also the only character that ends the string;
    // the other kind of quote inside it is plain text.
    const uint8_t quote = *p_++;
    std::string text;
    for (;;) {
        if (p_ >= end_) {
            refuse("a string that never ends");
        }
        const uint8_t c = *p_++;
        if (c == quote) {
            break;
        }
        if (c != '\\') {
            // Bytes past the limit are still read but not stored, so a very long string takes
            // little memory. Escapes are worked through even when nothing is kept, since an
            // escaped quote must not end the string.
            if (kept && text.size() < max_kept) text.push_back(static_cast<char>(c));
            continue;
        }
        if (p_ >= end_) {
            refuse("a string that never ends");
        }
        const uint8_t e = *p_++;
        uint32_t code = e;
        switch (e) {
        case 'n': code = '\n'; break;
        case 't': code = '\t'; break;
        case 'r': code = '\r'; break;
        case 'b': code = '\b'; break;
        case 'f': code = '\f'; break;
        case 'u':
            // Without four hex digits the escape stands for the letter u, and what follows is read
            // as ordinary text.
            if (!hex4(&code)) {
                code = 'u';
            } else if (code >= 0xD800 && code < 0xDC00 && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
                const uint8_t* back = p_;
                p_ += 2;
                uint32_t low = 0;
                if (hex4(&low) && low >= 0xDC00 && low < 0xE000) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else {
                    // The second escape is no low half, so it is given back and decoded by itself
                    // on the next pass.
                    p_ = back;
                }
            }
            break;
        default: break;  // \" \' \\ \/ and any other: the character itself
        }
        // The limit is tested before the character is added, so the text can overshoot it by up to
        // three bytes; the substr() below cuts that off, by bytes, even inside a character.
        if (kept && text.size() < max_kept) put_utf8(code, &text);
    }
    if (kept) {
        // Names go into messages and reports: no control characters.
        for (char& c : text) {
            // Without the cast, bytes of 0x80 and up would be negative where char is signed and
            // would all turn into '?'.
            if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) c = '?';
        }
        *kept = text.substr(0, max_kept);
    }
}

std::string JsonReader::key(size_t max_kept) {
    std::string text;
    if (at_string()) {
        string_value(&text, max_kept);
    } else if (p_ < end_ && (in_name(*p_))) {
        // A bare key may start with a digit, so a key such as 21600 needs no quotes.
        while (p_ < end_ && in_name(*p_)) {
            if (text.size() < max_kept) text.push_back(static_cast<char>(*p_));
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

int64_t JsonReader::whole_number(const char* what) {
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
        // Testing after each digit keeps value below about ten times MAX_WHOLE, far from overflow
        // however many digits follow.
        if (value > MAX_WHOLE) {
            refuse(std::string(what) + " is too large");
        }
    }
    // Stopping here names the real cause; otherwise 1.5 would pass as 1 and the '.' would be
    // reported as a missing comma.
    if (at('.') || at('e') || at('E')) {
        refuse(std::string(what) + " is not a whole number");
    }
    return negative ? -value : value;
}

uint8_t JsonReader::byte_value(const char* what) {
    const int64_t value = whole_number(what);
    if (value < 0 || value > 255) {
        refuse(std::string(what) + " " + std::to_string(value) + " is not in 0..255");
    }
    return static_cast<uint8_t>(value);
}

std::string JsonReader::text_value(const char* what) {
    skip_space();
    if (!at_string()) {
        refuse(std::string("expected a string for ") + what);
    }
    std::string text;
    string_value(&text, MAX_NAME);
    return text;
}

// Looser than strict JSON: "+1", ".5" and "5." all pass, as long as a digit stands on one side of
// the point. skip_value() sends every byte it does not recognise here, so the refusal for missing
// digits also covers stray characters.
void JsonReader::skip_number() {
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

void JsonReader::skip_value(int depth) {
    skip_space();
    // Each level of nesting is one recursive call, so this test comes before anything is followed;
    // depth 200 is still read and 201 is refused.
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
            // The key is read for its syntax alone and its text dropped.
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

std::string JsonReader::raw_value(int depth, size_t max_kept) {
    skip_space();
    // Marked after the spaces, so the text begins at the value itself; comments and line breaks
    // inside the value are part of it.
    const uint8_t* from = p_;
    skip_value(depth);
    std::string text(reinterpret_cast<const char*>(from), std::min<size_t>(static_cast<size_t>(p_ - from), max_kept));
    for (char& c : text) {
        if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return text;
}

}  // namespace formats
