// SPDX-License-Identifier: MIT
// The C runtime of the DOS build: buffered file streams over DOS handles,
// a printf subset for the messages, "%d" input, and the memory functions
// the compiler may call.
#include <stdarg.h>
#include <stdint.h>

#include "platform/dos/dos.h"
#include "tw_stdio.h"

extern "C" {

void* memcpy(void* to, const void* from, size_t count) {
    uint8_t* t = static_cast<uint8_t*>(to);
    const uint8_t* f = static_cast<const uint8_t*>(from);
    while (count--) *t++ = *f++;
    return to;
}

void* memmove(void* to, const void* from, size_t count) {
    uint8_t* t = static_cast<uint8_t*>(to);
    const uint8_t* f = static_cast<const uint8_t*>(from);
    if (t < f) {
        while (count--) *t++ = *f++;
    } else {
        while (count--) t[count] = f[count];
    }
    return to;
}

void* memset(void* to, int value, size_t count) {
    uint8_t* t = static_cast<uint8_t*>(to);
    while (count--) *t++ = static_cast<uint8_t>(value);
    return to;
}

int memcmp(const void* a, const void* b, size_t count) {
    const uint8_t* x = static_cast<const uint8_t*>(a);
    const uint8_t* y = static_cast<const uint8_t*>(b);
    for (; count; --count, ++x, ++y) {
        if (*x != *y) return *x - *y;
    }
    return 0;
}

// A stream: a DOS handle with a read buffer. Writes go straight to DOS, so
// nothing written is ever held back.
struct FILE {
    uint16_t handle;
    uint8_t in_use;
    uint8_t error;
    uint16_t pos;  // next byte of buffer to hand out
    uint16_t len;  // bytes in buffer
    uint8_t buffer[512];
};

}  // extern "C"

namespace {

const int MAX_STREAMS = 4;
FILE stdout_stream = {1, 1, 0, 0, 0, {}};
FILE streams[MAX_STREAMS];

FILE* new_stream(uint16_t handle) {
    for (FILE& s : streams) {
        if (!s.in_use) {
            s.handle = handle;
            s.in_use = 1;
            s.error = 0;
            s.pos = 0;
            s.len = 0;
            return &s;
        }
    }
    DosRegs r = {0x3E00, handle, 0, 0, 0, 0};
    dos_int<0x21>(r);
    return nullptr;
}

// DOS write of count bytes; the number written, or -1 on failure.
int32_t dos_write(uint16_t handle, const void* data, uint16_t count) {
    DosRegs r = {0x4000, handle, count, near_offset(data), 0, 0};
    if (dos_int<0x21>(r)) return -1;
    return static_cast<int32_t>(r.ax & 0xFFFF);
}

// Refills the buffer; false at the end of the file or on an error.
bool refill(FILE* s) {
    s->pos = 0;
    s->len = 0;
    DosRegs r = {0x3F00, s->handle, sizeof s->buffer, near_offset(s->buffer), 0, 0};
    if (dos_int<0x21>(r)) {
        s->error = 1;
        return false;
    }
    s->len = static_cast<uint16_t>(r.ax);
    return s->len != 0;
}

// LSEEK: the new position, or -1.
long dos_seek(uint16_t handle, long offset, int whence) {
    const uint32_t u = static_cast<uint32_t>(offset);
    DosRegs r = {static_cast<uint32_t>(0x4200 | (whence & 0xFF)), handle, u >> 16, u & 0xFFFF, 0, 0};
    if (dos_int<0x21>(r)) return -1;
    return static_cast<long>(((r.dx & 0xFFFF) << 16) | (r.ax & 0xFFFF));
}

// ---- formatted output ----

// Output collects one printf call and goes to standard output in one write;
// each "\n" becomes "\r\n", as DOS text wants.
struct Output {
    char text[128];
    uint16_t used;
    int total;
};

void flush_output(Output* out) {
    if (out->used) {
        dos_write(1, out->text, out->used);
        out->used = 0;
    }
}

void put_raw(Output* out, char c) {
    if (out->used == sizeof out->text) flush_output(out);
    out->text[out->used++] = c;
    ++out->total;
}

void put_char(Output* out, char c) {
    if (c == '\n') put_raw(out, '\r');
    put_raw(out, c);
}

void put_padded(Output* out, const char* text, int length, int width, char pad) {
    for (int i = length; i < width; ++i) put_char(out, pad);
    for (int i = 0; i < length; ++i) put_char(out, text[i]);
}

void put_number(Output* out, uint32_t value, bool negative, uint32_t base, int width, char pad) {
    char digits[12];
    int n = 0;
    do {
        const uint32_t d = value % base;
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        value /= base;
    } while (value);
    if (negative) {
        if (pad == '0') {
            put_char(out, '-');
            --width;
        } else {
            digits[n++] = '-';
        }
    }
    char text[12];
    for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
    put_padded(out, text, n, width, pad);
}

}  // namespace

