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
#include <memory>

#include "formats/scene_reader.h"
#include "scene/day.h"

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
// ASCII letters, "_" and "$" only, so a name with any other letter has to be quoted.
bool starts_name(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$'; }
// Digits count here, so key also takes a bare number as a key.
bool in_name(uint8_t c) { return starts_name(c) || is_digit(c); }

// Past spaces and comments from `at`; *unclosed tells of a /* comment that
// never ends (then the end is returned).
size_t skip_blank(const uint8_t* data, size_t size, size_t at, bool* unclosed) {
    *unclosed = false;
    // Each turn passes one blank or one comment. A "//" comment stops at its newline, which the
    // next turn takes as a blank; a "/" that opens no comment ends the loop.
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
    // Gives an offset, 3 or 0, so callers can add it to the start of the data.
    return size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
}

// The end of the callee NAME or NAME.NAME... that starts at `at`, or `at`
// when none starts there.
size_t end_of_callee(const uint8_t* data, size_t size, size_t at) {
    // Every dot must have a name right after it: "a.b(" ends at the bracket, while "a.(" and "{"
    // give `at` back. Blanks around a dot are not passed over.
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

// One entry of a cycles list, just as read. The values stay in 64 bits and unchecked until
// ranges_of, which can then report them in full. A missing rate stays 0, and such a cycle is left
// out.
struct Cycle {
    int64_t low = 0;
    int64_t high = 0;
    int64_t rate = 0;
    int64_t reverse = 0;
};

// What an object of a scene gives: a Canvas Cycle scene, a worlds file's
// base, one of its palettes, or the parts of a Living Worlds Maker file.
struct Fields {
    // The flags tell a key that was missing from one that gave 0 or an empty list, so that
    // check_size can name what is missing.
    bool have_width = false, have_height = false, have_colors = false, have_pixels = false;
    int64_t width = 0, height = 0;
    std::vector<Rgb> colours;
    std::vector<Cycle> cycles;
    std::vector<uint8_t> pixels;
};

// An id as a file gives it, a number or a string: kept as text with its
// kind in front, so that 3 and "3" stay apart.
struct Id {
    // The number 3 becomes "n3" and the string "3" becomes "s3"; shown drops that first letter for
    // messages. The key is empty while no id was given.
    bool given = false;
    std::string key;
    std::string shown() const { return key.empty() ? "" : key.substr(1); }
};

// An event's position; a coordinate the file leaves out stays 0.
struct Point {
    int64_t x = 0;
    int64_t y = 0;
};

// A palette before it is checked. Of its fields only colours and cycles are filled. In a worlds
// file the name is the palette's key and id stays unset; in a Maker file both come from members.
struct PaletteInfo {
    Id id;
    std::string name;
    Fields fields;
};

// An overlay before it is checked; only the size and the pixels of its fields are filled.
struct OverlayInfo {
    Id id;
    std::string name;
    Fields fields;
};

// The overlay is held by id, not by index, because the file may list its events before its
// overlays.
struct EventInfo {
    std::string name;
    bool have_duration = false;
    int64_t duration = 0;
    Id overlay;
    Point start, end;
};

// One stretch of a mode, with its palette still held by id. Without an end, build_maker takes the
// start as the end.
struct ModeKeyInfo {
    Id palette;
    bool have_start = false, have_end = false;
    int64_t start = 0, end = 0;
};

// A mode before its palette ids are resolved; keys stay in file order until build_maker sorts
// them.
struct ModeInfo {
    std::string name;
    std::vector<ModeKeyInfo> keys;
};

// Names are kept up to this many bytes.
constexpr size_t MAX_NAME = 256;

// Works in two stages: the read_ methods go through the bytes once and only collect, and the
// build_ methods then check and link what was collected. The split is needed because members may
// come in any order, so an id or a name can be used before the thing it names. The members hold
// the state of one file and the build_ methods move data out of them, so an object serves for a
// single call of read. The bytes stay the caller's and must outlive it.
class Parser {
public:
    // begin_ stays in front of a byte order mark, so the positions in messages count from the
    // file's first byte.
    Parser(const uint8_t* data, size_t size) : begin_(data), p_(data + after_bom(data, size)), end_(data + size) {}

    scene::Scene read() {
        // NAME( ... ) around the object.
        skip_space();
        const size_t at = static_cast<size_t>(p_ - begin_);
        // Equal to `at` when the text opens with something other than a name, as a bare object
        // does; then no brackets are expected around it.
        const size_t callee_end = end_of_callee(begin_, static_cast<size_t>(end_ - begin_), at);
        const bool call = callee_end > at;
        if (call) {
            p_ = begin_ + callee_end;
            skip_space();
            expect('(', "'(' after the name of the call");
            skip_space();
        }
        read_top_object();
        skip_space();
        if (call) {
            expect(')', "')' closing the call");
            skip_space();
        }
        // One semicolon is allowed, with or without a call around the object; a second one is
        // refused below.
        if (p_ < end_ && *p_ == ';') {
            ++p_;
            skip_space();
        }
        if (p_ != end_) {
            refuse("more after the scene's object");
        }
        // The kind of file is judged only now, from the keys that were seen. The Maker's keys win
        // over a base, and a file with neither is a plain scene even if it holds palettes or a
        // timeline.
        if (have_format_ || have_data_) {
            return build_maker();
        }
        if (have_base_) {
            return build_worlds();
        }
        return build_plain(top_, "the JSON scene");
    }

private:
    // begin_ <= p_ <= end_ holds throughout. p_ is the next unread byte, and it is compared with
    // end_ before it is read.
    const uint8_t* begin_;
    const uint8_t* p_;
    const uint8_t* end_;

    // Everything kept so far, against the working limit.
    uint64_t work_ = 0;

    // Filled from the outermost object whatever the kind of file, and used only for a plain scene.
    Fields top_;
    // A worlds file.
    bool have_base_ = false;
    Fields base_;
    std::vector<PaletteInfo> palettes_;
    bool have_timeline_ = false;
    // Seconds and palette name in file order; the names are looked up and the times sorted in
    // build_worlds.
    std::vector<std::pair<int64_t, std::string>> timeline_;
    // A Living Worlds Maker file.
    bool have_format_ = false, have_data_ = false, have_version_ = false;
    std::string version_;
    std::string name_;
    Fields data_;
    std::vector<PaletteInfo> infos_;
    std::vector<OverlayInfo> overlays_;
    std::vector<EventInfo> events_;
    // The lists of a Maker file refer to each other by id until build_maker turns the ids into
    // indices.
    std::vector<ModeInfo> modes_;

    // The position given is where p_ stands, which is often just behind the value complained of.
    // The build_ stage calls fail instead, as p_ then stands at the end and would tell nothing.
    [[noreturn]] void refuse(const std::string& what) const {
        fail("not a scene this program reads: " + what + " at byte " + std::to_string(p_ - begin_) +
             " of the JSON scene");
    }

    // The total only grows: a list or palette that is replaced later still counts. On return work_
    // is at most MAX_WORK_BYTES, which read_pixels needs for its subtraction. Call it before
    // keeping something new, so that the limit stops the growth.
    void use(uint64_t bytes) {
        work_ += bytes;
        if (work_ > MAX_WORK_BYTES) {
            refuse("pixels, overlays and palettes of more than 64 MiB");
        }
    }

    void skip_space() {
        bool unclosed = false;
        p_ = begin_ + skip_blank(begin_, static_cast<size_t>(end_ - begin_), static_cast<size_t>(p_ - begin_), &unclosed);
        if (unclosed) {
            refuse("a comment that never ends");
        }
    }

    bool at(char c) const { return p_ < end_ && *p_ == static_cast<uint8_t>(c); }

    // Does not pass over blanks itself; callers do that first wherever blanks may stand.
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
            // This allows "[1,]" but not "[1,,]": after one comma the next reader meets the second
            // and refuses it.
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
        // Only a bracket that closes at once makes it empty; a lone comma, as in "[,]", is left
        // for the value's reader to refuse.
        if (at(close)) {
            ++p_;
            return false;
        }
        return true;
    }

    // Splits the code into groups of six bits from the low end, with the length marked in the
    // first byte: 0xE9 becomes C3 A9, and 0x1F600 becomes F0 9F 98 80.
    static void put_utf8(uint32_t code, std::string* out) {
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

    // Four hex digits after \u; false (nothing read) for anything else.
    bool hex4(uint32_t* code) {
        if (end_ - p_ < 4) return false;
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t c = p_[i];
            const int digit = is_digit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (digit < 0) return false;
            value = value * 16 + static_cast<uint32_t>(digit);
        }
        // p_ moves only once all four digits are good, so a caller can go on as if nothing had
        // been tried.
        p_ += 4;
        *code = value;
        return true;
    }

    // A quoted string, single or double; its text, escapes decoded, goes to
    // kept (its first max_kept bytes) when given.
    void string_value(std::string* kept, size_t max_kept) {
        // The caller has already seen the quote at p_. Only the same kind ends the string; the
        // other kind, and a raw line break, are ordinary text.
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
                // Past the limit the bytes are still read, to find the closing quote, but no
                // longer stored, so a huge string costs no memory. When the string is skipped
                // nothing is stored at all.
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
                if (!hex4(&code)) {
                    // Without four hex digits the escape stands for the letter u, and what follows
                    // it is read as plain text.
                    code = 'u';
                } else if (code >= 0xD800 && code < 0xDC00 && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
                    // Kept so that a second escape that does not complete the pair can be read
                    // again as a character of its own.
                    const uint8_t* back = p_;
                    p_ += 2;
                    uint32_t low = 0;
                    if (hex4(&low) && low >= 0xDC00 && low < 0xE000) {
                        // Each half brings ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) +
                        // 0x200 = 0x1F600.
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else {
                        p_ = back;
                    }
                }
                break;
            default: break;  // \" \' \\ \/ and any other: the character itself
            }
            if (kept && text.size() < max_kept) put_utf8(code, &text);
        }
        if (kept) {
            // Names go into messages and reports: no control characters.
            for (char& c : text) {
                if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) c = '?';
            }
            *kept = text.substr(0, max_kept);
        }
    }

    // A key: a quoted string, a bare name or a number.
    std::string key(size_t max_kept = MAX_KEY) {
        // On return p_ stands at the value, past the colon and any blanks. Callers for which the
        // key is data, such as a palette's name or a time, pass a larger limit than the default.
        std::string text;
        if (at('"') || at('\'')) {
            string_value(&text, max_kept);
        } else if (p_ < end_ && (in_name(*p_))) {
            while (p_ < end_ && in_name(*p_)) {
                // The rest of a long name is passed over, not kept. The cut cannot turn it into a
                // known key, as those are all shorter than the limit.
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

    // Takes an optional minus and digits: a plus sign is refused, and leading zeros are allowed.
    // The result lies within MAX_WHOLE on either side of 0.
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
            // Tested after every digit, so value is at most 2^40 before the next multiplication by
            // ten and cannot overflow.
            if (value > MAX_WHOLE) {
                refuse(std::string(what) + " is too large");
            }
        }
        // Even "1.0" is refused, as the part behind the point is never looked at.
        if (at('.') || at('e') || at('E')) {
            refuse(std::string(what) + " is not a whole number");
        }
        return negative ? -value : value;
    }

    // A string's text, or refused.
    std::string text_value(const char* what) {
        skip_space();
        if (!at('"') && !at('\'')) {
            refuse(std::string("expected a string for ") + what);
        }
        std::string text;
        // A longer text is cut to MAX_NAME bytes without a message, so two names that differ only
        // after that compare as equal.
        string_value(&text, MAX_NAME);
        return text;
    }

    // An id: a whole number or a string.
    Id id_value(const char* what) {
        skip_space();
        Id id;
        id.given = true;
        if (at('"') || at('\'')) {
            id.key = "s" + text_value(what);
        } else {
            // The number is written out afresh, so 007 and 7 are the same id, and -1 becomes
            // "n-1", which build_maker takes as no palette.
            id.key = "n" + std::to_string(whole_number(what));
        }
        return id;
    }

    // Looser than whole_number, as the value is thrown away: a plus sign, ".5" and "5." pass and
    // the size does not matter. One digit before or after the point is required, and one in the
    // exponent if there is one.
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
        // depth is how deep the value stands. Callers that have already opened some objects start
        // above 0, and each level of recursion adds one until MAX_DEPTH is passed.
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
                // Called for its side effect: it checks the key and moves p_ past the colon.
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

    // Takes nothing but blanks, so when it says no the value can still go to skip_value. That is
    // how a known key with a value of another kind is passed over.
    bool at_object() {
        skip_space();
        return at('{');
    }

    // The members of an object, each given to member(key) to read its value.
    template <typename Member>
    void each_member(const char* what, size_t max_key, Member member) {
        // member has to take exactly one value; if it leaves some of it, next_member finds no
        // comma or bracket and refuses. It is called again for a key that is repeated, and not at
        // all for an empty object.
        if (!open('{', '}', what)) return;
        do {
            const std::string name = key(max_key);
            member(name);
        } while (next_member('}'));
    }

    // The values of an array, each read by value().
    template <typename Value>
    void each_value(const char* what, Value value) {
        // value has to take exactly one value on every call, just as in each_member.
        if (!open('[', ']', what)) return;
        do {
            value();
        } while (next_member(']'));
    }

    // A member of a scene's object; false when the key is none of them.
    // Only colours and cycles for a palette.
    bool scene_member(const std::string& name, Fields* fields, bool palette_only) {
        // When this gives false nothing has been taken, and the caller must skip the value itself.
        // A key given twice keeps its last value, since every branch overwrites what was there.
        if (name == "colors") {
            read_colours(fields);
        } else if (name == "cycles") {
            read_cycles(fields);
        } else if (palette_only) {
            return false;
        } else if (name == "width") {
            fields->width = whole_number("width");
            fields->have_width = true;
        } else if (name == "height") {
            fields->height = whole_number("height");
            fields->have_height = true;
        } else if (name == "pixels") {
            read_pixels(&fields->pixels, "pixels");
            fields->have_pixels = true;
        } else {
            return false;
        }
        return true;
    }

    // Sorts the outermost members into the parts of all three kinds of file, since the kind is not
    // known until the end. Apart from the timeline, the special keys count only when their value
    // is an object, so an ordinary scene may use those names for something else.
    void read_top_object() {
        each_member("'{' opening the scene", MAX_KEY, [&](const std::string& name) {
            if (scene_member(name, &top_, false)) {
                return;
            }
            if (name == "base" && at_object()) {
                have_base_ = true;
                each_member("'{'", MAX_KEY, [&](const std::string& inner) {
                    // A second base goes into the same base_: its members replace those of the
                    // same name, and the others stay.
                    if (!scene_member(inner, &base_, false)) skip_value(2);
                });
            } else if (name == "palettes" && at_object()) {
                read_palettes();
            } else if (name == "timeline") {
                // Not tested for an object first, because an array is a valid timeline too; any
                // other value is refused.
                read_timeline();
            } else if (name == "format" && at_object()) {
                have_format_ = true;
                each_member("'{'", MAX_KEY, [&](const std::string& inner) {
                    if (inner == "version") {
                        skip_space();
                        have_version_ = true;
                        if (at('"') || at('\'')) {
                            version_ = text_value("the format's version");
                        } else {
                            // The version is kept as the text of the value, so the number 2 and
                            // the string "2" compare alike in build_maker, while 2.0 stays "2.0".
                            // skip_value finds where it ends, and 40 bytes are enough for a
                            // message.
                            const uint8_t* from = p_;
                            skip_value(2);
                            version_.assign(reinterpret_cast<const char*>(from),
                                            std::min<size_t>(static_cast<size_t>(p_ - from), 40));
                            for (char& c : version_) {
                                // The text was copied raw and may be a whole object with line
                                // breaks; blanks keep the message on one line.
                                if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) c = ' ';
                            }
                        }
                    } else {
                        skip_value(2);
                    }
                });
            } else if (name == "data" && at_object()) {
                have_data_ = true;
                read_maker_data();
            } else {
                skip_value(1);
            }
        });
    }

    // ---- The worlds file ----

    void read_palettes() {
        // The keys are the palettes' names, hence the longer limit.
        each_member("'{' opening palettes", MAX_NAME, [&](const std::string& name) {
            if (!at_object()) {
                skip_value(2);  // not a palette: a worlds file's timeline cannot name it
                return;
            }
            PaletteInfo info;
            info.name = name;
            // Counted before the palette is read, and also when it only replaces another.
            use(sizeof(scene::DayPalette));
            each_member("'{' opening a palette", MAX_KEY, [&](const std::string& inner) {
                if (!scene_member(inner, &info.fields, true)) skip_value(3);
            });
            // A name given again replaces the palette before.
            for (PaletteInfo& known : palettes_) {
                if (known.name == name) {
                    // The new palette takes the old one's place in the list, so names stay unique
                    // and build_worlds finds at most one match.
                    known = std::move(info);
                    return;
                }
            }
            palettes_.push_back(std::move(info));
        });
    }

    // Takes digits alone, so no sign and no blanks: "0600" is 600. Whether the time lies within
    // the day is checked in build_worlds, together with times that came as numbers.
    int64_t timeline_time(const std::string& text) {
        int64_t value = 0;
        // Twelve digits stay far inside 64 bits, so the sum below cannot overflow.
        if (text.empty() || text.size() > 12) {
            refuse("the timeline's time \"" + text + "\" is not a whole number of seconds");
        }
        for (char c : text) {
            if (c < '0' || c > '9') {
                refuse("the timeline's time \"" + text + "\" is not a whole number of seconds");
            }
            value = value * 10 + (c - '0');
        }
        return value;
    }

    // Takes two shapes, an object such as {"3600": "dusk"} or an array of pairs such as [[3600,
    // "dusk"]], and fills timeline_ the same way from both. A timeline given again replaces the
    // earlier one whole.
    void read_timeline() {
        have_timeline_ = true;
        timeline_.clear();
        skip_space();
        if (at('{')) {
            each_member("'{' opening the timeline", MAX_NAME, [&](const std::string& time) {
                // The key is parsed before the value, so a bad time is reported where it stands.
                const int64_t seconds = timeline_time(time);
                timeline_.emplace_back(seconds, text_value("a palette's name in the timeline"));
            });
            return;
        }
        each_value("'{' or '[' opening the timeline", [&] {
            if (!open('[', ']', "'[' opening a time of the timeline")) {
                refuse("an empty pair in the timeline");
            }
            skip_space();
            int64_t seconds = 0;
            if (at('"') || at('\'')) {
                seconds = timeline_time(text_value("a time of the timeline"));
            } else {
                // A negative number passes here and is refused in build_worlds.
                seconds = whole_number("a time of the timeline");
            }
            skip_space();
            expect(',', "',' between a time and its palette");
            const std::string name = text_value("a palette's name in the timeline");
            // next_member also takes the closing bracket, so the pair is finished when it gives
            // false.
            if (next_member(']')) {
                refuse("a pair in the timeline of more than a time and a name");
            }
            timeline_.emplace_back(seconds, name);
        });
    }

    // ---- The Living Worlds Maker file ----

    void read_point(Point* point, const char* what) {
        // Any whole number is taken, negative ones included, as an event may begin or end outside
        // the picture. The caller's point keeps its value for a coordinate that is not given.
        each_member(what, MAX_KEY, [&](const std::string& name) {
            if (name == "x") {
                point->x = whole_number("a position's x");
            } else if (name == "y") {
                point->y = whole_number("a position's y");
            } else {
                skip_value(4);
            }
        });
    }

    // Collects the parts of a Maker file into flat lists without following an id. A list given
    // twice is replaced by its last version, as each is cleared first; what was counted with use
    // stays counted.
    void read_maker_data() {
        each_member("'{' opening data", MAX_KEY, [&](const std::string& name) {
            if (name == "name") {
                skip_space();
                // A name of another kind, such as null, is passed over rather than refused, as
                // nothing depends on it.
                if (at('"') || at('\'')) {
                    name_ = text_value("the name");
                } else {
                    skip_value(2);
                }
            } else if (name == "width" || name == "height" || name == "pixels") {
                // The result can be ignored, as these three names are known to scene_member. A
                // colors or cycles list directly in data is skipped: the colours come from
                // paletteInfos.
                scene_member(name, &data_, false);
            } else if (name == "paletteInfos") {
                infos_.clear();
                each_value("'[' opening paletteInfos", [&] {
                    PaletteInfo info;
                    use(sizeof(scene::DayPalette));
                    each_member("'{' opening a palette", MAX_KEY, [&](const std::string& inner) {
                        if (inner == "id") {
                            info.id = id_value("a palette's id");
                        } else if (inner == "name") {
                            // Unlike in a worlds file, palettes with the same name are all kept
                            // here, since modes refer to them by id.
                            info.name = text_value("a palette's name");
                        } else if (!scene_member(inner, &info.fields, true)) {
                            skip_value(4);
                        }
                    });
                    infos_.push_back(std::move(info));
                });
            } else if (name == "overlays") {
                overlays_.clear();
                each_value("'[' opening overlays", [&] {
                    OverlayInfo info;
                    use(sizeof(scene::Overlay));
                    each_member("'{' opening an overlay", MAX_KEY, [&](const std::string& inner) {
                        if (inner == "id") {
                            info.id = id_value("an overlay's id");
                        } else if (inner == "name") {
                            info.name = text_value("an overlay's name");
                        } else if (inner == "width" || inner == "height" || inner == "pixels") {
                            // Named one by one so that colours or cycles inside an overlay are
                            // skipped, not stored.
                            scene_member(inner, &info.fields, false);
                        } else {
                            skip_value(4);
                        }
                    });
                    overlays_.push_back(std::move(info));
                });
            } else if (name == "events") {
                events_.clear();
                each_value("'[' opening events", [&] {
                    EventInfo info;
                    use(sizeof(scene::DayEvent));
                    each_member("'{' opening an event", MAX_KEY, [&](const std::string& inner) {
                        if (inner == "name") {
                            info.name = text_value("an event's name");
                        } else if (inner == "durationSeconds") {
                            info.duration = whole_number("an event's durationSeconds");
                            // Noted separately from the value, so that a missing duration can be
                            // told from one of 0.
                            info.have_duration = true;
                        } else if (inner == "overlayId") {
                            info.overlay = id_value("an event's overlayId");
                        } else if (inner == "startPosition") {
                            read_point(&info.start, "'{' opening startPosition");
                        } else if (inner == "endPosition") {
                            read_point(&info.end, "'{' opening endPosition");
                        } else {
                            skip_value(4);
                        }
                    });
                    events_.push_back(std::move(info));
                });
            } else if (name == "modes") {
                modes_.clear();
                each_value("'[' opening modes", [&] {
                    ModeInfo mode;
                    use(sizeof(scene::DayMode));
                    each_member("'{' opening a mode", MAX_KEY, [&](const std::string& inner) {
                        if (inner == "name") {
                            mode.name = text_value("a mode's name");
                        } else if (inner == "modePaletteInfos") {
                            // As with the outer lists, the last modePaletteInfos of a mode counts.
                            mode.keys.clear();
                            each_value("'[' opening modePaletteInfos", [&] {
                                ModeKeyInfo key_info;
                                use(sizeof(scene::DayKey));
                                each_member("'{' opening a mode's palette", MAX_KEY, [&](const std::string& field) {
                                    if (field == "paletteId") {
                                        key_info.palette = id_value("a paletteId");
                                    } else if (field == "startSeconds") {
                                        key_info.start = whole_number("startSeconds");
                                        key_info.have_start = true;
                                    } else if (field == "endSeconds") {
                                        key_info.end = whole_number("endSeconds");
                                        key_info.have_end = true;
                                    } else {
                                        skip_value(6);
                                    }
                                });
                                // Kept even when empty or incomplete; build_maker can name the
                                // mode when it refuses one, which is not possible here, as the
                                // name may still follow.
                                mode.keys.push_back(std::move(key_info));
                            });
                        } else {
                            skip_value(4);
                        }
                    });
                    modes_.push_back(std::move(mode));
                });
            } else {
                skip_value(2);
            }
        });
    }

    // ---- Values shared by all ----

    uint8_t byte_value(const char* what) {
        const int64_t value = whole_number(what);
        // Tested before the cast, which would otherwise turn 256 into 0.
        if (value < 0 || value > 255) {
            refuse(std::string(what) + " " + std::to_string(value) + " is not in 0..255");
        }
        return static_cast<uint8_t>(value);
    }

    void read_colours(Fields* fields) {
        std::vector<Rgb>& colours = fields->colours;
        colours.clear();
        // Set before the list is opened, so an empty list counts as given and gets a message of
        // its own later.
        fields->have_colors = true;
        if (!open('[', ']', "'[' opening colors")) return;
        do {
            // Checked before the next colour is read, so the list never holds more than 256.
            // day_palette relies on that when it copies colours by index.
            if (colours.size() == 256) {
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
            // Gives false at the closing bracket and takes it; a trailing comma after blue is
            // allowed.
            if (next_member(']')) {
                refuse("a colour of more than three components");
            }
            colours.push_back(colour);
        } while (next_member(']'));
    }

    void read_cycles(Fields* fields) {
        std::vector<Cycle>& cycles = fields->cycles;
        cycles.clear();
        if (!open('[', ']', "'[' opening cycles")) return;
        do {
            if (cycles.size() == 256) {
                refuse("more than 256 cycles");
            }
            // Counted for every cycle, moving or not, before it is stored.
            use(sizeof(scene::Range) + 256);
            Cycle cycle;
            // An empty object is a cycle of zeros. It is still stored, so that the numbers in
            // later messages match the places in the file's list.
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
            cycles.push_back(cycle);
        } while (next_member(']'));
    }

    // Replaces whatever the vector held. The pixels are counted with use once, at the end; until
    // then the loop compares the list's length with what is left of the limit.
    void read_pixels(std::vector<uint8_t>* pixels, const char* what) {
        pixels->clear();
        if (!open('[', ']', (std::string("'[' opening ") + what).c_str())) return;
        // Every pixel but the last takes two bytes at least ("0,"): room for
        // them all at once, within what the working limit leaves, so the list
        // never grows past it by doubling.
        const uint64_t left = MAX_WORK_BYTES - work_;
        // With 2001 bytes to come, room is made for 1001 pixels; a file that claims more than it
        // holds therefore reserves no more than its own length allows.
        pixels->reserve(std::min<size_t>(static_cast<size_t>(end_ - p_) / 2 + 1, static_cast<size_t>(left)));
        do {
            // Tested before each pixel is added, so the length is at most left and the use below
            // stays within the limit.
            if (pixels->size() >= left) {
                refuse(work_ == 0 ? std::string("more than 64 MiB of pixels")
                                  : std::string("pixels, overlays and palettes of more than 64 MiB"));
            }
            pixels->push_back(byte_value("a pixel"));
        } while (next_member(']'));
        // Gives back the spare room: pixels written with three digits and a comma take four bytes
        // each, twice what the estimate counts on.
        pixels->shrink_to_fit();
        use(pixels->size());
    }

    // ---- Building ----

    // The ranges of a list of cycles, in a palette of `colours` colours;
    // `where` names it in the messages ("the JSON scene").
    static std::vector<scene::Range> ranges_of(const std::vector<Cycle>& cycles, const std::string& where) {
        std::vector<scene::Range> ranges;
        // i counts the cycles that stand still as well, so a message names the place in the file's
        // list, counted from 0.
        for (size_t i = 0; i < cycles.size(); ++i) {
            const Cycle& cycle = cycles[i];
            // A cycle without a rate, or without two entries, never moves.
            if (cycle.rate <= 0 || cycle.low >= cycle.high) {
                continue;
            }
            // The cycles left out above are not checked, so a still cycle may have bounds or a
            // reverse that would be refused here.
            if (cycle.rate > MAX_RATE) {
                fail("cycle " + std::to_string(i) + " of " + where + " has rate " + std::to_string(cycle.rate) +
                     "; at most " + std::to_string(MAX_RATE) + " (61440 steps a second) is taken");
            }
            // low is below high by now, so these two tests put both into 0..255, and the casts to
            // int below lose nothing.
            if (cycle.low < 0 || cycle.high > 255) {
                fail("cycle " + std::to_string(i) + " of " + where + " runs " + std::to_string(cycle.low) + "-" +
                     std::to_string(cycle.high) + ", outside the palette's 0..255");
            }
            CycleRange range = scene::contiguous_range(static_cast<int>(cycle.low), static_cast<int>(cycle.high));
            range.rate = scene::rate_from_crng(cycle.rate);
            range.origin = "JSON";
            switch (cycle.reverse) {
            // 0 and 1 both run forwards; only 2 sets reverse, and 3 to 5 choose another motion.
            case 0:
            case 1: range.motion = scene::Motion::cycle; break;
            case 2: range.motion = scene::Motion::cycle; range.reverse = true; break;
            case 3: range.motion = scene::Motion::back_and_forth; break;
            case 4: range.motion = scene::Motion::sine_quarter; break;
            case 5: range.motion = scene::Motion::sine_half; break;
            default:
                fail("cycle " + std::to_string(i) + " of " + where + " moves by reverse " +
                     std::to_string(cycle.reverse) + "; 0 to 5 are known");
            }
            ranges.push_back(range);
        }
        return ranges;
    }

    // A picture's size and pixel count; `where` is "the JSON scene" or the
    // like.
    static void check_size(Fields& fields, const std::string& where, bool need_colours, bool overlay = false) {
        // Picks the first missing key in this order. Colours are asked for only where the picture
        // has to bring its own.
        const char* missing = !fields.have_width                  ? "width"
                              : !fields.have_height               ? "height"
                              : need_colours && !fields.have_colors ? "colors"
                              : !fields.have_pixels               ? "pixels"
                                                                  : nullptr;
        if (missing) {
            fail(where + " has no " + missing);
        }
        // Must come before the casts to unsigned and the division below, which need both sizes
        // above 0.
        if (fields.width <= 0 || fields.height <= 0) {
            fail(where + " is " + std::to_string(fields.width) + " x " + std::to_string(fields.height) +
                 " pixels; both must be above 0");
        }
        if (overlay) {
            // Dividing avoids a product that might overflow. An overlay is held only to this pixel
            // count, not to check_picture_size.
            if (static_cast<uint64_t>(fields.width) > MAX_WORK_BYTES / static_cast<uint64_t>(fields.height)) {
                fail(where + " is too large (" + std::to_string(fields.width) + " x " +
                     std::to_string(fields.height) + "); at most 64 MiB of pixels are read");
            }
        } else {
            check_picture_size(static_cast<uint64_t>(fields.width), static_cast<uint64_t>(fields.height), 1);
        }
        const uint64_t expected = static_cast<uint64_t>(fields.width) * static_cast<uint64_t>(fields.height);
        // The decoded list has to match exactly; later steps index pixels by row and column
        // without looking at its length.
        if (fields.pixels.size() != expected) {
            fail(where + " holds " + std::to_string(fields.pixels.size()) + " pixels, not " +
                 std::to_string(fields.width) + " x " + std::to_string(fields.height) + " = " +
                 std::to_string(expected));
        }
    }

    // Makes a scene from one complete set of fields, for a plain file and for a worlds file's
    // base. It moves the pixels and colours out of fields, which must not be used afterwards.
    static scene::Scene build_plain(Fields& fields, const std::string& where) {
        check_size(fields, where, true);
        if (fields.colours.empty()) {
            fail(where + "'s colors list is empty");
        }
        SourceImage image;
        image.width = static_cast<int>(fields.width);
        image.height = static_cast<int>(fields.height);
        image.pixels = std::move(fields.pixels);
        image.palette = std::move(fields.colours);
        image.ranges = ranges_of(fields.cycles, where);
        // The size test says nothing about values, so pixels and ranges are held against the
        // palette here, before the image is turned into a scene.
        check_pixels_in_palette(image, "colors list");
        check_ranges_in_palette(image, "colors list");
        return scene_from_image(std::move(image));
    }

    // One palette of the day, whose colours must cover every index in
    // `used` (the pixels' highest, plus one).
    static scene::DayPalette day_palette(PaletteInfo& info, const std::string& where, int used) {
        // A missing list and an empty one are the same to the day: it needs at least one colour.
        if (!info.fields.have_colors || info.fields.colours.empty()) {
            fail(where + " has no colors");
        }
        scene::DayPalette palette;
        palette.name = info.name;
        palette.colours_given = static_cast<int>(info.fields.colours.size());
        // used is one more than the highest index, so it compares directly with a count: pixels
        // that reach colour 31 give 32, and a palette of 16 is refused with a message naming
        // colour 31.
        if (palette.colours_given < used) {
            fail(where + " has " + std::to_string(palette.colours_given) + " colours, but the pixels use colour " +
                 std::to_string(used - 1));
        }
        for (size_t i = 0; i < info.fields.colours.size(); ++i) {
            palette.colours[i] = info.fields.colours[i];
        }
        palette.ranges = ranges_of(info.fields.cycles, where);
        for (const scene::Range& range : palette.ranges) {
            // ranges_of builds contiguous ranges from low to high, so the last entry is the
            // highest and one comparison covers them all.
            if (range.entries.back() >= palette.colours_given) {
                fail(where + "'s cycle " + std::to_string(range.entries.front()) + "-" +
                     std::to_string(range.entries.back()) + " lies past its " +
                     std::to_string(palette.colours_given) + " colours");
            }
        }
        return palette;
    }

    // Marks each value once and then looks down from 255. Gives the count of colours a palette
    // needs, the highest index plus one, or 0 for an empty list.
    static int highest_used(const std::vector<uint8_t>& pixels) {
        bool seen[256] = {};
        for (uint8_t p : pixels) seen[p] = true;
        for (int i = 255; i >= 0; --i) {
            if (seen[i]) return i + 1;
        }
        return 0;
    }

    static std::string quoted(const std::string& name) { return "\"" + name + "\""; }

    scene::Scene build_worlds() {
        // The base has to be a full scene by itself, with colours of its own, even when the
        // timeline then shows other palettes.
        scene::Scene result = build_plain(base_, "the worlds file's base scene");
        // Without times the palettes are not shown, so they are not checked either.
        if (!have_timeline_ || timeline_.empty()) {
            return result;  // no day: the base scene as it is
        }
        auto day = std::make_shared<scene::Day>();
        day->timeline = true;
        const int used = highest_used(result.pixels);
        // Converted one for one and in order, including palettes the timeline never names; one
        // that is too short for the pixels refuses the file even if it is unused.
        for (PaletteInfo& info : palettes_) {
            day->palettes.push_back(day_palette(info, "palette " + quoted(info.name), used));
        }
        scene::DayMode timeline;
        timeline.name = "timeline";
        for (const auto& [seconds, name] : timeline_) {
            // Both ways of writing a time end up here, so this is the one place that holds them to
            // the day.
            if (seconds < 0 || seconds >= scene::DAY_SECONDS) {
                fail("the timeline's time " + std::to_string(seconds) +
                     " is outside the day (0 to 86399 seconds since midnight)");
            }
            int index = -1;
            // The names in the list are unique, so it does not matter that the search runs on
            // after a match.
            for (size_t i = 0; i < day->palettes.size(); ++i) {
                if (day->palettes[i].name == name) index = static_cast<int>(i);
            }
            if (index < 0) {
                fail("the timeline names palette " + quoted(name) + " at " + scene::clock_text(seconds) +
                     ", which the file lacks");
            }
            // A time given again replaces the one before.
            bool replaced = false;
            for (scene::DayKey& key : timeline.keys) {
                if (key.start == seconds) {
                    key.palette = index;
                    replaced = true;
                }
            }
            // Start and end are the same, as the timeline gives moments and not stretches.
            if (!replaced) timeline.keys.push_back({seconds, seconds, index});
        }
        // No two keys have the same start by now, so an unstable sort still gives a single
        // possible order.
        std::sort(timeline.keys.begin(), timeline.keys.end(),
                  [](const scene::DayKey& a, const scene::DayKey& b) { return a.start < b.start; });
        day->modes.push_back(std::move(timeline));
        result.day = std::move(day);
        return result;
    }

    // Checks the version first, then the picture, and then turns ids into indices in the order of
    // need: overlays and palettes before the events and modes that refer to them. The indices are
    // those of infos_ and overlays_, which hold for the day's lists too because each entry is
    // pushed once and in order.
    scene::Scene build_maker() {
        if (!have_version_) {
            fail("the Living Worlds Maker file has no format version");
        }
        // A text comparison: the number 2 and the string "2" pass, while 2.0 and "2.1" do not.
        if (version_ != "2") {
            fail("the Living Worlds Maker file is of format version " + version_ + "; version 2 is read");
        }
        if (!have_data_) {
            fail("the Living Worlds Maker file has no data");
        }
        const std::string where = "the Living Worlds Maker file";
        // No colours are asked for, as the picture takes them from its palettes.
        check_size(data_, where, false);
        if (infos_.empty()) {
            fail(where + " has no paletteInfos");
        }
        auto day = std::make_shared<scene::Day>();
        day->name = name_;
        // The overlays first: their pixels count among those the palettes
        // must cover.
        int used = highest_used(data_.pixels);
        for (OverlayInfo& info : overlays_) {
            const std::string which = "overlay " + quoted(info.name);
            if (!info.fields.have_width || !info.fields.have_height || !info.fields.have_pixels) {
                fail(which + " has no " + (!info.fields.have_width ? "width" : !info.fields.have_height ? "height" : "pixels"));
            }
            check_size(info.fields, which, false, true);
            // Must come before the move below, which empties the pixels it looks at.
            used = std::max(used, highest_used(info.fields.pixels));
            scene::Overlay overlay;
            overlay.name = info.name;
            overlay.width = static_cast<int>(info.fields.width);
            overlay.height = static_cast<int>(info.fields.height);
            overlay.pixels = std::move(info.fields.pixels);
            day->overlays.push_back(std::move(overlay));
        }
        for (size_t i = 0; i < infos_.size(); ++i) {
            PaletteInfo& info = infos_[i];
            for (size_t j = 0; j < i; ++j) {
                // Only palettes with an id are compared; one without has an empty key, which
                // equals no given id. With ids unique, palette_of has one possible answer.
                if (info.id.given && infos_[j].id.key == info.id.key) {
                    fail("two palettes have the id " + info.id.shown());
                }
            }
            day->palettes.push_back(day_palette(info, "palette " + quoted(info.name), used));
        }
        auto palette_of = [&](const Id& id) {
            for (size_t i = 0; i < infos_.size(); ++i) {
                if (infos_[i].id.given && infos_[i].id.key == id.key) return static_cast<int>(i);
            }
            return -1;
        };
        // Gives the first overlay with this id, or -1, which the caller has to treat as a failure.
        auto overlay_of = [&](const Id& id) {
            for (size_t i = 0; i < overlays_.size(); ++i) {
                if (overlays_[i].id.given && overlays_[i].id.key == id.key) return static_cast<int>(i);
            }
            return -1;
        };
        for (const EventInfo& info : events_) {
            const std::string which = "event " + quoted(info.name);
            scene::DayEvent event;
            event.name = info.name;
            // -1 stands for a missing id and for an unknown one alike; the message below tells
            // them apart by info.overlay.given.
            event.overlay = info.overlay.given ? overlay_of(info.overlay) : -1;
            if (event.overlay < 0) {
                fail(which + (info.overlay.given ? " names overlay id " + info.overlay.shown() + ", which the file lacks"
                                                 : " has no overlayId"));
            }
            if (!info.have_duration || info.duration <= 0) {
                fail(which + " lasts " + std::to_string(info.duration) + " seconds; it must last at least one");
            }
            event.duration = info.duration;
            // Positions are copied as they are, without being held to the picture's size.
            event.start_x = info.start.x;
            event.start_y = info.start.y;
            event.end_x = info.end.x;
            event.end_y = info.end.y;
            day->events.push_back(std::move(event));
        }
        for (const ModeInfo& info : modes_) {
            const std::string which = "mode " + quoted(info.name);
            scene::DayMode mode;
            mode.name = info.name;
            for (const ModeKeyInfo& key : info.keys) {
                // Only the number -1 means this. The string "-1" has the key "s-1" and is looked
                // up like any other id.
                if (key.palette.given && key.palette.key == "n-1") {
                    continue;  // no palette
                }
                const int index = key.palette.given ? palette_of(key.palette) : -1;
                if (index < 0) {
                    fail(which + (key.palette.given ? " names palette id " + key.palette.shown() + ", which the file lacks"
                                                    : " has a palette without a paletteId"));
                }
                const std::string palette = which + "'s palette " + quoted(day->palettes[static_cast<size_t>(index)].name);
                if (!key.have_start || key.start < 0 || key.start >= scene::DAY_SECONDS) {
                    fail(palette + " starts at " + std::to_string(key.start) +
                         " s, outside the day (0 to 86399 seconds since midnight)");
                }
                // A start of 3600 without an end gives a stretch from 3600 to 3600. An end may be
                // 86400, the close of the day, which a start may not.
                const int64_t end = key.have_end ? key.end : key.start;
                if (end < key.start || end > scene::DAY_SECONDS) {
                    fail(palette + " ends at " + std::to_string(end) + " s, not between its start (" +
                         std::to_string(key.start) + " s) and the day's end (86400 s)");
                }
                mode.keys.push_back({key.start, end, index});
            }
            if (mode.keys.empty()) {
                continue;  // a mode without a palette is never shown
            }
            // Stable, because starts may be equal here: such keys stay in the order of the file.
            std::stable_sort(mode.keys.begin(), mode.keys.end(),
                             [](const scene::DayKey& a, const scene::DayKey& b) { return a.start < b.start; });
            day->modes.push_back(std::move(mode));
        }
        // With no mode left, the first palette is made to last from 0 to the end of the day, so
        // the day has at least one mode. palettes[0] exists because an empty paletteInfos was
        // refused above.
        if (day->modes.empty()) {
            scene::DayMode all_day;
            all_day.name = day->palettes[0].name;
            all_day.keys.push_back({0, scene::DAY_SECONDS, 0});
            day->modes.push_back(std::move(all_day));
        }
        scene::Scene result;
        result.width = static_cast<int>(data_.width);
        result.height = static_cast<int>(data_.height);
        result.pixels = std::move(data_.pixels);
        // The scene itself takes the first palette's colours and ranges, copied because the day
        // keeps its own. This has to happen before day is moved into the result.
        result.palette = day->palettes[0].colours;
        result.colours = day->palettes[0].colours_given;
        result.ranges = day->palettes[0].ranges;
        result.day = std::move(day);
        return result;
    }
};

}  // namespace

// A quick test of the opening only: an object, or a name and a bracket, after any blanks and
// comments. It never fails, and a true result does not promise that read_json_scene will take the
// file.
bool looks_like_json_scene(const uint8_t* data, size_t size) {
    bool unclosed = false;
    // A comment that never ends gives `at` equal to size, and then both tests below come out
    // false, so the flag needs no look.
    size_t at = skip_blank(data, size, after_bom(data, size), &unclosed);
    if (at < size && data[at] == '{') {
        return true;
    }
    size_t end = end_of_callee(data, size, at);
    if (end == at) {
        return false;
    }
    // Blanks and comments may stand between the name and its bracket, just as Parser::read allows.
    end = skip_blank(data, size, end, &unclosed);
    return end < size && data[end] == '(';
}

// A new Parser for every call, so nothing carries over from one file to the next.
scene::Scene read_json_scene(const uint8_t* data, size_t size) { return Parser(data, size).read(); }

}  // namespace formats
