// SPDX-License-Identifier: MIT
// Linux's standard input as keys into the host's queue, and its terminal's
// modes. A terminal's bytes are decoded (escape sequences become 0 and a PC
// scan code); any other standard input gives its bytes as they come, as DOS
// reads redirected input.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "platform/host/host.h"
#include "platform/host/host_system.h"
#include "platform/linux/linux.h"

namespace {

// How long a lone Esc waits for the rest of an escape sequence.
constexpr int64_t ESCAPE_TIMEOUT_NS = 40000000;

bool stdin_eof = false;
int tty_state = -1;  // -1 unknown, 0 not a terminal, 1 a terminal

// Terminal bytes not yet decoded (an escape sequence in the making).
uint8_t pending[32];
unsigned pending_size = 0;
int64_t escape_deadline = 0;

termios saved_termios;
termios raw_termios;
int raw_depth = 0;
volatile sig_atomic_t raw_active = 0;
bool raw_suspended = false;

void drop_pending(unsigned count) {
    for (unsigned k = count; k < pending_size; ++k) {
        pending[k - count] = pending[k];
    }
    pending_size -= count;
}

uint8_t plain_key(uint8_t byte) { return byte == 0x7F ? 8 : byte; }

// The scan code of a finished escape sequence, or 0 for one without a key.
uint8_t scan_code_of(const uint8_t* sequence, unsigned length) {
    const uint8_t final_byte = sequence[length - 1];
    if (length == 4 && sequence[2] == '[') {
        // The Linux console's F1 to F5: Esc [ [ A to Esc [ [ E.
        return final_byte >= 'A' && final_byte <= 'E' ? static_cast<uint8_t>(0x3B + (final_byte - 'A')) : 0;
    }
    if (sequence[1] == 'O' || final_byte != '~') {
        switch (final_byte) {
            case 'A': return 0x48;
            case 'B': return 0x50;
            case 'C': return 0x4D;
            case 'D': return 0x4B;
            case 'E': case 'G': return 0x4C;  // the keypad's middle key
            case 'H': return 0x47;
            case 'F': return 0x4F;
            case 'P': return 0x3B;
            case 'Q': return 0x3C;
            case 'R': return 0x3D;
            case 'S': return 0x3E;
            case 'Z': return 0x0F;  // Shift-Tab
            default: return 0;
        }
    }
    int number = 0;
    for (unsigned k = 2; k < length && sequence[k] >= '0' && sequence[k] <= '9'; ++k) {
        number = number * 10 + (sequence[k] - '0');
    }
    switch (number) {
        case 1: case 7: return 0x47;
        case 2: return 0x52;
        case 3: return 0x53;
        case 4: case 8: return 0x4F;
        case 5: return 0x49;
        case 6: return 0x51;
        case 11: return 0x3B;
        case 12: return 0x3C;
        case 13: return 0x3D;
        case 14: return 0x3E;
        case 15: return 0x3F;
        case 17: return 0x40;
        case 18: return 0x41;
        case 19: return 0x42;
        case 20: return 0x43;
        case 21: return 0x44;
        case 23: return 0x85;
        case 24: return 0x86;
        default: return 0;
    }
}

// Turns pending terminal bytes into keys, as far as they are complete.
void decode_pending(bool timed_out) {
    while (pending_size > 0) {
        if (pending[0] != 0x1B) {
            host_push_key(plain_key(pending[0]));
            drop_pending(1);
            continue;
        }
        if (pending_size == 1 || ((pending[1] == '[' || pending[1] == 'O') && !timed_out)) {
            // Esc alone so far, or a sequence still arriving.
            // A second '[' belongs to the sequence (the Linux console's F1 to F5).
            unsigned end = pending_size > 2 && pending[1] == '[' && pending[2] == '[' ? 3 : 2;
            while (end < pending_size && !(pending[end] >= 0x40 && pending[end] <= 0x7E)) {
                ++end;
            }
            if (pending_size > 1 && end < pending_size) {
                if (const uint8_t scan = scan_code_of(pending, end + 1)) {
                    host_push_extended_key(scan);
                }
                drop_pending(end + 1);
                escape_deadline = 0;
                continue;
            }
            if (!timed_out && pending_size < sizeof pending) {
                if (escape_deadline == 0) {
                    escape_deadline = host_now_ns() + ESCAPE_TIMEOUT_NS;
                }
                return;
            }
        }
        // Esc followed by an ordinary key, or nothing in time: Esc itself.
        host_push_key(27);
        drop_pending(1);
        escape_deadline = 0;
    }
    escape_deadline = 0;
}

}  // namespace

bool host_stdin_is_tty() {
    if (tty_state < 0) {
        tty_state = isatty(STDIN_FILENO) ? 1 : 0;
    }
    return tty_state == 1;
}

int linux_stdin_wait_fd() { return host_stdin_keys_wanted() && !stdin_eof ? STDIN_FILENO : -1; }

int64_t linux_stdin_escape_deadline() { return escape_deadline; }

void host_pump_stdin() {
    if (!host_stdin_keys_wanted()) {
        return;
    }
    while (!stdin_eof) {
        pollfd fd = {STDIN_FILENO, POLLIN, 0};
        if (poll(&fd, 1, 0) <= 0 || !(fd.revents & (POLLIN | POLLHUP | POLLERR))) {
            break;
        }
        uint8_t bytes[64];
        const ssize_t count = read(STDIN_FILENO, bytes, host_stdin_is_tty() ? sizeof bytes : 1);
        if (count <= 0) {
            stdin_eof = true;
            break;
        }
        for (ssize_t k = 0; k < count; ++k) {
            if (!host_stdin_is_tty()) {
                host_push_key(bytes[k]);
            } else if (pending_size < sizeof pending) {
                pending[pending_size++] = bytes[k];
            }
        }
        if (!host_stdin_is_tty()) {
            // Redirected input gives one byte per key check, like DOS.
            break;
        }
    }
    if (pending_size > 0) {
        decode_pending(escape_deadline != 0 && host_now_ns() >= escape_deadline);
    }
}

void host_tty_raw_begin() {
    if (!host_stdin_is_tty() || raw_depth++ > 0) {
        return;
    }
    if (tcgetattr(STDIN_FILENO, &saved_termios) != 0) {
        return;
    }
    termios raw = saved_termios;
    // Signals stay on, so Ctrl-C still interrupts; everything else is a key.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw_termios = raw;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
        raw_active = 1;
    }
}

void host_tty_raw_end() {
    if (!host_stdin_is_tty() || raw_depth == 0 || --raw_depth > 0) {
        return;
    }
    if (raw_active) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
        raw_active = 0;
    }
}

bool linux_tty_raw_active() { return raw_active != 0; }

void linux_tty_suspend() {
    if (raw_active) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
        raw_active = 0;
        raw_suspended = true;
    }
}

void linux_tty_resume() {
    if (raw_suspended && tcsetattr(STDIN_FILENO, TCSANOW, &raw_termios) == 0) {
        raw_active = 1;
    }
    raw_suspended = false;
}

void linux_tty_emergency_restore() {
    if (raw_active) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
        raw_active = 0;
    }
}

bool host_stdin_ended() { return host_stdin_keys_wanted() && stdin_eof; }