extern "C" {

FILE* stdout = &stdout_stream;

FILE* fopen(const char* name, const char* mode) {
    if (!name || !mode) return nullptr;
    DosRegs r = {0, 0, 0, near_offset(name), 0, 0};
    if (mode[0] == 'r') {
        r.ax = 0x3D00;  // open, read only
    } else if (mode[0] == 'w') {
        r.ax = 0x3C00;  // create or truncate
    } else {
        return nullptr;
    }
    if (dos_int<0x21>(r)) return nullptr;
    return new_stream(static_cast<uint16_t>(r.ax));
}

int fclose(FILE* s) {
    if (!s || !s->in_use) return EOF;
    s->in_use = 0;
    DosRegs r = {0x3E00, s->handle, 0, 0, 0, 0};
    return dos_int<0x21>(r) ? EOF : 0;
}

int fgetc(FILE* s) {
    if (s->pos == s->len && !refill(s)) return EOF;
    return s->buffer[s->pos++];
}

size_t fread(void* buffer, size_t size, size_t count, FILE* s) {
    const size_t total = size * count;
    uint8_t* to = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < total) {
        if (s->pos == s->len && !refill(s)) break;
        while (done < total && s->pos < s->len) to[done++] = s->buffer[s->pos++];
    }
    return size ? done / size : 0;
}

size_t fwrite(const void* buffer, size_t size, size_t count, FILE* s) {
    const size_t total = size * count;
    const uint8_t* from = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    while (done < total) {
        const size_t left = total - done;
        const uint16_t chunk = static_cast<uint16_t>(left > 0x8000 ? 0x8000 : left);
        const int32_t written = dos_write(s->handle, from + done, chunk);
        if (written <= 0) {
            s->error = 1;
            break;
        }
        done += static_cast<size_t>(written);
        if (written < chunk) {
            s->error = 1;  // DOS writes less only when the disk is full
            break;
        }
    }
    return size ? done / size : 0;
}

int fseek(FILE* s, long offset, int whence) {
    if (whence == SEEK_CUR) offset -= s->len - s->pos;
    s->pos = 0;
    s->len = 0;
    return dos_seek(s->handle, offset, whence) < 0 ? -1 : 0;
}

long ftell(FILE* s) {
    const long at = dos_seek(s->handle, 0, SEEK_CUR);
    return at < 0 ? -1 : at - (s->len - s->pos);
}

int fflush(FILE*) { return 0; }

int ferror(FILE* s) { return s->error; }

int remove(const char* name) {
    DosRegs r = {0x4100, 0, 0, near_offset(name), 0, 0};
    return dos_int<0x21>(r) ? -1 : 0;
}

// %s (a null text prints "(null)"), %d, %u, %c, %x with an optional 0 flag
// and width; an "l" length is accepted (int and long are both 32 bits).
int printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Output out = {{}, 0, 0};
    for (const char* f = format; *f; ++f) {
        if (*f != '%') {
            put_char(&out, *f);
            continue;
        }
        ++f;
        char pad = ' ';
        if (*f == '0') {
            pad = '0';
            ++f;
        }
        int width = 0;
        while (*f >= '0' && *f <= '9') width = width * 10 + (*f++ - '0');
        if (*f == 'l') ++f;
        switch (*f) {
            case 'd': {
                const int v = va_arg(args, int);
                const uint32_t magnitude = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
                put_number(&out, magnitude, v < 0, 10, width, pad);
                break;
            }
            case 'u': put_number(&out, va_arg(args, unsigned), false, 10, width, pad); break;
            case 'x': put_number(&out, va_arg(args, unsigned), false, 16, width, pad); break;
            case 'c': {
                const char c = static_cast<char>(va_arg(args, int));
                put_padded(&out, &c, 1, width, ' ');
                break;
            }
            case 's': {
                const char* text = va_arg(args, const char*);
                if (!text) text = "(null)";
                int length = 0;
                while (text[length]) ++length;
                put_padded(&out, text, length, width, ' ');
                break;
            }
            case '\0': --f; break;
            default: put_char(&out, *f); break;
        }
    }
    va_end(args);
    flush_output(&out);
    return out.total;
}

// "%d" conversions and white space: white space (blanks, tabs, line ends)
// is skipped before each number; a number is an optional sign and decimal
// digits, taken modulo 2^32. Returns the numbers stored, or EOF when the
// input ended before the first one.
int fscanf(FILE* s, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int stored = 0;
    bool ended = false;
    for (const char* f = format; *f && !ended; ++f) {
        if (f[0] != '%' || f[1] != 'd') {
            continue;  // only %d is taken; white space in the format is implied
        }
        ++f;
        int c;
        do {
            c = fgetc(s);
        } while (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f');
        if (c == EOF) {
            ended = stored == 0;
            if (ended) stored = EOF;
            break;
        }
        bool negative = false;
        if (c == '-' || c == '+') {
            negative = c == '-';
            c = fgetc(s);
        }
        if (c < '0' || c > '9') {
            if (c != EOF) --s->pos;  // the byte that is not part of a number stays
            break;
        }
        uint32_t value = 0;
        while (c >= '0' && c <= '9') {
            value = value * 10 + static_cast<uint32_t>(c - '0');
            c = fgetc(s);
        }
        if (c != EOF) --s->pos;
        *va_arg(args, int*) = static_cast<int>(negative ? 0u - value : value);
        ++stored;
    }
    va_end(args);
    return stored;
}

}  // extern "C"

FILE* runtime_stream(uint16_t handle) { return new_stream(handle); }

uint16_t runtime_handle(FILE* stream) { return stream->handle; }

void runtime_close_all() {
    for (FILE& s : streams) {
        if (s.in_use) fclose(&s);
    }
}
