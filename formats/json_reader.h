// SPDX-License-Identifier: MIT
// The lenient JSON that colour-cycling scenes are written in: strict JSON,
// or a JavaScript object literal (bare keys, single quotes, trailing commas,
// // and /* */ comments), either of them alone or inside a call NAME(...);
// as the scenes' own files are written. A reader walks the bytes once,
// front to back; the scene readers above it take each value as it comes
// and keep only what they need. Every refusal is one line that ends with
// the byte it was met at, and everything kept counts against the working
// limit (MAX_WORK_BYTES).
#ifndef TINTWAVE_FORMATS_JSON_READER_H
#define TINTWAVE_FORMATS_JSON_READER_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace formats {

// Keys longer than this are none of ours; only their first bytes are kept.
constexpr size_t MAX_KEY = 32;
// Names are kept up to this many bytes.
constexpr size_t MAX_NAME = 256;

// Whether the bytes look like such a document: the first character that is
// not a space or in a comment (after a UTF-8 byte order mark) is '{', or a
// name (dots allowed) followed by '('.
bool looks_like_json(const uint8_t* data, size_t size);

class JsonReader {
public:
    JsonReader(const uint8_t* data, size_t size);

    // The whole document: the optional NAME( before the object, then
    // object() to read the object, then the optional ) and ; and nothing
    // after them.
    template <typename Object>
    void document(Object object) {
        const bool call = open_document();
        object();
        close_document(call);
    }

    // Refuses with "not a scene this program reads: WHAT at byte N of the
    // JSON scene".
    [[noreturn]] void refuse(const std::string& what) const;

    // Counts bytes kept against the working limit; refuses past it.
    void use(uint64_t bytes);
    uint64_t work_used() const { return work_; }
    // The bytes not yet read.
    size_t bytes_left() const { return static_cast<size_t>(end_ - p_); }

    // Past spaces and comments.
    void skip_space();
    // Whether the next byte is c (no spaces skipped).
    bool at(char c) const { return p_ < end_ && *p_ == static_cast<uint8_t>(c); }
    // Whether a quoted string starts here.
    bool at_string() const { return at('"') || at('\''); }
    // Past spaces: whether an object starts here.
    bool at_object();
    // Takes c, or refuses with "expected WHAT".
    void expect(char c, const char* what);

    // Opens an object or array: false when it is empty (and already closed).
    bool open(char opening, char close, const char* what);
    // After a member of an object or array: true when another follows,
    // false at the closing bracket (a trailing comma is allowed).
    bool next_member(char close);

    // The members of an object, each given to member(key) to read its value.
    template <typename Member>
    void each_member(const char* what, size_t max_key, Member member) {
        if (!open('{', '}', what)) return;
        do {
            const std::string name = key(max_key);
            member(name);
        } while (next_member('}'));
    }

    // The values of an array, each read by value().
    template <typename Value>
    void each_value(const char* what, Value value) {
        if (!open('[', ']', what)) return;
        do {
            value();
        } while (next_member(']'));
    }

    // A key (a quoted string, a bare name or a number) and its ':'; its
    // first max_kept bytes.
    std::string key(size_t max_kept = MAX_KEY);
    // A whole number; `what` names it in the messages.
    int64_t whole_number(const char* what);
    // A whole number 0..255.
    uint8_t byte_value(const char* what);
    // A string's text (its first MAX_NAME bytes, control characters shown
    // as '?'), or refused.
    std::string text_value(const char* what);
    // Any value, unread: object, array, string, number, or a bare word
    // (true, false, null). `depth` is how deep it stands in the document;
    // deeper than the limit is refused rather than followed, so no file can
    // exhaust the stack.
    void skip_value(int depth);
    // Skips any value and gives its first `max_kept` bytes as the file
    // spells them, control characters shown as spaces.
    std::string raw_value(int depth, size_t max_kept);

private:
    const uint8_t* begin_;
    const uint8_t* p_;
    const uint8_t* end_;
    // Everything kept so far, against the working limit.
    uint64_t work_ = 0;

    bool open_document();
    void close_document(bool call);
    // A quoted string, single or double; its text, escapes decoded, goes to
    // kept (its first max_kept bytes) when given.
    void string_value(std::string* kept, size_t max_kept);
    bool hex4(uint32_t* code);
    void skip_number();
};

}  // namespace formats

#endif
